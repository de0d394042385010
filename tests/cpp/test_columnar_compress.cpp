// ColumnarStrategy::try_compress: the blocks' exact text, which arrays and objects become blocks, and every decline.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_columnar_fixtures.hpp"
#include "text_case.hpp"

using namespace columnar_test;

namespace {

using Case = TextCase;

// 121 bytes, and its 113-byte block: column b gets a dictionary, a does not.
const std::string kExampleArray =
    R"([{"a":1,"b":"x"},{"a":2,"b":"x"},{"a":3,"b":"y"},{"a":4,"b":"x"},{"a":5,"b":"x"},{"a":6,"b":"x"},)"
    R"({"a":7,"b":"y"},{"a":8}])";
const std::string kExampleBlock =
    R"({"_y":"columnar","_k":["a","b"],"_d":{"b":["x","y"]},"_a":[[],[7]],"_c":[[1,2,3,4,5,6,7,8],[0,0,1,0,0,0,1,null]]})";

// `n` rows {"id":i,"kind":"something"} with `extra` members, and one more
// with `last` when given: long enough for a block to pay.
std::string rows(int n, std::string_view extra = "", std::optional<std::string_view> last = std::nullopt) {
    std::string text = "[";
    for (int i = 0; i <= n; ++i) {
        if (i == n && !last) break;
        if (i != 0) text += ",";
        text += R"({"id":)" + std::to_string(i) + R"(,"kind":"something")" + std::string(i == n ? *last : extra) + "}";
    }
    return text + "]";
}

// rows() behind a first row of scalars only, so the scan takes the array for a candidate.
std::string candidate(int n, std::string_view extra) {
    return R"([{"id":-1,"kind":"something"},)" + rows(n, extra).substr(1);
}

}  // namespace

TEST(ColumnarCompressTest, ExampleArrayBecomesExampleBlock) {
    ASSERT_EQ(kExampleArray.size(), 121u);
    ASSERT_EQ(kExampleBlock.size(), 113u);
    EXPECT_EQ(compressed(kExampleArray), kExampleBlock);
    // Whitespace around a whole-text array goes; inside a document the block replaces the array's bytes only.
    EXPECT_EQ(compressed(" \n" + kExampleArray + " \r\n"), kExampleBlock);
    EXPECT_EQ(compressed("{ \"rows\" : " + kExampleArray + " , \"n\" : 1 }"),
              "{ \"rows\" : " + kExampleBlock + " , \"n\" : 1 }");
}

// Blocks longer than their input are not kept, but their layout is the same at any size.
class ColumnarLayoutTest : public testing::TestWithParam<Case> {};

TEST_P(ColumnarLayoutTest, WritesBlock) { EXPECT_EQ(array_layout(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Blocks, ColumnarLayoutTest,
    testing::Values(
        Case{"marker_null_and_absent", R"([{"a":{"b":1}},{"a":null},{}])",
             R"({"_y":"columnar","_k":[["a"],["a","b"]],"_a":[[2],[1,2]],"_c":[[1,null,null],[1,null,null]]})"},
        Case{"null_and_absent_differ_only_in_a", R"([{"a":null},{"b":1}])",
             R"({"_y":"columnar","_k":["a","b"],"_a":[[1],[0]],"_c":[[null,null],[null,1]]})"},
        Case{"no_absent_no_dict", R"([{"a":1},{"a":2}])", R"({"_y":"columnar","_k":["a"],"_c":[[1,2]]})"},
        Case{"values_verbatim", R"([{"n":1.50e+3,"s":"\u00e9\n","l":[ 1 , 2 ]},{"n":-0,"s":"\/","l":[]}])",
             R"({"_y":"columnar","_k":["n","s","l"],"_c":[[1.50e+3,-0],["\u00e9\n","\/"],[[ 1 , 2 ],[]]]})"},
        Case{"column_order_is_first_appearance", R"([{"b":1,"o":{"x":1}},{"a":2,"o":{"y":2},"b":3}])",
             R"({"_y":"columnar","_k":["b",["o"],["o","x"],"a",["o","y"]],"_a":[[],[],[1],[0],[0]],)"
             R"("_c":[[1,3],[1,1],[1,null],[null,2],[null,2]]})"},
        Case{"names_escaped_again", R"([{"\u0061\"\/":1},{"a\"/":2}])", R"({"_y":"columnar","_k":["a\"/"],"_c":[[1,2]]})"},
        Case{"dictionary_index_in_place_of_text", R"([{"s":"xyz"},{"s":"xyz"},{"s":null}])",
             R"({"_y":"columnar","_k":["s"],"_d":{"s":["xyz"]},"_c":[[0,0,null]]})"},
        Case{"nested_path_names_dictionary", R"([{"u":{"r":"admin"}},{"u":{"r":"admin"}},{"u":{"r":"admin"}}])",
             R"({"_y":"columnar","_k":[["u"],["u","r"]],"_d":{"u.r":["admin"]},"_c":[[1,1,1],[0,0,0]]})"},
        // Empty objects keep their own text, so they read back as objects.
        Case{"empty_objects_keep_their_text", R"([{"a":{}},{"a":{ }}])", R"({"_y":"columnar","_k":[["a"]],"_c":[[{},{ }]]})"},
        Case{"empty_object_beside_a_scalar", R"([{"a":"x"},{"a":{}}])", R"({"_y":"columnar","_k":[["a"]],"_c":[["x",{}]]})"},
        Case{"empty_object_beside_members_is_a_marker", R"([{"a":{}},{"a":{"b":1}}])",
             R"({"_y":"columnar","_k":[["a"],["a","b"]],"_a":[[],[0]],"_c":[[1,1],[null,1]]})"},
        // Null or absent first, an object later: the column turns into a path.
        Case{"null_then_object", R"([{"a":null},{"a":{"b":1}}])",
             R"({"_y":"columnar","_k":[["a"],["a","b"]],"_a":[[],[0]],"_c":[[null,1],[null,1]]})"},
        Case{"plain_name_merges_with_its_path", R"([{"a":1,"b":null},{"b":{"c":2}}])",
             R"({"_y":"columnar","_k":["a",["b"],["b","c"]],"_a":[[1],[],[0]],"_c":[[1,null],[null,1],[null,2]]})"},
        Case{"row_of_empty_objects_only", R"([{},{"a":1}])", R"({"_y":"columnar","_k":["a"],"_a":[[0]],"_c":[[null,1]]})"}),
    case_name<Case>);

TEST(ColumnarLayoutTest, ObjectForm) {
    EXPECT_EQ(object_layout(R"({"x":{"v":1},"y":{"v":2}})"), R"({"_y":"columnar","_n":["x","y"],"_k":["v"],"_c":[[1,2]]})");
    EXPECT_EQ(object_layout(R"({"\u0078":{"v":1},"x":{}})"),
              R"({"_y":"columnar","_n":["x","x"],"_k":["v"],"_a":[[1]],"_c":[[1,null]]})");
    EXPECT_EQ(object_layout(R"({"x":{"v":1}})"), "decline");
    EXPECT_EQ(object_layout(R"({"x":{},"y":{}})"), "decline");  // no column at all
    EXPECT_EQ(object_layout(R"({"x":{"v":1},"y":2})"), "decline");
    EXPECT_EQ(object_layout(R"({"x":{"v":1},"y":)"), error_at("EOF while parsing a value", 17));
}

TEST(ColumnarLayoutTest, DictionaryPaysOnlyWhenShorter) {
    // Three-byte texts "x", "x", "y": 6 + 3 = 9, equal to the total, so none.
    EXPECT_EQ(array_layout(R"([{"s":"x"},{"s":"x"},{"s":"y"}])"),
              R"({"_y":"columnar","_k":["s"],"_c":[["x","x","y"]]})");
    // One text of L bytes n times: L + n < n * L. Never for L = 1; from 3 rows for L = 2.
    EXPECT_EQ(array_layout(R"([{"s":7},{"s":7},{"s":7},{"s":7}])"), R"({"_y":"columnar","_k":["s"],"_c":[[7,7,7,7]]})");
    EXPECT_EQ(array_layout(R"([{"s":17},{"s":17}])"), R"({"_y":"columnar","_k":["s"],"_c":[[17,17]]})");
    EXPECT_EQ(array_layout(R"([{"s":17},{"s":17},{"s":17}])"),
              R"({"_y":"columnar","_k":["s"],"_d":{"s":[17]},"_c":[[0,0,0]]})");
    // Markers, nulls and absent entries never make a dictionary.
    EXPECT_EQ(array_layout(R"([{"o":{"k":1}},{"o":{"k":1}},{"o":null},{}])"),
              R"({"_y":"columnar","_k":[["o"],["o","k"]],"_a":[[3],[2,3]],"_c":[[1,1,null,null],[1,1,null,null]]})");
}

// Index digits, counted in integers: 10 distinct texts take 1 digit, 11 and 100 take 2, 101 take 3.
TEST(ColumnarLayoutTest, IndexDigitsAreCountedExactly) {
    // `distinct` strings of `width` digits (plus quotes), each twice: a dictionary
    // exactly when distinct * (width + 2) + n * digits < n * (width + 2).
    const auto has_dictionary = [](int distinct, int width) {
        std::string text = "[";
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < distinct; ++i) {
                std::string digits = std::to_string(i);
                digits.insert(0, width - digits.size(), '0');
                text += (text.size() > 1 ? "," : "") + (R"({"s":")" + digits + "\"}");
            }
        return array_layout(text + "]").find("\"_d\"") != std::string::npos;
    };
    EXPECT_TRUE(has_dictionary(10, 2));    // 40 + 20 * 1 < 80
    EXPECT_FALSE(has_dictionary(11, 2));   // 44 + 22 * 2 = 88
    EXPECT_TRUE(has_dictionary(100, 4));   // 600 + 200 * 2 < 1200
    EXPECT_FALSE(has_dictionary(101, 4));  // 606 + 202 * 3 = 1212
}

TEST(ColumnarCompressTest, ArraysInsideRowsAreCompressedOnTheirOwn) {
    const std::string inner = rows(4);
    const std::string inner_block = compressed(inner);
    ASSERT_TRUE(inner_block.starts_with(R"({"_y":"columnar")")) << inner_block;
    std::string outer = "[";
    for (int i = 0; i < 4; ++i) outer += std::string(i ? "," : "") + R"({"n":)" + std::to_string(i) + R"(,"items":)" + inner + "}";
    outer += "]";
    const std::string block = compressed(outer);
    EXPECT_NE(block.find(inner_block), std::string::npos) << block;
    EXPECT_EQ(decompressed(block), outer);
    // An inner array that gains nothing stays as it is.
    EXPECT_EQ(array_layout(R"([{"a":[{"b":1},{"b":2}]},{"a":[]}])"),
              R"({"_y":"columnar","_k":["a"],"_c":[[[{"b":1},{"b":2}],[]]]})");
}

class ColumnarCompressTest : public testing::TestWithParam<Case> {};

TEST_P(ColumnarCompressTest, Rewrites) { EXPECT_EQ(compressed(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Behaviour, ColumnarCompressTest,
    testing::Values(
        Case{"empty_text", "", error_at("EOF while parsing a value", 0)},
        Case{"whitespace_only", " \n ", error_at("EOF while parsing a value", 3)},
        Case{"number", "5", "decline"},
        Case{"string", R"("s")", "decline"},
        Case{"null", "null", "decline"},
        Case{"malformed_literal", "tru", error_at("EOF while parsing a value", 3)},
        Case{"empty_array", "[]", "decline"},
        Case{"empty_object", "{}", "decline"},
        Case{"array_of_scalars", "[1,2,3]", "decline"},
        Case{"single_row", rows(1), "decline"},
        Case{"second_element_not_an_object", R"([{"id":0,"kind":"something"},2,{"id":1,"kind":"something"}])", "decline"},
        Case{"malformed_row", R"([{"a":1},{"a":1,}])", error_at("trailing comma", 16)},
        Case{"malformed_candidate", R"({"x":[{"a":1},{"a":]})", error_at("expected value", 19)},
        Case{"invalid_name_in_row", "[{\"a\":1},{\"\xFF\":1}]", "error: Deserialization failed: invalid unicode code point at index 2"},
        Case{"rows_that_gain_nothing", R"([{"a":1},{"a":2}])", "decline"},
        Case{"object_of_one_object", R"({"x":{"v":1}})", "decline"}),
    case_name<Case>);

// Every input the compressor must leave alone because its block would read back to other data.
INSTANTIATE_TEST_SUITE_P(
    Declines, ColumnarCompressTest,
    testing::Values(
        Case{"scalar_beside_object_with_members", rows(30, R"(,"v":"text")", R"(,"v":{"w":1})"), "decline"},
        Case{"array_beside_object_with_members", rows(30, R"(,"v":{"w":1})", R"(,"v":[1])"), "decline"},
        // The scan still finds the inner array; the outer one stays.
        Case{"block_beside_object_with_members", rows(30, R"(,"v":{"w":1})", R"(,"v":)" + rows(30)),
             rows(30, R"(,"v":{"w":1})", R"(,"v":)" + compressed(rows(30)))},
        Case{"member_named_twice", rows(30, R"(,"kind":"again")"), "decline"},
        Case{"member_named_twice_in_a_nested_object", rows(30, R"(,"o":{"a":1,"a":2})"), "decline"},
        Case{"plain_name_equals_a_joined_path", rows(30, R"(,"a.b":1,"a":{"b":2})"), "decline"},
        Case{"path_segment_with_a_dot", rows(30, R"(,"x":{"a.b":1,"a":{"b":2}})"), "decline"},
        Case{"member_named_type", rows(30, R"(,"_y":1)"), "decline"},
        Case{"member_named_type_in_a_nested_object", rows(30, R"(,"o":{"_y":"x"})"), "decline"},
        Case{"path_tree_blocks_as_rows", "[" + std::string(R"({"_y":"path_tree","_s":"/","_p":"p","_r":{"a":{"k":1}}},)") +
                                             R"({"_y":"path_tree","_s":"/","_p":"p","_r":{"a":{"k":2}}},)" +
                                             R"({"_y":"path_tree","_s":"/","_p":"p","_r":{"a":{"k":3}}}])", "decline"},
        Case{"lookalike_elsewhere", R"({"rows":)" + rows(30) + R"(,"z":{"_y":"columnar"}})", "decline"},
        Case{"escaped_lookalike", R"({"rows":)" + rows(30) + R"(,"z":[{"\u005fy":"col\u0075mnar","q":1}]})", "decline"},
        Case{"lookalike_inside_a_verbatim_value", rows(30, R"(,"l":[1,{"_y":"columnar"}])"), "decline"},
        Case{"document_that_is_a_block", R"({"_y":"columnar","_k":["a"],"_c":[)" + rows(30) + "]}", "decline"},
        Case{"text_after_the_array", rows(30) + " x", "decline"},
        Case{"text_after_the_document", R"({"rows":)" + rows(30) + "} {}", "decline"},
        // "_c" alone would take columns * (2 * rows + 1) bytes: sparse keys stop early.
        Case{"one_key_per_row", [] {
                 std::string text = "[";
                 for (int i = 0; i < 300; ++i) text += (i ? "," : "") + ("{\"k" + std::to_string(i) + "\":1}");
                 return text + "]";
             }(), "decline"}),
    case_name<Case>);

namespace {

// `depth` nested arrays around `inner`.
std::string nested(int depth, std::string_view inner) {
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

}  // namespace

// The decoder walks 200 levels below the first; a block puts three levels
// ("_c", the column, the value) between itself and a row's values.
TEST(ColumnarCompressTest, DepthIsBounded) {
    const std::string inner = rows(30);
    // The candidate at level 2 holds values nesting 2 levels: they stand at 5 in the block.
    EXPECT_TRUE(compressed(nested(1, candidate(30, R"(,"l":[[1]])"))).starts_with("[{\"_y\""));
    // A candidate deep in the text, its values as deep as the decoder allows, is kept; one level more is not.
    const auto with_value = [](int value_depth) { return candidate(30, R"(,"l":)" + nested(value_depth, "1")); };
    EXPECT_NE(compressed(nested(150, with_value(48))), "decline");
    EXPECT_EQ(compressed(nested(150, with_value(49))), "decline");
    // A block's columns stand two levels below it.
    EXPECT_NE(compressed(nested(198, inner)), "decline");
    EXPECT_EQ(compressed(nested(199, inner)), "decline");
    // Past 200 levels the whole text is left alone, however good its arrays.
    EXPECT_EQ(compressed(nested(200, inner)), "decline");
    EXPECT_EQ(compressed("[" + inner + "," + nested(201, "") + "]"), "decline");
}
