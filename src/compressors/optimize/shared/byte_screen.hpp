// What the byte screens (see TextScreen) locate 64 bytes at a time: reading raw
// bytes with no grammar, a screen only answers "surely not"; any doubt is a
// "maybe", and the strategy's own reading then decides.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovak::optimize::byte_screen {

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
