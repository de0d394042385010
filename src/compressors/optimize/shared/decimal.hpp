// Decimal text of 64-bit integers into a caller's buffer: exact for every value, no allocation; and its length.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovak::optimize::decimal {

// Room for any 64-bit value with its sign.
inline constexpr std::size_t kMaxText = 20;

// `value` zero-padded to at least `min_width` digits (at most kMaxText) at `p`; returns the end.
inline char* write_unsigned(char* p, std::uint64_t value, std::size_t min_width = 1) {
    char digits[kMaxText];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (; min_width > n; --min_width) *p++ = '0';
    while (n != 0) *p++ = digits[--n];
    return p;
}

// With "-" in front of a negative value; the magnitude is taken unsigned, so the minimum is exact.
inline char* write_signed(char* p, std::int64_t value) {
    auto magnitude = static_cast<std::uint64_t>(value);
    if (value < 0) {
        *p++ = '-';
        magnitude = 0 - magnitude;
    }
    return write_unsigned(p, magnitude);
}

// How many digits `value` takes.
inline std::size_t digits(std::uint64_t value) {
    std::size_t n = 1;
    for (; value >= 10; value /= 10) ++n;
    return n;
}

// How many digits all the numbers below `n` take together.
inline std::uint64_t digits_below(std::uint64_t n) {
    std::uint64_t total = 0;
    std::uint64_t low = 0;
    for (std::uint64_t width = 1, high = 10;; ++width, high *= 10) {
        if (n <= high || high > UINT64_MAX / 10) return total + (n - low) * width;
        total += (high - low) * width;
        low = high;
    }
}

}  // namespace tovak::optimize::decimal
