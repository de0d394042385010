// The copy-on-change walk's fast reading: the outermost container scanned on
// pointers the way the validating fast skip scans a value, stopping only at
// objects that a hook may claim. It answers only when sure: a fault in the
// text, nesting at the limit or a hook's error leaves it without an answer,
// and the exact walk (traverse.hpp) then reads the text and names the fault.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "huge_pages.hpp"

namespace tovak::optimize::traverse {

// The deepest level at which the walk reads a non-empty container, the
// outermost value's level being 1: each value of the outermost container is
// skipped with the tokenizer's nesting limit.
inline constexpr int kMaxLevel = Tokenizer::kMaxDepth + 1;

// How deeply an object that stands at `level` may nest, itself the first level.
constexpr int nesting_budget(int level) { return kMaxLevel + 1 - level; }

// Optional: a cheap test on an object's first member name, its raw bytes
// between the quotes (escapes untouched): false only for objects that claims()
// rejects. An object without members is then never claimed.
template <class Hook>
concept FiltersClaims = requires(const Hook& hook, BytesView raw_name) {
    { hook.may_claim(raw_name) } -> std::convertible_to<bool>;
};

// Optional: a claimed object handed over whole. `from_brace` runs from its
// "{" to the end of the walked text; `level` is where it stands. On success
// the replacement has been appended to `out` and the object's length is
// returned: the object is then well-formed, nests within
// nesting_budget(level), and hook(object) would give that replacement. No
// value when unsure (`out` may hold anything appended; the walk cuts it
// back): the walk then skips the object and asks hook(object).
template <class Hook>
concept HandsOver = requires(const Hook& hook, BytesView from_brace, int level, Bytes& out) {
    { hook.replace_into(from_brace, level, out) } -> std::same_as<std::optional<std::size_t>>;
};

namespace detail {

// What the fast reading made of a text.
enum class FastOutcome : std::uint8_t { Unchanged, Changed, Unsure };

// Frames are the open non-empty containers, the outermost first. From the
// first replacement on, the frames open around it are rebuilt (a prefix of
// the stack): each writes its opening and the items read so far, read once
// more from the text; later items of a rebuilt frame are written as they
// complete. Output bytes that stand in the text in the same order are kept as
// one pending span and copied in one piece.
template <class Hook>
class FastWalk {
public:
    FastWalk(BytesView text, const Hook& hook)
        : text_(text), begin_(text.data()), end_(text.data() + text.size()), hook_(hook) {}

    // The outermost container, its opener at `open`, already offered to the hook.
    FastOutcome run(std::size_t open) {
        const char* p = begin_ + open;
        for (;;) {
            // At the first byte of a value, within the text.
            const char* value = p;
            bool written = false;  // the value is in out_ already
            const char c = *p;
            if (c == '{' || c == '[') {
                const bool object = c == '{';
                const char* q = fast::skip_space(p + 1, end_);
                if (q == end_) return FastOutcome::Unsure;
                const bool empty = *q == (object ? '}' : ']');
                const char* name_end = nullptr;  // past the first member name's closing quote
                if (object && !empty && (*q != '"' || (name_end = fast::skip_string(q, end_)) == nullptr))
                    return FastOutcome::Unsure;
                if (object && depth_ > 0 && offered(q, name_end) &&
                    hook_.claims(BytesView(value, static_cast<std::size_t>(end_ - value)))) {
                    const Claim claimed = claim(value);
                    if (claimed == Claim::Unsure) return FastOutcome::Unsure;
                    if (claimed == Claim::Replaced) {
                        p = replaced_end_;
                        written = true;
                        goto complete;
                    }
                }
                if (empty) {
                    p = q + 1;
                } else {
                    if (depth_ == kMaxLevel) return FastOutcome::Unsure;
                    const std::size_t frame = depth_;
                    loose_[frame] = !object && q != p + 1;
                    if (object) {
                        q = fast::skip_space(name_end, end_);
                        if (q == end_ || *q != ':') return FastOutcome::Unsure;
                        q = dropped_space(q + 1, frame);
                        if (q == end_) return FastOutcome::Unsure;
                    }
                    open_[frame] = static_cast<std::size_t>(value - begin_);
                    object_[frame] = object;
                    ++depth_;
                    p = q;
                    continue;
                }
            } else {
                p = fast::skip_scalar(p, end_);
                if (p == nullptr) return FastOutcome::Unsure;
            }

        complete:
            // Just past a complete value that began at `value`: close
            // containers until the next value is due.
            for (;;) {
                if (depth_ == 0) return finish();
                if (depth_ == rebuilt_ && !written) copy(value, p);
                const std::size_t frame = depth_ - 1;
                p = dropped_space(p, frame);
                if (p == end_) return FastOutcome::Unsure;
                const bool object = object_[frame];
                if (*p == (object ? '}' : ']')) {
                    const char* const closer = p++;
                    --depth_;
                    value = begin_ + open_[depth_];
                    written = depth_ < rebuilt_;
                    if (written) {
                        rebuilt_ = depth_;
                        copy_byte(closer);
                    }
                    continue;
                }
                if (*p != ',') return FastOutcome::Unsure;
                const char* const comma = p;
                const char* name_end = comma + 1;
                if (object) {
                    p = fast::skip_space(name_end, end_);
                    if (p == end_ || *p != '"' || (name_end = fast::skip_string(p, end_)) == nullptr)
                        return FastOutcome::Unsure;
                    name_end = fast::skip_space(name_end, end_);
                    if (name_end == end_ || *name_end != ':') return FastOutcome::Unsure;
                    ++name_end;
                }
                p = dropped_space(name_end, frame);
                if (p == end_) return FastOutcome::Unsure;
                // In a rebuilt frame: the comma, then the member-name text from just after it.
                if (depth_ == rebuilt_) copy(comma, name_end);
                break;
            }
        }
    }

    // The rebuilt text, after run() answered Changed.
    Bytes take_output() && { return std::move(out_); }

private:
    enum class Claim : std::uint8_t { NotReplaced, Replaced, Unsure };

    // Whether the object whose first byte after "{" is at `first` goes to
    // claims(); `name_end` is past its first member name, or null when it has none.
    bool offered(const char* first, const char* name_end) const {
        if constexpr (FiltersClaims<Hook>) {
            return name_end != nullptr &&
                   hook_.may_claim(BytesView(first + 1, static_cast<std::size_t>(name_end - first - 2)));
        } else {
            return true;
        }
    }

    // Past whitespace that a rebuild of frame k would drop (after a colon,
    // around an element, after a value), noting that the frame holds some.
    const char* dropped_space(const char* p, std::size_t k) {
        if (p != end_ && fast::is_space(*p)) {
            loose_[k] = true;
            p = fast::skip_space(p, end_);
        }
        return p;
    }

    // The claimed object at `object`, standing in the innermost open frame.
    Claim claim(const char* object) {
        const int level = depth_ + 1;
        const BytesView from_brace(object, static_cast<std::size_t>(end_ - object));
        if constexpr (HandsOver<Hook>) {
            const std::size_t rebuilt = rebuilt_;
            flush();
            const std::size_t mark = out_.size();
            rebuild_open_frames(object);
            flush();
            if (const std::optional<std::size_t> length = hook_.replace_into(from_brace, level, out_)) {
                replaced_end_ = object + *length;
                reserve_for_rest();
                return Claim::Replaced;
            }
            // Unsure: undone, then asked the exact way.
            out_.resize(std::min(mark, out_.size()));
            rebuilt_ = rebuilt;
        }
        const char* const end = fast::skip_value(object, end_, nesting_budget(level));
        if (end == nullptr) return Claim::Unsure;
        Result<std::optional<Bytes>> replacement = hook_(BytesView(object, static_cast<std::size_t>(end - object)));
        if (!replacement) return Claim::Unsure;
        if (!*replacement) return Claim::NotReplaced;
        rebuild_open_frames(object);
        flush();
        out_.append(**replacement);
        replaced_end_ = end;
        reserve_for_rest();
        return Claim::Replaced;
    }

    // Every open frame not yet rebuilt writes its opening, the items before
    // the one that holds `child` (the next frame's opener, or the replaced
    // object in the innermost) and that item's start.
    void rebuild_open_frames(const char* child) {
        if (out_.capacity() == 0) reserve(text_.size() + text_.size() / kSlack);
        for (std::size_t k = rebuilt_; k < depth_; ++k) {
            const char* const holds = k + 1 < depth_ ? begin_ + open_[k + 1] : child;
            write_items_before(k, holds);
        }
        rebuilt_ = depth_;
    }

    // Frame k's opening and items up to the one whose value begins at
    // `holds`, from a text known to be well formed up to there. Without
    // whitespace to drop, that is the text itself.
    void write_items_before(std::size_t k, const char* holds) {
        const char* item = begin_ + open_[k];
        if (!loose_[k]) {
            copy(item, holds);
            return;
        }
        const bool object = object_[k];
        copy_byte(item);  // the opener
        ++item;
        for (bool first = true;; first = false) {
            if (!first) put(',');
            const char* value = fast::skip_space(item, end_);
            if (object) {
                const char* const name_end = fast::skip_space(fast::skip_string(value, end_), end_) + 1;
                copy(item, name_end);
                value = fast::skip_space(name_end, end_);
            }
            if (value == holds) return;
            const char* const value_end = fast::skip_value(value, end_);
            copy(value, value_end);
            item = fast::skip_space(value_end, end_) + 1;  // past the comma
        }
    }

    // Room for the rest of the text after a replacement, so that copying it
    // does not regrow the output piece by piece.
    void reserve_for_rest() {
        const auto rest = static_cast<std::size_t>(end_ - replaced_end_);
        if (out_.capacity() - out_.size() < rest) reserve(out_.size() + rest + rest / kSlack);
    }

    // Blocks grow as they are rebuilt, so the output outgrows the text: a
    // little room beyond what is known spares copying all of it again (pages
    // never written are never touched). Large outputs are written on huge pages.
    void reserve(std::size_t size) {
        out_.reserve(size);
        advise_huge_pages(out_.data(), out_.capacity());
    }

    // Output that stands in the text as [from, to); joined to the pending
    // span when it follows on directly.
    void copy(const char* from, const char* to) {
        if (pending_ != nullptr && from == pending_end_) {
            pending_end_ = to;
            return;
        }
        flush();
        pending_ = from;
        pending_end_ = to;
    }
    void copy_byte(const char* at) { copy(at, at + 1); }
    void put(char c) {
        if (pending_ != nullptr && pending_end_ != end_ && *pending_end_ == c) {
            ++pending_end_;
            return;
        }
        flush();
        out_.push_back(c);
    }
    void flush() {
        if (pending_ == nullptr) return;
        out_.append(pending_, static_cast<std::size_t>(pending_end_ - pending_));
        pending_ = nullptr;
    }

    FastOutcome finish() {
        if (rebuilt_ == 0 && out_.empty() && pending_ == nullptr) return FastOutcome::Unchanged;
        flush();
        return FastOutcome::Changed;
    }

    static constexpr std::size_t kSlack = 4;

    BytesView text_;
    const char* begin_;
    const char* end_;
    const Hook& hook_;
    std::size_t depth_ = 0;    // open frames
    std::size_t rebuilt_ = 0;  // the outermost frames being rebuilt
    std::array<std::size_t, kMaxLevel> open_;
    std::array<bool, kMaxLevel> object_;
    std::array<bool, kMaxLevel> loose_;  // whitespace that a rebuild drops, read so far
    const char* replaced_end_ = nullptr;
    const char* pending_ = nullptr;
    const char* pending_end_ = nullptr;
    Bytes out_;
};

}  // namespace detail

}  // namespace tovak::optimize::traverse
