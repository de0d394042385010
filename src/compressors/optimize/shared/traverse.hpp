// traverse::walk: copy-on-change walk over one JSON text. Objects that a hook
// claims are replaced, outermost first; only the containers on the way to a
// replaced object are rebuilt, everything else keeps its exact input bytes.
// The fast reading (fast_walk.hpp) runs first; the exact one below reads the
// text only when that reading is unsure, and names the fault. One pass each,
// linear in the text whatever its nesting.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/fast_walk.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"

namespace tovak::optimize::traverse {

// A rebuilt or replaced text; no value means nothing changed and the result is
// the walked text itself, which the caller already holds.
using WalkResult = Result<std::optional<Bytes>>;

// `claims(from_brace)`: a cheap look at the text from an object's "{" (it may
// run on past the object): whether the object is one the hook replaces. It
// never fails. `hook(object_text)`, for claimed objects only: the replacement,
// no value to let the walk read the object as any other, or an error that ends
// the walk. The outermost object is given as the whole text, which may begin
// with whitespace and run on past it; any other as its exact bytes.
// Replacements are not walked again. A hook may also filter claims cheaply
// (may_claim) and take objects without their end known (replace_into): see
// fast_walk.hpp.
template <class Hook>
concept WalkHook = requires(const Hook& hook, BytesView text) {
    { hook.claims(text) } -> std::convertible_to<bool>;
    { hook(text) } -> std::same_as<Result<std::optional<Bytes>>>;
};

template <WalkHook Hook>
[[nodiscard]] WalkResult walk(BytesView text, const Hook& hook);

// The fast reading alone, for a caller with an exact reading of its own: the
// walk's result when it is sure of it, no value on any doubt. Never an error
// but the one for a text without a value.
template <WalkHook Hook>
[[nodiscard]] std::optional<WalkResult> walk_fast(BytesView text, const Hook& hook);

// The exact reading alone: what walk() falls back on, kept callable so tests
// can hold the two readings against each other.
template <WalkHook Hook>
[[nodiscard]] WalkResult walk_exact(BytesView text, const Hook& hook);

namespace detail {

// The walk reads every value once, checking it as it goes. Its errors are those
// of a walk that skips each value of the outermost container before descending
// into it: a fault inside such a value (a hook's included) is settled by
// skipping that value once more from its start, and only a value that skips
// cleanly reports a hook's error.
//
// Output is written into one buffer, and only from the first replacement on:
// then every container around it that was not yet being rebuilt writes its
// opening and the members read so far, read once more from the text. Each of
// those re-reads covers members that were complete and lie outside the others,
// so no byte is read again twice. Containers that end unchanged inside a
// rebuilt one are copied whole.
template <class Hook>
class Walk {
public:
    Walk(BytesView text, const Hook& hook) : text_(text), tok_(text), hook_(hook) {}

    WalkResult run(std::size_t open) {
        tok_.set_position(open);
        switch (container(open, 0)) {
        case Status::Fault: return std::unexpected(std::move(*fault_));
        case Status::Changed: return std::move(out_);
        case Status::Unchanged: break;
        }
        return std::nullopt;
    }

private:
    enum class Status { Unchanged, Changed, Fault };

    // One open container. Items are members (from just after the "{" or ","
    // before the name up to its colon, then the value) or elements.
    struct Frame {
        std::size_t open;
        bool object;
        bool rebuilt = false;          // its opening and the items read so far are in out_
        std::size_t items_written = 0;  // items in out_, for the comma rule
        std::size_t item_start = 0;     // the current item: its member-name text, or its element
        std::size_t name_end = 0;       // just after the current member's colon
    };

    static constexpr int kOutermost = 0;

    Status fault(OptimizeError error) {
        fault_.emplace(std::move(error));
        return Status::Fault;
    }
    Status token_fault(const TokenError& error) { return fault(reader::jerr(error)); }

    // The container whose opener is at `open` (the tokenizer on it), `level`
    // levels below the outermost one.
    Status container(std::size_t open, int level) {
        const bool object = text_[open] == '{';
        frames_.push_back(Frame{open, object});
        const Status status = object ? members(level) : elements(level);
        const bool rebuilt = frames_.back().rebuilt;
        frames_.pop_back();
        if (status == Status::Fault) return status;
        if (!rebuilt) return Status::Unchanged;
        out_.push_back(object ? '}' : ']');
        return Status::Changed;
    }

    Status members(int level) {
        std::size_t name_start = frames_.back().open + 1;
        auto more = tok_.known_object_raw();
        if (more && *more && level > Tokenizer::kMaxDepth) return too_deep();
        for (;;) {
            if (!more) return token_fault(more.error());
            if (!*more) return Status::Unchanged;
            Frame& frame = frames_.back();
            frame.item_start = name_start;
            frame.name_end = tok_.position();
            if (frame.rebuilt) write_item_start(frame);
            const auto first = tok_.peek();
            if (!first) return token_fault(first.error());
            if (value(*first, level) == Status::Fault) return Status::Fault;
            name_start = skip_json_space(text_, tok_.position()) + 1;
            more = tok_.next_key_raw();
        }
    }

    Status elements(int level) {
        auto next = tok_.known_array();
        if (next && *next && level > Tokenizer::kMaxDepth) return too_deep();
        for (;;) {
            if (!next) return token_fault(next.error());
            if (!*next) return Status::Unchanged;
            Frame& frame = frames_.back();
            frame.item_start = tok_.position();
            if (frame.rebuilt) write_item_start(frame);
            if (value(**next, level) == Status::Fault) return Status::Fault;
            next = tok_.array_step();
        }
    }

    // One member value or element, its first byte `first` at the tokenizer, in
    // the container at `level`. Faults below the outermost container are
    // settled here, at the value of the outermost container that holds them.
    Status value(char first, int level) {
        const std::size_t start = tok_.position();
        const Status status = read_value(first, start, level + 1);
        if (status == Status::Fault && level == kOutermost) return settle_fault(start);
        if (status == Status::Unchanged && frames_.back().rebuilt)
            out_.append(text_.substr(start, tok_.position() - start));
        return status;
    }

    Status read_value(char first, std::size_t start, int level) {
        if (first == '{' && hook_.claims(text_.substr(start))) {
            const char* const begin = text_.data();
            const char* const end = fast::skip_value(begin + start, begin + text_.size(), Tokenizer::kMaxDepth + 1 - level);
            if (end == nullptr) return fault(OptimizeError::deserialization_failed("unreadable block"));
            const auto object_end = static_cast<std::size_t>(end - begin);
            Result<std::optional<Bytes>> replacement = hook_(text_.substr(start, object_end - start));
            if (!replacement) return fault(std::move(replacement).error());
            if (*replacement) {
                rebuild_open_frames();
                out_.append(**replacement);
                tok_.set_position(object_end);
                return Status::Changed;
            }
        }
        if (first == '{' || first == '[') return container(start, level);
        if (auto skipped = tok_.known_skip(); !skipped) return token_fault(skipped.error());
        return Status::Unchanged;
    }

    Status too_deep() { return fault(OptimizeError::deserialization_failed("nested too deeply")); }

    // Faults of the outermost container's own reading are exact as they
    // stand. One inside a value is settled by skipping the value from `start`:
    // that names the first fault in text order, as a walk that skips before it
    // descends would, and only a value that skips cleanly leaves a hook's
    // error standing.
    Status settle_fault(std::size_t start) {
        tok_.set_position(start);
        if (auto skipped = tok_.known_skip(); !skipped) fault_.emplace(reader::jerr(skipped.error()));
        return Status::Fault;
    }

    // The comma and member-name text that open the current item of a frame
    // being rebuilt.
    void write_item_start(Frame& frame) {
        if (frame.items_written++ > 0) out_.push_back(',');
        if (frame.object) out_.append(text_.substr(frame.item_start, frame.name_end - frame.item_start));
    }

    // From the first replacement on, every open container is rebuilt: each
    // that was not yet writes its opening and the items read so far.
    void rebuild_open_frames() {
        if (out_.capacity() == 0) out_.reserve(text_.size());
        for (Frame& frame : frames_) {
            if (frame.rebuilt) continue;
            frame.rebuilt = true;
            out_.push_back(frame.object ? '{' : '[');
            write_items_before_current(frame);
            write_item_start(frame);
        }
    }

    // Items of a frame before its current one, each item's exact bytes without
    // the whitespace around it, read again: they are known to be well formed.
    void write_items_before_current(Frame& frame) {
        Tokenizer tok(text_, frame.open);
        std::size_t item_start = frame.open + 1;
        bool more = frame.object ? *tok.known_object_raw() : tok.known_array()->has_value();
        while (more) {
            if (!frame.object) item_start = tok.position();
            if (item_start == frame.item_start) return;
            const std::size_t name_end = tok.position();
            const std::size_t value_start = skip_json_space(text_, name_end);
            tok.set_position(value_start);
            (void)tok.known_skip();
            if (frame.items_written++ > 0) out_.push_back(',');
            if (frame.object) out_.append(text_.substr(item_start, name_end - item_start));
            out_.append(text_.substr(value_start, tok.position() - value_start));
            if (frame.object) {
                item_start = skip_json_space(text_, tok.position()) + 1;
                more = *tok.next_key_raw();
            } else {
                more = tok.array_step()->has_value();
            }
        }
    }

    BytesView text_;
    Tokenizer tok_;
    const Hook& hook_;
    std::vector<Frame> frames_;
    Bytes out_;
    std::optional<OptimizeError> fault_;
};

// The steps both readings share: the outermost value found and, when it is a
// claimed object, offered to the hook.
struct Outermost {
    std::optional<WalkResult> settled;  // the walk's result, or none: the container at `open` is left to read
    std::size_t open = 0;
    bool hook_failed = false;           // `settled` holds the hook's error
};

template <class Hook>
Outermost outermost(BytesView text, const Hook& hook) {
    const std::size_t start = skip_json_space(text, 0);
    if (start >= text.size())
        return {std::unexpected(reader::jerr(TokenError{TokenErrorKind::EofWhileParsingValue, text.size()}))};
    const char first = text[start];
    if (first != '{' && first != '[') return {WalkResult(std::nullopt)};  // scalars are never parsed here
    if (first == '{' && hook.claims(text.substr(start))) {
        if constexpr (HandsOver<Hook>) {
            Bytes out;
            if (hook.replace_into(text.substr(start), 1, out)) return {WalkResult(std::move(out))};
        }
        Result<std::optional<Bytes>> replacement = hook(text);
        if (!replacement || *replacement) return {std::move(replacement), 0, !replacement};
    }
    return {std::nullopt, start};
}

}  // namespace detail

template <WalkHook Hook>
std::optional<WalkResult> walk_fast(BytesView text, const Hook& hook) {
    detail::Outermost outermost = detail::outermost(text, hook);
    if (outermost.hook_failed) return std::nullopt;
    if (outermost.settled) return std::move(outermost.settled);
    detail::FastWalk<Hook> fast(text, hook);
    switch (fast.run(outermost.open)) {
    case detail::FastOutcome::Unchanged: return WalkResult(std::nullopt);
    case detail::FastOutcome::Changed: return WalkResult(std::move(fast).take_output());
    case detail::FastOutcome::Unsure: break;
    }
    return std::nullopt;
}

template <WalkHook Hook>
WalkResult walk_exact(BytesView text, const Hook& hook) {
    detail::Outermost outermost = detail::outermost(text, hook);
    if (outermost.settled) return std::move(*outermost.settled);
    return detail::Walk<Hook>(text, hook).run(outermost.open);
}

template <WalkHook Hook>
WalkResult walk(BytesView text, const Hook& hook) {
    detail::Outermost outermost = detail::outermost(text, hook);
    if (outermost.settled) return std::move(*outermost.settled);
    detail::FastWalk<Hook> fast(text, hook);
    switch (fast.run(outermost.open)) {
    case detail::FastOutcome::Unchanged: return std::nullopt;
    case detail::FastOutcome::Changed: return std::move(fast).take_output();
    case detail::FastOutcome::Unsure: break;
    }
    return detail::Walk<Hook>(text, hook).run(outermost.open);
}

}  // namespace tovak::optimize::traverse
