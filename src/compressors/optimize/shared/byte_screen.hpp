// Byte screens: one pass over raw bytes, with no grammar, that tells a text
// cannot hold what a strategy looks for. Each only answers "surely not"; any
// doubt is a "maybe", and the strategy's own reading then decides. Never reads
// past the text's end.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovak::optimize::byte_screen {

// Whether `a` or `b` occurs in `text`.
inline bool holds_either(std::string_view text, char a, char b) {
    const char* p = text.data();
    const char* const end = p + text.size();
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    while (end - p >= 64) {
        __m128i hit = _mm_setzero_si128();
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)));
        }
        if (_mm_movemask_epi8(hit) != 0) return true;
        p += 64;
    }
#endif
    for (; p != end; ++p)
        if (*p == a || *p == b) return true;
    return false;
}

#if defined(__SSE2__)
// Bits per byte of the 64 bytes at p: digits, '-' and '\\'.
struct Masks {
    std::uint64_t digit;
    std::uint64_t dash;
    std::uint64_t backslash;
};

inline Masks masks64(const char* p) {
    Masks m{0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i off = _mm_sub_epi8(v, _mm_set1_epi8('0'));
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(off, _mm_set1_epi8(9)), off);
        const auto bits = [](__m128i mask) { return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(mask))); };
        const auto shift = static_cast<unsigned>(16 * i);
        m.digit |= bits(digit) << shift;
        m.dash |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('-'))) << shift;
        m.backslash |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))) << shift;
    }
    return m;
}
#endif

}  // namespace tovak::optimize::byte_screen
