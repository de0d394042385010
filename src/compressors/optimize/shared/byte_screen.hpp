// Byte screens: one pass over raw bytes, with no grammar, that tells a text
// cannot hold what a strategy looks for. Each only answers "surely not"; any
// doubt is a "maybe", and the strategy's own reading then decides. Never reads
// past the text's end.
#pragma once

#include <bit>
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

namespace detail {

inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

#if defined(__SSE2__)
// Bits per byte of the 64 bytes at p: digits and '-'; `backslash` when one is among them.
struct Masks {
    std::uint64_t digit;
    std::uint64_t dash;
    bool backslash;
};

inline Masks masks64(const char* p) {
    Masks m{0, 0, false};
    __m128i backslash = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i off = _mm_sub_epi8(v, _mm_set1_epi8('0'));
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(off, _mm_set1_epi8(9)), off);
        const auto shift = static_cast<unsigned>(16 * i);
        m.digit |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(digit))) << shift;
        m.dash |= static_cast<std::uint64_t>(
                      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')))))
                  << shift;
        backslash = _mm_or_si128(backslash, _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
    }
    m.backslash = _mm_movemask_epi8(backslash) != 0;
    return m;
}
#endif

}  // namespace detail

// Whether `text` may hold a date string (4 digits then '-') or an integer of 9
// or more digits, as written or behind an escape: false only when it holds no
// backslash, no digit right before a '-' and no run of 9 digits.
inline bool may_hold_date_or_long_integer(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    std::size_t run = 0;  // digits right before p
#if defined(__SSE2__)
    while (end - p >= 64) {
        const detail::Masks m = detail::masks64(p);
        if (m.backslash) return true;
        const std::uint64_t before = (m.digit << 1) | (run != 0 ? 1 : 0);
        if ((m.dash & before) != 0) return true;
        // Runs of 9 within the 64 bytes, then the one that crosses into them.
        const std::uint64_t two = m.digit & (m.digit << 1);
        const std::uint64_t four = two & (two << 2);
        const std::uint64_t eight = four & (four << 4);
        if ((eight & (m.digit << 8)) != 0) return true;
        if (run + static_cast<std::size_t>(std::countr_one(m.digit)) >= 9) return true;
        run = static_cast<std::size_t>(std::countl_one(m.digit));
        p += 64;
    }
#endif
    for (; p != end; ++p) {
        const char c = *p;
        if (c == '\\' || (c == '-' && run != 0)) return true;
        run = detail::is_digit(c) ? run + 1 : 0;
        if (run >= 9) return true;
    }
    return false;
}

}  // namespace tovak::optimize::byte_screen
