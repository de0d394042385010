// Byte classes of 64 bytes at once, one bit per byte, for the column scan: where the quotes, backslashes, commas,
// closing brackets, control bytes and digits are, and which bytes lie inside strings.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovak::optimize::columnar {

struct ByteClasses {
    static constexpr int kWidth = 64;

    std::uint64_t quote = 0;
    std::uint64_t backslash = 0;
    std::uint64_t delimiter = 0;  // "," or "]"
    std::uint64_t control = 0;    // below 0x20: never raw inside a string
    std::uint64_t digit = 0;

    // The 64 bytes from `p`; all of them must be readable.
    static ByteClasses of(const char* p) {
        ByteClasses k;
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i comma = _mm_set1_epi8(',');
        const __m128i close = _mm_set1_epi8(']');
        const __m128i max_control = _mm_set1_epi8(0x1F);
        const __m128i zero = _mm_set1_epi8('0');
        const __m128i nine = _mm_set1_epi8(9);
        for (int i = 0; i < kWidth / 16; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            const auto bits = [&](__m128i hit) {
                return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * i);
            };
            k.quote |= bits(_mm_cmpeq_epi8(v, quote));
            k.backslash |= bits(_mm_cmpeq_epi8(v, backslash));
            k.delimiter |= bits(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, close)));
            k.control |= bits(_mm_cmpeq_epi8(_mm_min_epu8(v, max_control), v));
            const __m128i offset = _mm_sub_epi8(v, zero);
            k.digit |= bits(_mm_cmpeq_epi8(_mm_min_epu8(offset, nine), offset));
        }
#else
        for (int i = 0; i < kWidth; ++i) {
            const auto c = static_cast<unsigned char>(p[i]);
            const std::uint64_t bit = std::uint64_t{1} << i;
            if (c == '"') k.quote |= bit;
            if (c == '\\') k.backslash |= bit;
            if (c == ',' || c == ']') k.delimiter |= bit;
            if (c < 0x20) k.control |= bit;
            if (c >= '0' && c <= '9') k.digit |= bit;
        }
#endif
        return k;
    }

    // The bytes from each unmatched quote up to the next, counted from a
    // first byte that lies outside any string: the inside of each string
    // with its opening quote.
    std::uint64_t in_string() const {
        std::uint64_t x = quote;
        x ^= x << 1;
        x ^= x << 2;
        x ^= x << 4;
        x ^= x << 8;
        x ^= x << 16;
        x ^= x << 32;
        return x;
    }
};

}  // namespace tovak::optimize::columnar
