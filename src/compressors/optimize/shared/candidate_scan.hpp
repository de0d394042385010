// The compressors' search for candidate arrays anywhere in a document, and the
// splice of the blocks they become back into the text around them.
#pragma once

#include <cstddef>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "try.hpp"

namespace tovak::optimize::candidate_scan {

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
