// Decimal integers that a decoder requires: read left to right, the first
// offending byte deciding the error, with the texts every decoder reports.
#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <string_view>
#include <type_traits>

namespace tovak::optimize::int_parse {

enum class IntError : std::uint8_t { Empty, InvalidDigit, TooLarge, TooSmall };

constexpr std::string_view message(IntError error) {
    switch (error) {
    case IntError::Empty: return "cannot parse integer from empty string";
    case IntError::InvalidDigit: return "invalid digit found in string";
    case IntError::TooLarge: return "number too large to fit in target type";
    case IntError::TooSmall: return "number too small to fit in target type";
    }
    return {};
}

// An optional sign ("+", and "-" for signed types only), then decimal digits
// and nothing else: a fraction or an exponent is an invalid digit.
template <class Int>
constexpr std::expected<Int, IntError> parse(std::string_view text) {
    static_assert(std::is_integral_v<Int>);
    if (text.empty()) return std::unexpected(IntError::Empty);
    bool negative = false;
    if (text[0] == '+' || (std::is_signed_v<Int> && text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
        if (text.empty()) return std::unexpected(IntError::InvalidDigit);
    }
    Int value = 0;
    for (const char c : text) {
        const auto digit = static_cast<unsigned char>(c - '0');
        if (digit > 9) return std::unexpected(IntError::InvalidDigit);
        // Negative values are built downwards, so the type's minimum is reachable.
        if (negative) {
            if (__builtin_mul_overflow(value, Int{10}, &value) || __builtin_sub_overflow(value, Int(digit), &value))
                return std::unexpected(IntError::TooSmall);
        } else if (__builtin_mul_overflow(value, Int{10}, &value) || __builtin_add_overflow(value, Int(digit), &value)) {
            return std::unexpected(IntError::TooLarge);
        }
    }
    return value;
}

constexpr auto parse_u64(std::string_view text) { return parse<std::uint64_t>(text); }
constexpr auto parse_i64(std::string_view text) { return parse<std::int64_t>(text); }

}  // namespace tovak::optimize::int_parse
