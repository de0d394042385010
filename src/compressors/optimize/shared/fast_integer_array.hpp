// Fast skip of a compact array of integers and nulls (coverage counts, say), 64 bytes at a time:
// the bytes are classified into bit masks and the array's grammar is checked on the masks, with no
// branch per element. Anything else (whitespace, fractions, exponents, other values) is left to an
// exact skip. Never reads past `end`.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovak::optimize::fast {

namespace integer_array {

// One bit per byte of a 64-byte block, for each class the grammar tells apart.
struct Masks {
    std::uint64_t digit = 0;
    std::uint64_t zero = 0;
    std::uint64_t comma = 0;
    std::uint64_t n = 0;
    std::uint64_t u = 0;
    std::uint64_t l = 0;
    std::uint64_t minus = 0;
    std::uint64_t close = 0;
    std::uint64_t other = 0;  // any byte of no class above
};

inline Masks classify(const char* block) {
    Masks m;
#if defined(__SSE2__)
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8('0'));
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(9)), offset);
        const __m128i comma = _mm_cmpeq_epi8(v, _mm_set1_epi8(','));
        const __m128i n = _mm_cmpeq_epi8(v, _mm_set1_epi8('n'));
        const __m128i u = _mm_cmpeq_epi8(v, _mm_set1_epi8('u'));
        const __m128i l = _mm_cmpeq_epi8(v, _mm_set1_epi8('l'));
        const __m128i minus = _mm_cmpeq_epi8(v, _mm_set1_epi8('-'));
        const __m128i close = _mm_cmpeq_epi8(v, _mm_set1_epi8(']'));
        const auto bits = [i](__m128i x) {
            return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(x))) << (16 * i);
        };
        m.digit |= bits(digit);
        m.zero |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('0')));
        m.comma |= bits(comma);
        m.n |= bits(n);
        m.u |= bits(u);
        m.l |= bits(l);
        m.minus |= bits(minus);
        m.close |= bits(close);
    }
    m.other = ~(m.digit | m.comma | m.n | m.u | m.l | m.minus | m.close);
#else
    for (int i = 0; i < 64; ++i) {
        const char c = block[i];
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (static_cast<unsigned char>(c - '0') < 10) m.digit |= bit;
        else if (c == ',') m.comma |= bit;
        else if (c == 'n') m.n |= bit;
        else if (c == 'u') m.u |= bit;
        else if (c == 'l') m.l |= bit;
        else if (c == '-') m.minus |= bit;
        else if (c == ']') m.close |= bit;
        else m.other |= bit;
        if (c == '0') m.zero |= bit;
    }
#endif
    return m;
}

// `x` moved `k` bytes on, its first `k` bits taken from the end of `before` (the previous block's).
inline std::uint64_t shifted(std::uint64_t x, std::uint64_t before, int k) { return (x << k) | (before >> (64 - k)); }

// The previous block's last bytes, as far as the grammar looks back.
struct Carry {
    std::uint64_t comma = std::uint64_t{1} << 63;  // the '[' opens the first element as a comma would
    std::uint64_t minus = 0;
    std::uint64_t n = 0;
    std::uint64_t leading_zero = 0;
};

// Whether the block's bytes up to its first ']' (all of it when there is none) continue an array of
// integers and nulls as the grammar allows, the previous block's bytes in `before`, which then
// become the block's own.
inline bool block_fits(const Masks& m, Carry& before) {
    // Bytes after the closing bracket belong to what follows the array.
    const std::uint64_t upto = m.close == 0 ? ~std::uint64_t{0} : (m.close ^ (m.close - 1));
    const std::uint64_t starts = shifted(m.comma, before.comma, 1);  // first bytes of elements
    const std::uint64_t after_minus = shifted(m.minus, before.minus, 1);
    const std::uint64_t leading_zero = m.zero & (starts | after_minus);
    std::uint64_t fault = m.other;
    fault |= starts & ~(m.n | m.minus | m.digit);                            // an element begins with neither
    fault |= (m.n | m.minus) & ~starts;                                      // 'n' or '-' inside an element
    fault |= m.u ^ shifted(m.n, before.n, 1);                                // "null", all four bytes
    fault |= m.l ^ (shifted(m.n, before.n, 2) | shifted(m.n, before.n, 3));
    fault |= shifted(m.n, before.n, 4) & ~(m.comma | m.close);               // and nothing after them
    fault |= after_minus & ~m.digit;                                         // '-' then a digit
    fault |= shifted(leading_zero, before.leading_zero, 1) & m.digit;        // no digit after a leading 0
    before = {m.comma, m.minus, m.n, leading_zero};
    return (fault & upto) == 0;
}

}  // namespace integer_array

// At the '[' of an array; past its ']' when it is written with no whitespace and holds only nulls
// and integers (at most 126 digits each: no exponent, no fraction, no leading zero). Null otherwise,
// including for the empty array, for an exact skip to read: what this one passes, that one passes.
inline const char* skip_integer_array(const char* p, const char* end) {
    integer_array::Carry carry;
    for (const char* block = p + 1;; block += 64) {
        const bool whole = end - block >= 64;
        char tail[64];
        if (!whole) {
            std::memset(tail, 0, sizeof tail);  // a NUL is of no class: the array must close before it
            std::memcpy(tail, block, static_cast<std::size_t>(end - block));
        }
        const integer_array::Masks m = integer_array::classify(whole ? block : tail);
        // A digit run over a whole block is too long for this reading.
        if (m.digit == ~std::uint64_t{0} || !integer_array::block_fits(m, carry)) return nullptr;
        if (m.close != 0) return block + std::countr_zero(m.close) + 1;
        if (!whole) return nullptr;
    }
}

}  // namespace tovak::optimize::fast
