// The byte screens against byte-by-byte readings of the same rule, with each
// telling byte placed at every offset around the 64-byte steps and in the tail.
#include <gtest/gtest.h>

#include <string>

#include "compressors/optimize/shared/byte_screen.hpp"
#include "exact_buffer.hpp"

namespace {

using namespace tovak::optimize;

bool digit(char c) { return c >= '0' && c <= '9'; }

bool date_or_long_integer_slowly(const std::string& text) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' || (text[i] == '-' && i > 0 && digit(text[i - 1]))) return true;
        run = digit(text[i]) ? run + 1 : 0;
        if (run >= 9) return true;
    }
    return false;
}

TEST(ByteScreenTest, EveryPlacementAgreesWithTheByteByByteReading) {
    // Fillers with digits and dashes that tell nothing alone; pieces that do, or nearly do.
    const std::string fillers[] = {std::string(200, 'a'), "1-a-22-b-333x" + std::string(190, '7').replace(8, 1, "x")};
    const std::string pieces[] = {"123456789", "12345678", "9-", "x-", "\\", "/", "0", "-"};
    int found = 0;
    for (const std::string& filler : fillers) {
        for (const std::string& piece : pieces) {
            for (std::size_t length : {0, 5, 63, 64, 65, 127, 128, 129, 150}) {
                for (std::size_t at = 0; at + piece.size() <= length; ++at) {
                    std::string text = filler.substr(0, length);
                    text.replace(at, piece.size(), piece);
                    const ExactBuffer buffer(text);
                    const bool expected = date_or_long_integer_slowly(text);
                    found += expected;
                    ASSERT_EQ(byte_screen::may_hold_date_or_long_integer(buffer.view()), expected) << text;
                    const bool slash = text.find_first_of("/\\") != std::string::npos;
                    ASSERT_EQ(byte_screen::holds_either(buffer.view(), '/', '\\'), slash) << text;
                }
            }
        }
    }
    EXPECT_GT(found, 1000);
}

// A run of digits that crosses a 64-byte step, and one that fills a whole step.
TEST(ByteScreenTest, DigitRunsAcrossSteps) {
    for (std::size_t start = 50; start < 70; ++start) {
        for (std::size_t run : {8, 9, 70}) {
            std::string text(200, 'a');
            text.replace(start, run, std::string(run, '5'));
            const ExactBuffer buffer(text);
            EXPECT_EQ(byte_screen::may_hold_date_or_long_integer(buffer.view()), run >= 9) << start << " " << run;
        }
    }
}

}  // namespace
