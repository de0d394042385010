// Fast validating skip of one JSON value: the same grammar and nesting limit as
// the tokenizer's exact skip, but it only answers "where does the value end"
// (nullptr on any fault); the tokenizer then re-reads a faulty value exactly to
// name the fault. Keeps its position in a local pointer and inlines every step.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "compressors/optimize/shared/scan.hpp"

namespace tovak::optimize::fast {

inline constexpr int kMaxDepth = 200;
inline constexpr std::size_t kMaxIntegerDigits = 4300;

// Most bytes met are no whitespace: one comparison rules them out.
inline bool is_space(char c) {
    return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\n' || c == '\r' || c == '\t');
}
inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Runs of spaces (indentation) 16 at a time.
inline const char* skip_spaces(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    while (end - p >= 16) {
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), space));
        if (mask != 0xFFFF) return p + std::countr_one(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p != end && *p == ' ') ++p;
    return p;
}

inline const char* skip_space(const char* p, const char* end) {
    while (p != end && is_space(*p)) {
        if (*p++ == '\n') p = skip_spaces(p, end);
    }
    return p;
}

// Of the 8 bytes `x` holds, non-zero in each that is not an ASCII digit.
inline std::uint64_t non_digit_bytes(std::uint64_t x) {
    return ((x & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull) |
           (((x & 0x0F0F0F0F0F0F0F0Full) + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull);
}

inline const char* skip_digits(const char* p, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            std::uint64_t x;
            std::memcpy(&x, p, 8);
            if (const std::uint64_t not_digit = non_digit_bytes(x); not_digit != 0)
                return p + (std::countr_zero(not_digit) >> 3);
            p += 8;
        }
    }
    while (p != end && is_digit(*p)) ++p;
    return p;
}

inline bool is_hex(char c) {
    return is_digit(c) || static_cast<unsigned char>((c | 0x20) - 'a') < 6;
}

// At the opening quote; past the closing quote, or nullptr.
inline const char* skip_string(const char* p, const char* end) {
    ++p;
    for (;;) {
        p = scan::find_string_special(p, end);
        if (p == end) return nullptr;
        const char c = *p;
        if (c == '"') return p + 1;
        if (c != '\\' || ++p == end) return nullptr;
        switch (*p) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
            ++p;
            break;
        case 'u':
            if (end - p < 5 || !is_hex(p[1]) || !is_hex(p[2]) || !is_hex(p[3]) || !is_hex(p[4])) return nullptr;
            p += 5;
            break;
        default:
            return nullptr;
        }
    }
}

// At '-' or a digit; past the number, or nullptr.
inline const char* skip_number(const char* p, const char* end) {
    if (*p == '-' && ++p == end) return nullptr;
    if (*p == '0') {
        ++p;
        if (p != end && is_digit(*p)) return nullptr;
    } else {
        const char* first = p;
        p = skip_digits(p, end);
        if (p == first || static_cast<std::size_t>(p - first) > kMaxIntegerDigits) return nullptr;
    }
    if (p != end && *p == '.') {
        const char* first = ++p;
        p = skip_digits(p, end);
        if (p == first) return nullptr;
    }
    if (p != end && (*p | 0x20) == 'e') {
        if (++p != end && (*p == '+' || *p == '-')) ++p;
        const char* first = p;
        p = skip_digits(p, end);
        if (p == first) return nullptr;
    }
    return p;
}

inline const char* skip_literal(const char* p, const char* end, const char* word, std::size_t len) {
    if (static_cast<std::size_t>(end - p) < len || std::memcmp(p, word, len) != 0) return nullptr;
    return p + len;
}

// At the first byte of a string, number or literal; past its end, or nullptr
// on a fault or when the byte begins no scalar (a container included).
[[gnu::always_inline]] inline const char* skip_scalar(const char* p, const char* end) {
    switch (*p) {
    case '"': return skip_string(p, end);
    case 't': return skip_literal(p, end, "true", 4);
    case 'f': return skip_literal(p, end, "false", 5);
    case 'n': return skip_literal(p, end, "null", 4);
    default: return *p == '-' || is_digit(*p) ? skip_number(p, end) : nullptr;
    }
}

// At a member name's opening quote; past the colon and the whitespace after it.
inline const char* skip_member_name(const char* p, const char* end) {
    if (*p != '"' || !(p = skip_string(p, end))) return nullptr;
    p = skip_space(p, end);
    if (p == end || *p != ':') return nullptr;
    return skip_space(p + 1, end);
}

// skip_member_name for a name that must also decode as it stands: no escape,
// valid UTF-8. Anything else gives nullptr.
inline const char* skip_plain_member_name(const char* p, const char* end) {
    if (*p != '"') return nullptr;
    const char* const close = scan::plain_string_end(p + 1, end);
    if (close == nullptr) return nullptr;
    p = skip_space(close + 1, end);
    if (p == end || *p != ':') return nullptr;
    return skip_space(p + 1, end);
}

// At an element of an array: the elements from there on while they are numbers
// or nulls, each followed at once by a comma; past the last of them (before
// what follows it), `p` itself when the first is neither, nullptr on a fault.
inline const char* skip_numbers_and_nulls(const char* p, const char* const end) {
    const char* last = p;
    for (;;) {
        if (is_digit(*p) || *p == '-') {
            if (!(p = skip_number(p, end))) return nullptr;
        } else if (*p == 'n') {
            if (end - p < 4 || std::memcmp(p, "null", 4) != 0) return nullptr;
            p += 4;
        } else {
            return last;
        }
        last = p;
        if (p == end || *p != ',') return last;
        p = skip_space(p + 1, end);
        if (p == end) return last;
    }
}

namespace detail {

template <bool PlainNames>
inline const char* member_name(const char* p, const char* end) {
    if constexpr (PlainNames) return skip_plain_member_name(p, end);
    else return skip_member_name(p, end);
}

template <bool Measure, bool PlainNames = false>
inline const char* skip_value(const char* p, const char* end, int max_depth, int* deepest) {
    bool in_object[kMaxDepth];
    int depth = 0;
    for (;;) {
        if (p == end) return nullptr;
        switch (*p) {
        case '{':
        case '[': {
            const bool object = *p == '{';
            p = skip_space(p + 1, end);
            if (p == end) return nullptr;
            if (*p == (object ? '}' : ']')) {
                ++p;
                break;
            }
            if (depth == max_depth) return nullptr;
            in_object[depth++] = object;
            if constexpr (Measure) {
                if (depth > *deepest) *deepest = depth;
            }
            if (object && !(p = member_name<PlainNames>(p, end))) return nullptr;
            continue;
        }
        default: p = skip_scalar(p, end);
        }
        if (p == nullptr) return nullptr;

        // After a complete value: close containers until the next value is due.
        for (;;) {
            if (depth == 0) return p;
            p = skip_space(p, end);
            if (p == end) return nullptr;
            const bool object = in_object[depth - 1];
            if (*p == (object ? '}' : ']')) {
                ++p;
                --depth;
                continue;
            }
            if (*p != ',') return nullptr;
            p = skip_space(p + 1, end);
            if (p == end) return nullptr;
            if (object) {
                if (!(p = member_name<PlainNames>(p, end))) return nullptr;
                break;
            }
            // Numbers and nulls, the bulk of long arrays, are read in a row.
            const char* const after = skip_numbers_and_nulls(p, end);
            if (after == nullptr) return nullptr;
            if (after == p) break;
            p = after;
        }
    }
}

}  // namespace detail

// At the first byte of a value; past its end, or nullptr on any fault, nesting
// of non-empty containers deeper than `max_depth` (at most kMaxDepth) included.
inline const char* skip_value(const char* p, const char* end, int max_depth = kMaxDepth) {
    return detail::skip_value<false>(p, end, max_depth, nullptr);
}

// skip_value for a value whose member names must also decode as they stand
// (skip_plain_member_name): nullptr as well where one does not.
inline const char* skip_value_plain_names(const char* p, const char* end, int max_depth = kMaxDepth) {
    return detail::skip_value<false, true>(p, end, max_depth, nullptr);
}

// skip_value that also tells how deep the value nests: the levels of non-empty
// containers, the value itself the first (0 for a scalar or an empty container).
inline const char* skip_value_measured(const char* p, const char* end, int max_depth, int& depth) {
    depth = 0;
    return detail::skip_value<true>(p, end, max_depth, &depth);
}

// From the first byte of an element of an array (or of a member value of an
// object, `object`): whether that value and every element or member after it,
// to the container's close, skip cleanly, each nesting at most `max_depth`
// levels, with every member name among them plain (skip_plain_member_name).
inline bool rest_is_clean(const char* p, const char* end, bool object, int max_depth) {
    const char close = object ? '}' : ']';
    for (;;) {
        if (p == end || !(p = skip_value_plain_names(p, end, max_depth))) return false;
        p = skip_space(p, end);
        if (p == end) return false;
        if (*p == close) return true;
        if (*p != ',') return false;
        p = skip_space(p + 1, end);
        if (p == end) return false;
        if (object && !(p = skip_plain_member_name(p, end))) return false;
    }
}

// Whether a value already known to be well-formed nests non-empty containers
// more than `limit` levels deep (at most kMaxDepth), the value itself the first.
inline bool nests_deeper_than(std::string_view well_formed, int limit) {
    return skip_value(well_formed.data(), well_formed.data() + well_formed.size(), limit) == nullptr;
}

}  // namespace tovak::optimize::fast
