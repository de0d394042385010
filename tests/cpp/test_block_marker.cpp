// Block recognition: the first member "_y" holding the tag, both compared
// decoded, whatever the whitespace; the compact form taken at a glance agrees.
#include <gtest/gtest.h>

#include <string>

#include "compressors/optimize/shared/block_marker.hpp"
#include "exact_buffer.hpp"
#include "text_case.hpp"

namespace block_marker = tovak::optimize::block_marker;

// Each case pairs an input text with the word the reading must give, "block" or "data", and is
// named by case_name.
class BlockMarkerTest : public testing::TestWithParam<TextCase> {};

TEST_P(BlockMarkerTest, Recognises) {
    // is_block sees only the view of the case's text, so any read past the text's last byte would
    // change the outcome.
    const ExactBuffer text(GetParam().input);
    // The tag asked for is "columnar", so the table shows that case, length and position all
    // count: "Columnar", "columnarx", "column" and a tag in a later member all read as data.
    EXPECT_EQ(block_marker::is_block(text.view(), "columnar") ? "block" : "data", GetParam().expected);
}

// A compact object cut right after the tag still reads as a block, but a tag cut before its
// closing quote does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockMarkerTest,
    testing::Values(TextCase{"compact", R"({"_y":"columnar","_k":[]})", "block"},
                    TextCase{"compact_ends_after_tag", R"({"_y":"columnar")", "block"},
                    TextCase{"compact_truncated_tag", R"({"_y":"columnar)", "data"},
                    TextCase{"longer_tag", R"({"_y":"columnarx"})", "data"},
                    TextCase{"shorter_tag", R"({"_y":"column"})", "data"},
                    TextCase{"other_case", R"({"_y":"Columnar"})", "data"},
                    TextCase{"spaced", " { \"_y\" : \"columnar\" }", "block"},
                    TextCase{"escaped_name", R"({"\u005fy":"columnar"})", "block"},
                    TextCase{"escaped_tag", R"({"_y":"c\u006flumnar"})", "block"},
                    TextCase{"not_first", R"({"a":1,"_y":"columnar"})", "data"},
                    TextCase{"not_a_string", R"({"_y":["columnar"]})", "data"},
                    TextCase{"empty", "{}", "data"},
                    TextCase{"other_tag", R"({"_y":"path_tree"})", "data"}),
    case_name<TextCase>);
