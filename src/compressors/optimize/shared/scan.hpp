// Byte scanning kernels of the tokenizer: the next special byte of a string,
// and UTF-8 validation. Never read past `end` (input buffers are not padded).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovak::optimize::scan {

inline bool is_string_special(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

#if defined(__SSE2__)
// Bit i set for each of the 16 bytes at p that is a quote, a backslash or below 0x20.
inline unsigned special_mask(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
    const __m128i quote_or_backslash =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(quote_or_backslash, control)));
}
#endif

// First byte in [p, end) that is a quote, a backslash or below 0x20; `end` if none.
inline const char* find_string_special(const char* p, const char* end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        if (const unsigned mask = special_mask(p)) return p + __builtin_ctz(mask);
        p += 16;
    }
#endif
    while (p != end && !is_string_special(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// The same, also telling whether a byte before the one found is not ASCII
// (sets `non_ascii`, never clears it): a name found all ASCII needs no UTF-8 check.
inline const char* find_string_special(const char* p, const char* end, bool& non_ascii) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
        if (const unsigned mask = special_mask(p)) {
            non_ascii |= (high & ((mask ^ (mask - 1)) >> 1)) != 0;
            return p + __builtin_ctz(mask);
        }
        non_ascii |= high != 0;
        p += 16;
    }
#endif
    for (; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (is_string_special(c)) return p;
        non_ascii |= c >= 0x80;
    }
    return p;
}

// The closing quote of a string whose contents start at `p` when they hold no
// special byte and only ASCII (a name as written is then its own decoded and
// escaped form); `end` when they do not or when unsure: the caller then reads
// the string the long way. One vector load for the short strings that names are.
inline const char* find_plain_ascii_end(const char* p, const char* end) {
#if defined(__SSE2__)
    if (end - p >= 16) {
        const unsigned special = special_mask(p);
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
        if (special == 0) return end;
        const auto first = static_cast<unsigned>(__builtin_ctz(special));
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

// The closing quote of the string whose contents begin at `contents`, when they
// hold no escape or control byte and are valid UTF-8, so that they are their own
// decoded form; nullptr otherwise.
inline const char* plain_string_end(const char* contents, const char* end) {
    bool non_ascii = false;
    const char* const close = find_string_special(contents, end, non_ascii);
    if (close == end || *close != '"') return nullptr;
    const auto length = static_cast<std::size_t>(close - contents);
    return non_ascii && find_invalid_utf8(contents, length) != length ? nullptr : close;
}

}  // namespace tovak::optimize::scan
