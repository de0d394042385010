// Byte scanning kernels of the tokenizer: the next special byte of a string,
// and UTF-8 validation. Never read past `end` (input buffers are not padded).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovak::optimize::scan {

inline bool is_string_special(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

namespace detail {

inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

inline std::uint64_t load8(const char* p) {
    std::uint64_t word;
    __builtin_memcpy(&word, p, 8);
    return word;
}

// The high bit of each byte of a little-endian word that is a quote, a
// backslash or below 0x20; bytes above the lowest one set may be marked
// wrongly, so only the lowest counts.
inline std::uint64_t special_bytes(std::uint64_t x) {
    const std::uint64_t quote = x ^ (kOnes * '"');
    const std::uint64_t backslash = x ^ (kOnes * '\\');
    const std::uint64_t zero_quote = (quote - kOnes) & ~quote;
    const std::uint64_t zero_backslash = (backslash - kOnes) & ~backslash;
    const std::uint64_t control = (x - kOnes * 0x20) & ~x;
    return (zero_quote | zero_backslash | control) & kHighBits;
}

}  // namespace detail

namespace detail {

// find_string_special below; with `Ascii`, `*ascii` is cleared unless every
// byte before the one returned is ASCII.
template <bool Ascii>
inline const char* find_special(const char* p, const char* end, bool* ascii) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i max_control = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, max_control), v);
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control);
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if constexpr (Ascii) {
            const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
            // High bits below the first hit, or anywhere when there is none.
            if (high & (mask ^ (mask - 1)) & ~mask) *ascii = false;
        }
        if (mask != 0) return p + __builtin_ctz(mask);
        p += 16;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            const std::uint64_t word = load8(p);
            const std::uint64_t mask = special_bytes(word);
            if constexpr (Ascii) {
                if (word & (mask ^ (mask - 1)) & ~mask & kHighBits) *ascii = false;
            }
            if (mask != 0) return p + (__builtin_ctzll(mask) >> 3);
            p += 8;
        }
    }
    for (; p != end && !is_string_special(static_cast<unsigned char>(*p)); ++p) {
        if constexpr (Ascii) {
            if (static_cast<unsigned char>(*p) >= 0x80) *ascii = false;
        }
    }
    return p;
}

}  // namespace detail

// First byte in [p, end) that is a quote, a backslash or below 0x20; `end` if none.
inline const char* find_string_special(const char* p, const char* end) {
    return detail::find_special<false>(p, end, nullptr);
}

// find_string_special that also clears `ascii` unless every byte before the
// one it returns is ASCII (such bytes are valid UTF-8 without a closer look).
inline const char* find_string_special(const char* p, const char* end, bool& ascii) {
    return detail::find_special<true>(p, end, &ascii);
}

// The closing quote of a string whose contents start at `p` when they hold no
// special byte and only ASCII (a name as written is then its own decoded and
// escaped form); `end` when they do not or when unsure: the caller then reads
// the string the long way. One vector load for the short strings that names are.
inline const char* find_plain_ascii_end(const char* p, const char* end) {
#if defined(__SSE2__)
    if (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                                      _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                                         control);
        const auto special = static_cast<unsigned>(_mm_movemask_epi8(hit));
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (special == 0) return end;
        const unsigned first = static_cast<unsigned>(__builtin_ctz(special));
        if (p[first] != '"' || (high & ((1u << first) - 1)) != 0) return end;
        return p + first;
    }
#endif
    const char* const special = find_string_special(p, end);
    if (special == end || *special != '"') return end;
    for (const char* q = p; q != special; ++q)
        if (static_cast<unsigned char>(*q) >= 0x80) return end;
    return special;
}

// Offset of the first byte of the first invalid UTF-8 sequence in [p, p + n),
// or n when all of it is valid (no overlongs, no surrogates, at most U+10FFFF).
inline std::size_t find_invalid_utf8(const char* p, std::size_t n) {
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    std::size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
        while (n - i >= 16 &&
               _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))) == 0)
            i += 16;
        if (i >= n) break;
#endif
        // Names and short strings: eight ASCII bytes at a time.
        while (n - i >= 8) {
            std::uint64_t word;
            __builtin_memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= n) break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return i;
        }
        if (n - i < len) return i;
        if (s[i + 1] < lo || s[i + 1] > hi) return i;
        for (std::size_t k = 2; k < len; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return i;
        i += len;
    }
    return n;
}

}  // namespace tovak::optimize::scan
