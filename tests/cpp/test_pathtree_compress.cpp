// PathTreeStrategy::try_compress: which arrays become blocks, the blocks' exact text, and every decline.
#include <gtest/gtest.h>

#include "text_case.hpp"

#include <string>
#include <vector>

#include "test_pathtree_fixtures.hpp"

using namespace pathtree_test;

namespace {

using Case = TextCase;

// The block of one record whose path splits into `segments` (JSON text of the
// keys), its node holding `leaf`.
std::string block_of(std::string_view separator, const std::vector<std::string>& segments, std::string_view leaf,
                     std::string_view path_member = "p") {
    std::string root = "{";
    for (const std::string& segment : segments) root += "\"" + segment + "\":{";
    root += std::string(leaf) + std::string(segments.size() + 1, '}');
    return R"({"_y":"path_tree","_s":")" + std::string(separator) + R"(","_p":")" + std::string(path_member) +
           R"(","_r":)" + root + "}";
}

std::vector<std::string> segments_of(std::string first, int repeats, std::string repeated, std::string last = "") {
    std::vector<std::string> segments{std::move(first)};
    for (int i = 0; i < repeats; ++i) segments.push_back(repeated);
    if (!last.empty()) segments.push_back(std::move(last));
    return segments;
}

// A block of one record at /a/a/a/a/a/a/a with the given leaf members.
std::string chain_block(std::string_view leaf, std::string_view path_member = "p") {
    return block_of("/", segments_of("", 7, "a"), leaf, path_member);
}

const std::string kChain = repeated_path(7);  // T = 14, n = 2, S = 1: worth a tree
const std::string kGood = R"([{"p":")" + kChain + R"(","k":1}])";
const std::string kGoodBlock = chain_block(R"("k":1)");
// Records already in tree order whose block is one byte shorter: a splice brings them back byte for byte.
const std::string& kSpliced = kExampleRecords;

}  // namespace

TEST(PathTreeCompressTest, ExampleArrayBecomesExampleBlock) {
    ASSERT_EQ(kExampleArray.size(), 157u);
    ASSERT_EQ(kExampleBlock.size(), 156u);
    EXPECT_EQ(compressed(kExampleArray), kExampleBlock);
    // Inside a document the block replaces the array's bytes only.
    EXPECT_EQ(compressed("{\"files\":" + kExampleArray + "}"), "{\"files\":" + kExampleBlock + "}");
}

class PathTreeCompressTest : public testing::TestWithParam<Case> {};

TEST_P(PathTreeCompressTest, Rewrites) { EXPECT_EQ(compressed(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Behaviour, PathTreeCompressTest,
    testing::Values(
        Case{"empty_text", "", "error: Deserialization failed: EOF while parsing a value at index 0"},
        Case{"whitespace_only", " \n ", "error: Deserialization failed: EOF while parsing a value at index 3"},
        Case{"empty_array", "[]", "decline"},
        Case{"scalars", "[1,2]", "decline"},
        Case{"empty_object", "{}", "decline"},
        Case{"number", "5", "decline"},
        Case{"null", "null", "decline"},
        Case{"relative_path", R"([{"name":"a/b/a/b/a/b/a/b"}])", "decline"},
        Case{"drive_path_member_after_id", R"([{"id":1,"p":"C:/x/x/x/x/x/x/x/x"}])",
             block_of("/", segments_of("C:", 8, "x"), R"("id":1)")},
        Case{"second_string_is_path", R"([{"n":"abc","p":")" + kChain + R"("}])", chain_block(R"("n":"abc")")},
        Case{"single_record_repeated_segments", kGood, kGoodBlock},
        Case{"missing_path_member", R"([{"p":")" + kChain + R"(","k":1},{"k":2}])", "decline"},
        Case{"path_is_number", R"([{"p":")" + kChain + R"(","k":1},{"p":5,"k":2}])", "decline"},
        Case{"element_not_object", R"([{"p":")" + kChain + R"(","k":1},5])", "decline"},
        Case{"repeated_path", R"([{"p":")" + kChain + R"(","k":1},{"p":")" + kChain + R"(","k":2}])", "decline"},
        Case{"size_rule_not_met", R"([{"p":"/a/b","k":1}])", "decline"},
        Case{"backslash_separator", R"([{"p":"\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a/","k":1}])",
             block_of(R"(\\)", segments_of("", 9, "a", "a/"), R"("k":1)")},
        Case{"equal_counts_give_slash", R"([{"p":"\\a/a\\a/a\\a/a\\a/a\\a/a\\a/a","k":1}])",
             block_of("/", segments_of(R"(\\a)", 5, R"(a\\a)", "a"), R"("k":1)")},
        Case{"objects_written_last_with_inner_whitespace", R"([ {"p" : ")" + kChain + R"(" , "m": {"k": 1} ,"s":2 } ])",
             chain_block(R"("s":2,"m":{"k": 1})")},
        Case{"spliced_into_document", R"({ "files" : )" + kSpliced + R"( , "n":1 } )",
             R"({ "files" : )" + kExampleBlock + R"( , "n":1 } )"},
        Case{"not_shorter_than_its_range", R"({"files":)" + kGood + "}", "decline"},
        Case{"top_level_line_feed_dropped", " " + kGood + "\n", kGoodBlock},
        // The decoder would drop text after a rebuilt first value.
        Case{"text_after_top_level_array", " " + kGood + " tail", "decline"},
        Case{"text_after_document", R"({"f":)" + kSpliced + "} {}", "decline"},
        Case{"whitespace_after_document", R"({"f":)" + kSpliced + "} \r\n", R"({"f":)" + kExampleBlock + "} \r\n"},
        Case{"declining_top_level_hides_nested", R"([{"p":"/x","list":)" + kSpliced + "}]", "decline"},
        Case{"array_in_record_not_tried", R"({"a":[{"p":"/x","list":)" + kSpliced + "}]}", "decline"},
        Case{"several_ranges", "[" + kSpliced + R"(,{"q":[{"p":"/b","k":1}]},)" + kSpliced + "]",
             "[" + kExampleBlock + R"(,{"q":[{"p":"/b","k":1}]},)" + kExampleBlock + "]"},
        Case{"parse_error_after_a_block", R"({"a":)" + kSpliced + R"(,"b":[{"p":"/x","k":1},]})",
             error_at("trailing comma", 5 + kSpliced.size() + 23)},
        Case{"parse_error_outside_arrays", R"({"a":)" + kSpliced + R"(,"b":tru})",
             error_at("expected ident", 5 + kSpliced.size() + 8)},
        Case{"invalid_utf8_member_name", R"([{"p":")" + kChain + "\",\"\xFF\":1}]",
             error_at("invalid unicode code point", 24)},
        Case{"lone_low_surrogate_in_path", R"([{"p":"/a/a/a/a/a/a/a\udc00","k":1}])",
             error_at("lone leading surrogate in hex escape", 21)},
        Case{"escaped_path_decoded", R"([{"p":"\/a\/a\/a\/a\/a\/a\/a","k":1}])", kGoodBlock},
        Case{"escaped_names_rewritten", R"([{"\u0070":")" + kChain + R"(","\u006b\n":1}])", chain_block(R"("k\n":1)")}),
    case_name<Case>);

// Arrays whose block would not read back to the same records are declined.
INSTANTIATE_TEST_SUITE_P(
    Declines, PathTreeCompressTest,
    testing::Values(
        Case{"only_path_member", R"([{"p":")" + kChain + R"("}])", "decline"},
        Case{"only_path_member_later", R"([{"p":")" + kChain + R"(","k":1},{"p":"/b"}])", "decline"},
        Case{"attributes_all_objects", R"([{"p":")" + kChain + R"(","m":{"k":1}}])", "decline"},
        Case{"first_written_named_e", R"([{"p":")" + kChain + R"(","m":{},"_e":1,"k":2}])", "decline"},
        Case{"segment_e", R"([{"p":"/a/_e/a/a/a/a/a/a","k":1}])", "decline"},
        Case{"empty_inner_segment", R"([{"p":"/a//a/a/a/a/a/a","k":1}])", "decline"},
        Case{"separators_only", R"([{"p":")" + kChain + R"(","k":1},{"p":"///","k":1}])", "decline"},
        Case{"empty_path", R"([{"p":")" + kChain + R"(","k":1},{"p":"","k":1}])", "decline"},
        Case{"repeated_attribute", R"([{"p":")" + kChain + R"(","k":{"a":1},"k":2}])", "decline"},
        Case{"repeated_attribute_escaped", R"([{"p":")" + kChain + R"(","k":1,"\u006b":1}])", "decline"},
        Case{"path_member_twice", R"([{"p":")" + kChain + R"(","p":"/b/b/b/b/b/b/b","k":1}])", "decline"},
        Case{"path_member_number_first", R"([{"p":")" + kChain + R"(","k":1},{"p":5,"p":"/b","k":1}])", "decline"},
        Case{"block_marker_elsewhere", R"({"x":{"_y":"path_tree"},"f":)" + kSpliced + "}", "decline"},
        Case{"block_marker_in_attribute", R"([{"p":")" + kChain + R"(","k":1,"v":[{"_y":"path_tree","z":1}]}])",
             "decline"},
        Case{"block_marker_escaped", R"({"x":{ "\u005fy" : "path\u005ftree"},"f":)" + kSpliced + "}", "decline"},
        Case{"block_marker_half_escaped", R"({"x":{"_\u0079":"path_tree"},"f":)" + kSpliced + "}", "decline"}),
    case_name<Case>);

// Look-alikes that are not markers, and "_e" where a reader takes it as an attribute, still compress.
INSTANTIATE_TEST_SUITE_P(
    Accepts, PathTreeCompressTest,
    testing::Values(
        Case{"e_not_first_written", R"([{"p":")" + kChain + R"(","k":1,"_e":2}])", chain_block(R"("k":1,"_e":2)")},
        Case{"marker_not_first_member", R"([{"p":")" + kChain + R"(","v":{"k":1,"_y":"path_tree"},"k":1}])",
             chain_block(R"("k":1,"v":{"k":1,"_y":"path_tree"})")},
        Case{"other_block_type", R"([{"p":")" + kChain + R"(","k":1,"v":{"_y":"columnar"}}])",
             chain_block(R"("k":1,"v":{"_y":"columnar"})")},
        Case{"path_member_named_e", R"([{"_e":")" + kChain + R"(","k":1}])", chain_block(R"("k":1)", "_e")},
        Case{"invalid_utf8_in_value_kept", R"([{"p":")" + kChain + "\",\"k\":\"\xFF\"}]",
             chain_block("\"k\":\"\xFF\"")}),
    case_name<Case>);

// Depth: a block puts its tree above the records' values, and the decoder reads
// the rewritten text with the tokenizer's limit of 200 levels.
TEST(PathTreeCompressDepthTest, PathSegmentsAreBoundedBeforeTheTreeIsBuilt) {
    // At the top, the block itself, its root and an "_e" leave 197 segments.
    const std::string fits = R"([{"p":")" + repeated_path(196) + R"(","k":1}])";
    const std::string too_many = R"([{"p":")" + repeated_path(197) + R"(","k":1}])";
    EXPECT_NE(compressed(fits), "decline");
    EXPECT_EQ(decompressed(compressed(fits)), fits);
    EXPECT_EQ(compressed(too_many), "decline");
    // A path of very many segments is refused without exhausting anything.
    EXPECT_EQ(compressed(R"([{"p":")" + repeated_path(100000) + R"(","k":1}])"), "decline");
}

TEST(PathTreeCompressDepthTest, AttributeValuesShareTheBudget) {
    // Eight segments: the values may nest 200 - 3 - 8 = 189 levels.
    const std::string fits = R"([{"p":")" + kChain + R"(","k":)" + nested_arrays(189) + "}]";
    const std::string too_deep = R"([{"p":")" + kChain + R"(","k":)" + nested_arrays(190) + "}]";
    EXPECT_NE(compressed(fits), "decline");
    EXPECT_EQ(decompressed(compressed(fits)), fits);
    EXPECT_EQ(compressed(too_deep), "decline");
}

TEST(PathTreeCompressDepthTest, DeepDocumentsDeclineInsteadOfRecursing) {
    const auto document = [](int depth) { return R"({"deep":)" + nested_arrays(depth) + R"(,"f":)" + kSpliced + "}"; };
    EXPECT_EQ(decompressed(compressed(document(199))), document(199));
    // 201 levels below the top could not be walked back.
    EXPECT_EQ(compressed(document(201)), "decline");
    EXPECT_EQ(compressed(std::string(100000, '[') + std::string(100000, ']')), "decline");
    std::string deep_objects = R"({"f":)" + kSpliced + R"(,"x":)";
    for (int i = 0; i < 100000; ++i) deep_objects += R"({"x":)";
    EXPECT_EQ(compressed(deep_objects), "decline");
}

// Whatever the nesting around a path array, an emitted text reads back exactly.
TEST(PathTreeCompressDepthTest, EmittedTextsAlwaysReadBack) {
    int emitted = 0;
    for (int wrap = 0; wrap <= 200; ++wrap) {
        for (const std::string& array : {kGood, R"([{"p":"/a","k":)" + nested_arrays(190 - wrap / 2) + "}]"}) {
            // An array left in place beside a kept block must stay readable too.
            const std::string input = std::string(wrap, '[') + "{\"o\":" + array + ",\"f\":" + kSpliced + "}" +
                                      std::string(wrap, ']');
            const std::string out = compressed(input);
            if (out == "decline" || out.starts_with("error: ")) continue;
            ++emitted;
            EXPECT_EQ(decompressed(out), input) << "wrap " << wrap;
        }
    }
    EXPECT_GT(emitted, 100);
}
