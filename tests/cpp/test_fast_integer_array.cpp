// The integer-array skip against the validating skip: it passes only arrays that one passes, to the
// same end, and it does pass the compact arrays of integers and nulls it is made for, wherever
// their elements fall across its 64-byte blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compressors/optimize/shared/fast_integer_array.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "exact_buffer.hpp"
#include "text_case.hpp"

namespace fast = tovak::optimize::fast;

namespace {

struct ArrayCase {
    const char* name;
    std::string elements;  // what follows the elements the test puts first
    bool taken;            // whether the integer-array skip reads it itself
};

// Where each skip leaves the array at the start of `text` (-1: it does not pass).
long fast_end(std::string_view text) {
    const char* const past = fast::skip_integer_array(text.data(), text.data() + text.size());
    return past == nullptr ? -1 : past - text.data();
}
long exact_end(std::string_view text) {
    const char* const past = fast::skip_value(text.data(), text.data() + text.size(), 1);
    return past == nullptr ? -1 : past - text.data();
}

// "[" and elements `length` bytes long, the comma after the last included, so that what follows
// starts at every offset of a block.
std::string opening(std::size_t length) {
    std::string text = "[";
    if (length % 2 == 1) text += "11,";
    while (text.size() < length + 1) text += "1,";
    return text;
}

}  // namespace

class FastIntegerArrayTest : public testing::TestWithParam<ArrayCase> {};

TEST_P(FastIntegerArrayTest, AgreesWithTheValidatingSkipAtEveryOffset) {
    for (std::size_t length : {0, 2, 3, 4, 5}) {
        for (std::size_t more = 0; more < 140; more += (length == 0 ? 140 : 2)) {
            const ExactBuffer text((length == 0 ? std::string("[") : opening(length + more)) + GetParam().elements + ",x");
            const long ours = fast_end(text);
            const long exact = exact_end(text);
            if (GetParam().taken) EXPECT_EQ(ours, exact) << text.view();
            else EXPECT_EQ(ours, -1) << text.view();
            EXPECT_TRUE(ours == -1 || ours == exact) << text.view();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FastIntegerArrayTest,
    testing::Values(ArrayCase{"null", "null]", true}, ArrayCase{"zero", "0]", true},
                    ArrayCase{"minus_zero", "-0]", true}, ArrayCase{"negative", "-120]", true},
                    ArrayCase{"nulls_and_numbers", "null,0,10,-10,null,null,9876543210]", true},
                    ArrayCase{"sixty_digits", std::string(60, '9') + "]", true},
                    ArrayCase{"empty_array", "]", false}, ArrayCase{"fraction", "1.5]", false},
                    ArrayCase{"exponent", "1e5]", false}, ArrayCase{"space_after_comma", "1, 2]", false},
                    ArrayCase{"space_before_close", "1 ]", false}, ArrayCase{"string", "\"1\"]", false},
                    ArrayCase{"literal_true", "true]", false}, ArrayCase{"nested_array", "[1]]", false},
                    ArrayCase{"long_digit_run", std::string(200, '7') + "]", false},
                    ArrayCase{"short_null", "nul]", false}, ArrayCase{"long_null", "nulll]", false},
                    ArrayCase{"null_then_digit", "null1]", false}, ArrayCase{"digit_then_null", "1null]", false},
                    ArrayCase{"null_split", "nu,ll]", false}, ArrayCase{"null_null", "nullnull]", false},
                    ArrayCase{"digit_inside_null", "n1ll]", false}, ArrayCase{"digits_inside_null", "nu11]", false},
                    ArrayCase{"leading_zero", "01]", false}, ArrayCase{"minus_leading_zero", "-01]", false},
                    ArrayCase{"minus_alone", "-]", false}, ArrayCase{"minus_then_null", "-null]", false},
                    ArrayCase{"digit_then_minus", "1-2]", false}, ArrayCase{"double_comma", "1,,2]", false},
                    ArrayCase{"trailing_comma", "1,]", false}, ArrayCase{"lone_u", "u]", false},
                    ArrayCase{"nul_byte", std::string("1\0", 2) + "]", false}),
    case_name<ArrayCase>);

TEST(FastIntegerArray, StopsAtTheEndOfAnArrayThatNeverCloses) {
    std::string text = opening(300) + "null,-7,0";
    for (std::size_t cut = 1; cut <= text.size(); ++cut) {
        const ExactBuffer prefix(std::string_view(text).substr(0, cut));
        EXPECT_EQ(fast_end(prefix), -1) << cut;
    }
}

// Long arrays drawn from valid and faulty elements: never passed where the validating skip stops
// elsewhere, and always passed when every element is valid.
TEST(FastIntegerArray, GeneratedArraysAgree) {
    const std::vector<std::string> valid = {"null", "0", "-0", "7", "-45", "123456", "100", "18446744073709551616"};
    const std::vector<std::string> faulty = {"", "01", "-", "nul", "1.0", " 1", "1e2", "nulll", "x", "--1"};
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        const bool clean = round % 2 == 0;
        std::string text = "[";
        const std::size_t count = 1 + rng() % 400;
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) text += ',';
            text += clean || rng() % 50 != 0 ? valid[rng() % valid.size()] : faulty[rng() % faulty.size()];
        }
        text += "]";
        text += rng() % 2 == 0 ? "" : ",{\"tail\":1}";
        const ExactBuffer buffer(text);
        const long ours = fast_end(buffer);
        if (clean) EXPECT_EQ(ours, exact_end(buffer)) << text;
        EXPECT_TRUE(ours == -1 || ours == exact_end(buffer)) << text;
    }
}
