// PathTreeStrategy::decompress: blocks found anywhere become arrays again, with the decoder's errors in their order.
#include <gtest/gtest.h>

#include <string>

#include "test_pathtree_fixtures.hpp"

using namespace pathtree_test;

namespace {

struct Case {
    const char* name;
    std::string input;
    std::string expected;  // the restored text or "error: ..."
};

std::string case_name(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// A block with separator "/", path member "p" and the given root node text.
std::string block(std::string_view root) { return R"({"_y":"path_tree","_s":"/","_p":"p","_r":)" + std::string(root) + "}"; }

}  // namespace

class PathTreeDecompressTest : public testing::TestWithParam<Case> {};

TEST_P(PathTreeDecompressTest, Restores) { EXPECT_EQ(decompressed(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Blocks, PathTreeDecompressTest,
    testing::Values(
        Case{"no_block_byte_for_byte", " {\"a\" : [1, {\"b\":null}] }\n tail", " {\"a\" : [1, {\"b\":null}] }\n tail"},
        Case{"scalar_text_untouched", "12 x", "12 x"},
        Case{"example_block", kExampleBlock, kExampleRecords},
        Case{"block_in_member", R"({"n":1, "files" : )" + kExampleBlock + R"( ,"m":[2]})",
             R"({"n":1, "files" :)" + kExampleRecords + R"(,"m":[2]})"},
        Case{"empty_root", block("{}"), "[]"},
        Case{"leaf_values_keep_whitespace_after_colon", block(R"( {"": {"a": {"k": 1, "m": 2}}})"),
             R"([{"p":"/a","k":1,"m": 2}])"},
        Case{"leaf_at_root_has_empty_path", block(R"({"a":5})"), R"([{"p":"","a":5}])"},
        Case{"long_separator", R"({"_y":"path_tree","_s":"::","_p":"p","_r":{"a":{"b":{"k":1}}}})",
             R"([{"p":"a::b","k":1}])"},
        Case{"later_member_wins", R"({"_y":"path_tree","_s":"/","_p":"q","_r":{"x":{"k":0}},"_p":"p","z":[1],"_r":{"a":{"k":1}}})",
             R"([{"p":"a","k":1}])"},
        Case{"escaped_marker_recognised", R"({"\u005fy":"path\u005ftree","_s":"/","_p":"p","_r":{"a":{"k":1}}})",
             R"([{"p":"a","k":1}])"},
        Case{"leaf_keeps_later_e_and_objects", block(R"({"x":{"size":1,"_e":{"k":1},"o":{}}})"),
             R"([{"p":"x","size":1,"_e":{"k":1},"o":{}}])"},
        Case{"own_record_then_children", block(R"({"":{"d":{"_e": {"k": 0},"a":{"k":1},"_e":{"k":2}}}})"),
             R"([{"p":"/d","k": 0},{"p":"/d/a","k":1},{"p":"/d","k":2}])"},
        Case{"empty_child_gives_no_record", block(R"({"a":{},"b":{"k":1}})"), R"([{"p":"b","k":1}])"},
        Case{"empty_segments_rejoined", block(R"({"":{"":{"k":1}},"a":{"":{"b":{"k":2}}}})"),
                  R"([{"p":"//","k":1},{"p":"a/b","k":2}])"},
        Case{"names_and_paths_reescaped", R"({"_y":"path_tree","_s":"/","_p":"p\"\u0001","_r":{"\/a\"":{"k":1}}})",
             R"([{"p\"\u0001":"/a\"","k":1}])"},
        Case{"two_blocks", "[" + block(R"({"a":{"k":1}})") + "," + block(R"({"b":{"k":2}})") + "]",
             R"([[{"p":"a","k":1}],[{"p":"b","k":2}]])"},
        Case{"replacement_not_walked", block(R"({"a":{"v":1,"w":{"_y":"path_tree"}}})"),
             R"([{"p":"a","v":1,"w":{"_y":"path_tree"}}])"}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    NotBlocks, PathTreeDecompressTest,
    testing::Values(Case{"marker_second", R"({"v":1,"_y":"path_tree"})", R"({"v":1,"_y":"path_tree"})"},
                    Case{"other_tag", R"({"_y":"columnar","_r":5})", R"({"_y":"columnar","_r":5})"},
                    Case{"tag_not_string", R"({"_y":1})", R"({"_y":1})"},
                    Case{"unreadable_name", "{\"_y\xFF\":\"path_tree\"}", "{\"_y\xFF\":\"path_tree\"}"}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Errors, PathTreeDecompressTest,
    testing::Values(
        Case{"empty_text", "", "error: Deserialization failed: EOF while parsing a value at index 0"},
        Case{"missing_sep", R"({"a":[{"_y":"path_tree","v":1}]})", "error: Invalid format: missing _sep"},
        Case{"missing_path_field", R"({"_y":"path_tree","_s":"/"})", "error: Invalid format: missing _path_field"},
        Case{"missing_tree", R"({"_y":"path_tree","_s":"/","_p":"p"})", "error: Invalid format: missing _tree"},
        // The checks come after reading every member, so a later fault wins over a missing member.
        Case{"separator_not_string", R"({"_y":"path_tree","_s":5})",
             "error: Deserialization failed: expected string but found int at index 23"},
        Case{"parse_error_in_block", R"({"_y":"path_tree","_s":"/","x":[1,]})",
             "error: Deserialization failed: trailing comma at index 34"},
        Case{"empty_leaf_node", block(R"({"_e":{},"a":{"k":1}})"), "error: Invalid format: empty leaf node"},
        Case{"child_not_object", block(R"({"a":{"k":1},"x":5})"),
             "error: Deserialization failed: expected object but found int at index 0"},
        // Indices count from the start of the failing node's own slice, just after its colon.
        Case{"child_not_object_after_space", block(R"({"d":{"a":{"k":1},"x":  [5]}})"),
             "error: Deserialization failed: expected object but found array at index 2"},
        Case{"e_not_object", block(R"({"d":{"_e": 5}})"),
             "error: Deserialization failed: expected object but found int at index 0"},
        Case{"later_e_not_object", block(R"({"d":{"a":{"k":1},"_e": 5}})"),
             "error: Deserialization failed: expected object but found int at index 1"},
        Case{"root_not_object", block("[1]"), "error: Deserialization failed: expected object but found array at index 0"},
        Case{"bad_name_in_leaf", block("{\"a\":{\"k\":1,\"\xFF\":2}}"),
             "error: Deserialization failed: invalid unicode code point at index 8"},
        Case{"second_block_fails", "[" + block(R"({"a":{"k":1}})") + R"(,{"_y":"path_tree"}])",
             "error: Invalid format: missing _sep"},
        Case{"walker_error_outside_block", "[" + block(R"({"a":{"k":1}})") + ",}",
             "error: Deserialization failed: expected value at index 57"},
        Case{"tree_too_deep", block(nested_arrays(201)),
             "error: Deserialization failed: recursion limit exceeded at index 242"}),
    case_name);
