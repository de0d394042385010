// The compressors' search for candidate arrays anywhere in a document, and the
// splice of the blocks they become back into the text around them.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/shared/scan.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "try.hpp"

namespace tovak::optimize::candidate_scan {

// How a candidate test read on pointers takes one member value of an array's
// first element: the array qualifies, it does not, the test reads on (the value
// skipped), or the test cannot tell.
enum class Verdict { Yes, No, Next, Unsure };

// The members of the first element of the array opening at `open`, stepped
// through on pointers while they read plainly (names without escapes, valid
// UTF-8): `value(p)` takes each member value at its first byte and gives a
// Verdict, moving `p` past the value for Next. A first element that is no
// object gives false, one that ends gives `at_end`; nothing for any doubt,
// which the exact test then settles.
template <class Value>
std::optional<bool> first_element_plainly(BytesView text, std::size_t open, bool at_end, Value&& value) {
    const char* const end = text.data() + text.size();
    const char* p = fast::skip_space(text.data() + open + 1, end);
    if (p == end) return std::nullopt;
    if (*p != '{') return false;
    p = fast::skip_space(p + 1, end);
    if (p != end && *p == '}') return at_end;
    for (;;) {
        if (p == end || !(p = fast::skip_plain_member_name(p, end)) || p == end) return std::nullopt;
        switch (value(p)) {
        case Verdict::Yes: return true;
        case Verdict::No: return false;
        case Verdict::Unsure: return std::nullopt;
        case Verdict::Next: break;
        }
        p = fast::skip_space(p, end);
        if (p == end) return std::nullopt;
        if (*p == '}') return at_end;
        if (*p != ',') return std::nullopt;
        p = fast::skip_space(p + 1, end);
    }
}

struct Range {
    std::size_t start;  // at "["
    std::size_t end;    // just after "]"
    std::size_t level;  // the array's nesting level, the first value being 1
};

// Collects the arrays that `qualifies(text, open)` accepts, descending through
// everything else one level at a time down to `max_level`.
template <class Qualifies>
class Scanner {
public:
    // `skip_root`: a qualifying first value is not collected (its strategy has
    // analysed it whole already).
    Scanner(BytesView text, std::size_t first, std::size_t max_level, Qualifies qualifies, bool skip_root = false)
        : text_(text), tok_(text, first), max_level_(max_level), qualifies_(qualifies), skip_root_(skip_root) {}

    // The tokenizer is on `c`, the first byte of a value at `level`. False when
    // the text nests deeper than the scan goes.
    Result<bool> scan(char c, std::size_t level) {
        if (c != '[' && c != '{') {
            TOVAK_TRY(from_token(tok_.known_skip()));
            return true;
        }
        if (level > max_level_) return false;
        return c == '[' ? scan_array(level) : scan_object(level);
    }

    const std::vector<Range>& ranges() const { return ranges_; }
    // Just after the value scanned last.
    std::size_t end() const { return tok_.position(); }

private:
    Result<bool> scan_array(std::size_t level) {
        const std::size_t start = tok_.position();
        if (qualifies_(text_, start)) {
            TOVAK_TRY(from_token(tok_.known_skip()));
            if (!(level == 1 && skip_root_)) ranges_.push_back(Range{start, tok_.position(), level});
            return true;
        }
        TOVAK_TRY_ASSIGN(std::optional<char> next, from_token(tok_.known_array()));
        while (next) {
            TOVAK_TRY_ASSIGN(const bool readable, scan(*next, level + 1));
            if (!readable) return false;
            TOVAK_TRY_ASSIGN(next, from_token(tok_.array_step()));
        }
        return true;
    }

    Result<bool> scan_object(std::size_t level) {
        TOVAK_TRY_ASSIGN(std::optional<std::string_view> name, from_token(tok_.known_object()));
        while (name) {
            TOVAK_TRY_ASSIGN(const char first, from_token(tok_.peek()));
            TOVAK_TRY_ASSIGN(const bool readable, scan(first, level + 1));
            if (!readable) return false;
            TOVAK_TRY_ASSIGN(name, from_token(tok_.next_key()));
        }
        return true;
    }

    BytesView text_;
    Tokenizer tok_;
    std::size_t max_level_;
    Qualifies qualifies_;
    bool skip_root_;
    std::vector<Range> ranges_;
};

// Scanner on pointers: the same candidates and the same depth rule, names
// checked in place. Anything it is unsure of (a fault, a name with an escape)
// makes it stop; the exact Scanner then reads the text again and names the fault.
template <class Qualifies>
class QuickScanner {
public:
    // `check_names`: names inside the arrays it collects are checked too (see plain_names).
    QuickScanner(BytesView text, std::size_t max_level, Qualifies qualifies, bool skip_root, bool check_names = false)
        : text_(text), max_level_(max_level), qualifies_(qualifies), skip_root_(skip_root), check_names_(check_names) {}

    enum class Outcome { Read, TooDeep, Unsure };

    Outcome run(std::size_t first) {
        const char* const end = scan(text_.data() + first, 1);
        if (end == nullptr) return outcome_;
        end_ = static_cast<std::size_t>(end - text_.data());
        return Outcome::Read;
    }

    const std::vector<Range>& ranges() const { return ranges_; }
    std::vector<Range>& ranges() { return ranges_; }
    std::size_t end() const { return end_; }
    // After a Read with `check_names`: every member name in the value is free
    // of escapes and valid UTF-8, so decoding any of them cannot fail.
    bool plain_names() const { return plain_names_; }

private:
    const char* limit() const { return text_.data() + text_.size(); }
    const char* space(const char* p) const {
        return p != limit() && static_cast<unsigned char>(*p) <= ' ' ? fast::skip_space(p, limit()) : p;
    }
    const char* unsure() {
        outcome_ = Outcome::Unsure;
        return nullptr;
    }

    // Past the collected array at `p`, or nullptr; its names checked while they all are plain.
    [[gnu::noinline]] const char* skip_collected(const char* p) {
        if (check_names_ && plain_names_) {
            if (const char* const end = fast::skip_value_plain_names(p, limit())) return end;
            plain_names_ = false;
        }
        return fast::skip_value(p, limit());
    }

    // The value at `p`, at `level`: past it, or nullptr. Scalars, the common
    // case, are read in the loops of the containers themselves.
    [[gnu::always_inline]] const char* scan(const char* p, std::size_t level) {
        if (p == limit()) return unsure();
        if (*p != '[' && *p != '{') {
            const char* const end = fast::skip_scalar(p, limit());
            return end != nullptr ? end : unsure();
        }
        return scan_container(p, level);
    }

    [[gnu::noinline]] const char* scan_container(const char* p, std::size_t level) {
        if (level > max_level_) {
            outcome_ = Outcome::TooDeep;
            return nullptr;
        }
        return *p == '[' ? scan_array(p, level) : scan_object(p, level);
    }

    const char* scan_array(const char* p, std::size_t level) {
        const auto start = static_cast<std::size_t>(p - text_.data());
        if (qualifies_(text_, start)) {
            const char* const end = skip_collected(p);
            if (end == nullptr) return unsure();
            if (!(level == 1 && skip_root_))
                ranges_.push_back(Range{start, static_cast<std::size_t>(end - text_.data()), level});
            return end;
        }
        p = space(p + 1);
        if (p != limit() && *p == ']') return p + 1;
        for (;;) {
            // Numbers and nulls in a row at once, any other value on its own.
            const char* const run = p != limit() ? fast::skip_numbers_and_nulls(p, limit()) : p;
            if (run == nullptr) return unsure();
            p = run != p ? run : scan(p, level + 1);
            if (p == nullptr) return nullptr;
            p = space(p);
            if (p == limit()) return unsure();
            if (*p == ']') return p + 1;
            if (*p != ',') return unsure();
            p = space(p + 1);
        }
    }

    const char* scan_object(const char* p, std::size_t level) {
        p = space(p + 1);
        if (p != limit() && *p == '}') return p + 1;
        for (;;) {
            // A name without escapes, its bytes valid UTF-8: what decoding would accept.
            if (p == limit() || *p != '"') return unsure();
            const char* const name_end = scan::plain_string_end(p + 1, limit());
            if (name_end == nullptr) return unsure();
            p = space(name_end + 1);
            if (p == limit() || *p != ':') return unsure();
            p = scan(space(p + 1), level + 1);
            if (p == nullptr) return nullptr;
            p = space(p);
            if (p == limit()) return unsure();
            if (*p == '}') return p + 1;
            if (*p != ',') return unsure();
            p = space(p + 1);
        }
    }

    BytesView text_;
    std::size_t max_level_;
    Qualifies qualifies_;
    bool skip_root_;
    bool check_names_;
    bool plain_names_ = true;  // outside collected arrays, a name that is not plain is unsure anyway
    Outcome outcome_ = Outcome::Unsure;
    std::vector<Range> ranges_;
    std::size_t end_ = 0;
};

// The candidate arrays of the first value of `text` (its first byte at
// `first`), or no value to decline: the text nests deeper than `max_level`, or
// holds more than whitespace after that value. Fails where the tokenizer
// cannot read the text. The scan on pointers runs first (`quick`, once run),
// the exact one only when it is unsure.
template <class Qualifies>
Result<std::optional<std::vector<Range>>> find_after(QuickScanner<Qualifies>& quick,
                                                     typename QuickScanner<Qualifies>::Outcome outcome, BytesView text,
                                                     std::size_t first, std::size_t max_level, Qualifies qualifies,
                                                     bool skip_root) {
    const auto only_space_after = [text](std::size_t end) { return skip_json_space(text, end) == text.size(); };
    switch (outcome) {
    case QuickScanner<Qualifies>::Outcome::TooDeep: return std::nullopt;
    case QuickScanner<Qualifies>::Outcome::Read:
        if (!only_space_after(quick.end())) return std::nullopt;
        return std::move(quick.ranges());
    case QuickScanner<Qualifies>::Outcome::Unsure: break;
    }
    Scanner scanner(text, first, max_level, qualifies, skip_root);
    TOVAK_TRY_ASSIGN(const bool readable, scanner.scan(text[first], 1));
    if (!readable || !only_space_after(scanner.end())) return std::nullopt;
    return scanner.ranges();
}

template <class Qualifies>
Result<std::optional<std::vector<Range>>> find(BytesView text, std::size_t first, std::size_t max_level,
                                               Qualifies qualifies, bool skip_root = false) {
    QuickScanner quick(text, max_level, qualifies, skip_root);
    const auto outcome = quick.run(first);
    return find_after(quick, outcome, text, first, max_level, qualifies, skip_root);
}

struct Replacement {
    Range range;
    Bytes block;
};

// The text with each range replaced by its block, in one buffer of exact size;
// `kept` is in text order.
inline Bytes splice(BytesView text, const std::vector<Replacement>& kept) {
    std::size_t size = text.size();
    for (const Replacement& r : kept) size = size - (r.range.end - r.range.start) + r.block.size();
    Bytes out;
    out.reserve(size);
    std::size_t copied = 0;
    for (const Replacement& r : kept) {
        out.append(text.substr(copied, r.range.start - copied));
        out.append(r.block);
        copied = r.range.end;
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace tovak::optimize::candidate_scan
