// Decimal integer reading: values at the edges of the types and the first offending byte's error.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "compressors/optimize/shared/int_parse.hpp"

namespace tovak::optimize::int_parse {
namespace {

template <class Int>
std::string outcome(std::string_view text) {
    const auto r = parse<Int>(text);
    return r ? std::to_string(*r) : std::string(message(r.error()));
}

TEST(IntParse, Unsigned) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"0", "0"},
        {"18446744073709551615", "18446744073709551615"},
        {"+7", "7"},
        {"007", "7"},
        {"18446744073709551616", "number too large to fit in target type"},
        {"-1", "invalid digit found in string"},
        {"1.0", "invalid digit found in string"},
        {"1e3", "invalid digit found in string"},
        {"+", "invalid digit found in string"},
        {"", "cannot parse integer from empty string"},
        // Left to right: the overflow comes before the fraction.
        {"99999999999999999999.5", "number too large to fit in target type"},
        {"1.99999999999999999999", "invalid digit found in string"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(outcome<std::uint64_t>(text), expected) << text;
}

TEST(IntParse, Signed) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"-9223372036854775808", "-9223372036854775808"},
        {"9223372036854775807", "9223372036854775807"},
        {"-0", "0"},
        {"9223372036854775808", "number too large to fit in target type"},
        {"-9223372036854775809", "number too small to fit in target type"},
        {"-", "invalid digit found in string"},
        {"--1", "invalid digit found in string"},
        {"-1e2", "invalid digit found in string"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(outcome<std::int64_t>(text), expected) << text;
}

}  // namespace
}  // namespace tovak::optimize::int_parse
