// SpanRestorer: one container restored on pointers, the input copied in spans between the places that change.
#include "compressors/optimize/strategies/temporal/span_restore.hpp"

#include <algorithm>
#include <cstring>

#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/same_bytes.hpp"
#include "compressors/optimize/shared/scan.hpp"
#include "compressors/optimize/strategies/temporal/types.hpp"

namespace tovak::optimize::temporal {

namespace {

// The output keeps room for the rest of the input and this much more, so
// that spans are copied without a check: output outgrows input only where a
// value is restored, and room is checked there. A short span is copied 16
// bytes at a time.
constexpr std::size_t kSlack = 64;

// Copies [from, to) of the input to `out`, which has room for 16 bytes more.
inline char* copy(char* out, const char* from, const char* to, const char* end) {
    const auto n = static_cast<std::size_t>(to - from);
    if (n <= 16 && end - from >= 16) std::memcpy(out, from, 16);
    else std::memcpy(out, from, n);
    return out + n;
}

// Whether the `n` bytes at `p`, within the text, are those at `known`, elsewhere
// in the same text (later too, when the text is restored again from an earlier point).
inline bool same_name(const char* p, const char* known, std::size_t n, const char* end) {
    return static_cast<std::size_t>(end - p) >= n && same_bytes(p, known, n);
}

// fast::skip_scalar with its two most common cases read inline: a string
// that ends in the first block scanned, and an integer of plain digits.
[[gnu::always_inline]] inline const char* skip_scalar(const char* q, const char* end) {
    if (*q == '"') {
        const char* const close = scan::find_string_special(q + 1, end);
        return close != end && *close == '"' ? close + 1 : fast::skip_string(q, end);
    }
    if (*q != '0' && fast::is_digit(*q)) {
        const char* const after = fast::skip_digits(q, end);
        const bool integer = after == end || (*after != '.' && (*after | 0x20) != 'e');
        if (integer && static_cast<std::size_t>(after - q) <= fast::kMaxIntegerDigits) return after;
    }
    return fast::skip_scalar(q, end);
}

}  // namespace

SpanRestorer::SpanRestorer(BytesView text, const RestoreRules& rules)
    : text_(text),
      end_(text.data() + text.size()),
      rules_(rules),
      name_lengths_(rules.leaf != nullptr ? rules.leaf->name_lengths() : 0),
      names_(text) {}

std::optional<std::size_t> SpanRestorer::restore(std::size_t at, JsonWriter& writer) {
    Bytes& out = writer.raw_value_buffer();
    next_ = run_ = text_.data() + at;
    depth_ = 0;
    deepest_ = 0;
    for (;;) {
        const std::size_t need = out.size() + static_cast<std::size_t>(end_ - run_) + date_utils::kMaxUnitsText + kSlack;
        if (out.capacity() < need) out.reserve(std::max(need, 2 * out.capacity()));
        Step step = Step::GiveUp;
        const std::size_t size = out.size();
        out.resize_and_overwrite(out.capacity(), [&](char* data, std::size_t capacity) {
            Sink sink{data, data + size, data + capacity};
            step = run(sink);
            return static_cast<std::size_t>(sink.at - data);
        });
        if (step == Step::Done) return static_cast<std::size_t>(next_ - text_.data());
        if (step == Step::GiveUp) return std::nullopt;
    }
}

// The restore as a state machine over the open containers, from next_ on.
// Stops after the container (Done), on a doubt (GiveUp), or where a restored
// value needs more room than the sink has (NeedRoom, to go on at that value).
SpanRestorer::Step SpanRestorer::run(Sink& sink) {
    const char* const end = end_;
    const bool older_form = rules_.older_form;
    const char* p = next_;
    const char* run = run_;
    char* at = sink.at;
    int depth = depth_;
    Frame* frame = depth == 0 ? nullptr : &frames_[depth - 1];
    RecentName* slot = frame != nullptr ? frame->recent : nullptr;  // the next member's
    std::size_t field = field_;                                      // the member's whose value is next
    bool dropping = false;                                           // that member is dropped

    // Whitespace at q is left out of the output.
    const auto space = [&](const char* q) {
        const char* const after = fast::skip_space(q, end);
        if (after != q) {
            at = copy(at, run, q, end);
            run = after;
        }
        return after;
    };
    const auto stop = [&](Step step) {
        next_ = p;
        run_ = run;
        depth_ = depth;
        field_ = field;
        if (frame != nullptr) frame->recent = slot;
        sink.at = at;
        return step;
    };

    if (frame != nullptr) goto member_value;  // resumed at a field's value

element:
    // At the first byte of an element, or of the container at the top.
    if (*p == '{' || *p == '[') goto open;
    if ((p = skip_scalar(p, end)) == nullptr) return stop(Step::GiveUp);
    goto after_value;

open: {
    if (restored_met_ < rules_.restored.size() && p == text_.data() + rules_.restored[restored_met_].begin) {
        // Written restored by the decoder before: rows of leaves, two levels
        // at most, copied as they stand.
        if (depth + 2 >= Tokenizer::kMaxDepth) return stop(Step::GiveUp);
        deepest_ = std::max(deepest_, depth + 2);
        p = text_.data() + rules_.restored[restored_met_++].end;
        goto after_value;
    }
    const bool object = *p == '{';
    const char* const opened = p + 1;
    const auto out_open = static_cast<std::size_t>(at - sink.data) + static_cast<std::size_t>(opened - run);
    const char* const first = space(opened);
    if (first == end) return stop(Step::GiveUp);
    if (*first == (object ? '}' : ']')) {
        p = first + 1;
        goto after_value;
    }
    if (depth == Tokenizer::kMaxDepth) return stop(Step::GiveUp);
    if (frame != nullptr) frame->recent = slot;
    frame = &frames_[depth++];
    deepest_ = std::max(deepest_, depth);
    p = first;
    if (!object) {
        *frame = Frame{opened, out_open, nullptr, false, Leaf::No, false, false};
        goto element;
    }
    slot = first_recent(depth);
    *frame = Frame{opened, out_open, slot, true, rules_.leaf != nullptr ? Leaf::Open : Leaf::No, false, false};
    goto member;
}

member: {
    // At a member's name (anything else gives up): the name, the colon, the
    // whitespace before the value.
    if (*p != '"') return stop(Step::GiveUp);
    const char* close;  // past the closing quote, or past the colon when `colon`
    bool colon;
    if (slot != nullptr && slot->quote != nullptr && same_name(p, slot->quote, slot->bytes, end)) {
        close = p + slot->bytes;
        colon = slot->colon;
        field = slot->field;
        dropping = slot->dropped;
    } else {
        const char* const name = p + 1;
        bool non_ascii = false;
        close = scan::find_string_special(name, end, non_ascii);
        if (close == end) return stop(Step::GiveUp);
        std::string_view decoded;
        const bool plain = *close == '"';
        if (plain) {
            decoded = std::string_view(name, static_cast<std::size_t>(close - name));
            if (non_ascii && scan::find_invalid_utf8(name, decoded.size()) != decoded.size()) return stop(Step::GiveUp);
            ++close;
        } else {
            if (*close != '\\') return stop(Step::GiveUp);
            names_.set_position(static_cast<std::size_t>(p - text_.data()));
            const auto read = names_.next_str();
            if (!read) return stop(Step::GiveUp);
            decoded = *read;
            close = text_.data() + names_.position();
        }
        field = LeafFields::kNoField;
        if ((name_lengths_ >> std::min<std::size_t>(decoded.size(), 63) & 1) != 0) field = rules_.leaf->field(decoded);
        dropping = older_form && decoded == kHeaderMember;
        colon = close != end && *close == ':';
        if (plain && slot != nullptr) *slot = RecentName{p, static_cast<std::size_t>(close - p) + colon, colon, dropping, field};
        close += colon;
        if (!plain && !dropping) {
            // Written again with the writer's escaping, never longer than it stands.
            at = copy(at, run, p, end);
            *at++ = '"';
            at = JsonWriter::write_escaped(at, decoded);
            *at++ = '"';
            run = close - colon;
        }
    }
    slot = next_recent(slot);
    if (dropping) {
        // Neither the name nor the comma before it is written.
        at = copy(at, run, p, end);
        if (at[-1] == ',') --at;
        if (!colon) {
            close = fast::skip_space(close, end);
            if (close == end || *close != ':') return stop(Step::GiveUp);
            ++close;
        }
        p = run = fast::skip_space(close, end);
    } else {
        if (!colon) {
            close = space(close);
            if (close == end || *close != ':') return stop(Step::GiveUp);
            ++close;
        }
        p = close != end && fast::is_space(*close) ? space(close) : close;
    }
    if (p == end) return stop(Step::GiveUp);
}

member_value:
    // At the first byte of the value of a member of `frame`.
    if (*p == '{' || *p == '[') {
        if (frame->leaf == Leaf::Restored) {
            // Written as a leaf until this container: written again from its "{".
            at = sink.data + frame->out_open;
            run = frame->open;
            frame->after_drop = false;
            frame->leaf = Leaf::No;
            frame->unfit = false;
            slot = first_recent(depth);
            p = space(frame->open);
            goto member;
        }
        frame->leaf = Leaf::No;
        frame->unfit = false;
        if (!dropping) goto open;
    }
    if (dropping) {
        // Skipped as the exact reading skips it, within the nesting left.
        if ((p = fast::skip_value(p, end, Tokenizer::kMaxDepth - depth)) == nullptr) return stop(Step::GiveUp);
        run = p;
        frame->after_drop = true;
        goto after_value;
    }
    if (field != LeafFields::kNoField && frame->leaf != Leaf::No) {
        char buf[date_utils::kMaxUnitsText];
        std::string_view text;
        const char* const after = rules_.leaf->restore_value(field, p, end, buf, text);
        if (after == nullptr) {
            frame->unfit = true;
            if ((p = skip_scalar(p, end)) == nullptr) return stop(Step::GiveUp);
            goto after_value;
        }
        if (!text.empty()) {
            if (static_cast<std::size_t>(sink.limit - at) < static_cast<std::size_t>(end - run) + text.size() + kSlack)
                return stop(Step::NeedRoom);
            at = copy(at, run, p, end);
            std::memcpy(at, text.data(), text.size());
            at += text.size();
            run = after;
            frame->leaf = Leaf::Restored;
        }
        p = after;
        goto after_value;
    }
    if ((p = skip_scalar(p, end)) == nullptr) return stop(Step::GiveUp);

after_value:
    // After a whole value: close containers until the next value is due.
    for (;;) {
        if (depth == 0) {
            at = copy(at, run, p, end);
            run = p;
            return stop(Step::Done);
        }
        if (p == end) return stop(Step::GiveUp);
        const char c = *p;
        if (c == ',') {
            if (older_form && frame->after_drop) {
                // The comma after a dropped first member goes with it.
                frame->after_drop = false;
                at = copy(at, run, p, end);
                run = at[-1] == '{' ? p + 1 : p;
            }
            if (++p == end) return stop(Step::GiveUp);
            if (fast::is_space(*p) && (p = space(p)) == end) return stop(Step::GiveUp);
            if (frame->object) goto member;
            goto element;
        }
        if (c == (frame->object ? '}' : ']')) {
            // A leaf's field holding what it cannot take fails the exact reading.
            if (frame->object && frame->leaf != Leaf::No && frame->unfit) return stop(Step::GiveUp);
            ++p;
            frame = --depth == 0 ? nullptr : frame - 1;
            if (frame != nullptr) slot = frame->recent;
            continue;
        }
        if (!fast::is_space(c)) return stop(Step::GiveUp);
        p = space(p);
    }
}

}  // namespace tovak::optimize::temporal
