// Columnar block parsing: what a reader accepts, skips and rejects, with the exact error texts and indices.
#include <gtest/gtest.h>

#include <string>

#include "compressors/optimize/strategies/columnar/parse.hpp"
#include "test_columnar_fixtures.hpp"
#include "text_case.hpp"

using namespace columnar_test;

namespace {

using Case = TextCase;

// A block of the array form from its members after "_y".
std::string block(std::string_view members) { return R"({"_y":"columnar",)" + std::string(members) + "}"; }

// Builds the expected text of a fault met while deserializing part of the block: both decode
// prefixes, then the reader's own message and index.
std::string wrapped(std::string_view message) {
    return "error: Decompression failed: Deserialization failed: " + std::string(message);
}

}  // namespace

// Of the five key entries, the number and the object are dropped, leaving three. The path
// ["b","c"] is named by its segments joined with dots, and the empty array stays as a nested key
// whose name is empty.
TEST(ColumnarParseTest, KeysSkipWhatIsNeitherNameNorPath) {
    const ExactBuffer text(block(R"("_k":["a",["b","c"],5,{},[]],"_c":[])"));
    // Array form, as the block has no "_n" member; the parse is expected to succeed despite the
    // unusable entries.
    auto members = columnar::read_block_members(text.view(), columnar::Form::Array);
    ASSERT_TRUE(members) << members.error().display();
    ASSERT_EQ(members->keys.size(), 3u);
    EXPECT_FALSE(members->keys[0].nested());
    EXPECT_EQ(members->keys[1].name(), "b.c");
    EXPECT_TRUE(members->keys[2].nested());
    EXPECT_EQ(members->keys[2].name(), "");  // a path of no segments
}

TEST(ColumnarParseTest, RepeatedMembers) {
    // The last "_c" counts; "_n" members add up, in text order.
    const ExactBuffer text(R"({"_y":"columnar","_n":["p"],"_k":["a"],"_c":[[1]],"_n":["q"],"_c":[[2,3]]})");
    // Object form, so the "_n" row names are read as well.
    auto members = columnar::read_block_members(text.view(), columnar::Form::Object);
    ASSERT_TRUE(members);
    EXPECT_EQ(members->names, (std::vector<std::string>{"p", "q"}));
    // One range per column of the last "_c". Each pair holds begin and end byte offsets into the
    // whole text, so begin plus length end minus begin cuts out the column's array text "[2,3]".
    ASSERT_EQ(members->col_ranges.size(), 1u);
    EXPECT_EQ(text.view().substr(members->col_ranges[0].first,
                                 members->col_ranges[0].second - members->col_ranges[0].first), "[2,3]");
}

// values holds all columns end to end, and starts gives each column's first index: column 0 is
// values[0..2), column 1 is values[2..4), column 2 is values[4..4), which is empty. Markers {1},
// {5} and {0} empty only values[1]. Position 5 lies past column 1's two values and position 0 past
// column 2's none, so both leave everything as it was.
TEST(ColumnarParseTest, AbsentMarkers) {
    columnar::ColumnValues values;
    values.values = {"1", "2", "3", "4"};
    values.starts = {0, 2, 4};
    columnar::apply_absent_markers(values, {{1}, {5}, {0}});
    EXPECT_EQ(values.values, (std::vector<tovak::BytesView>{"1", "", "3", "4"}));
    // A position repeated in one list is harmless: column 0's first value is emptied once and
    // stays empty.
    columnar::apply_absent_markers(values, {{0, 0}});
    EXPECT_EQ(values.values, (std::vector<tovak::BytesView>{"", "", "3", "4"}));
}

// Parsing as the decoder meets it: the rebuilt rows, or the error.
class ColumnarParseTest : public testing::TestWithParam<Case> {};

// Decodes through the passes; the expected text is either the rebuilt rows or "error: " and the
// message, as the fixture renders them.
TEST_P(ColumnarParseTest, Reads) { EXPECT_EQ(by_passes(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Members, ColumnarParseTest,
    testing::Values(
        // Two keys, two columns; the path b, c has no parent key and is never written.
        Case{"keys_count_drops", block(R"("_k":["a",["b","c"],5,{}],"_c":[[1],[2]])"), R"([{"a":1}])"},
        Case{"key_path_of_a_number", block(R"("_k":[["b",1]],"_c":[[1]])"),
             wrapped("expected string but found int at index 28")},
        Case{"empty_path_named_by_empty_string", block(R"("_k":[[]],"_d":{"":["x"]},"_c":[[0]])"), "[{}]"},
        Case{"second_cols_counts", block(R"("_k":["a"],"_c":[[1]],"_c":[[2,3]])"), R"([{"a":2},{"a":3}])"},
        Case{"dict_after_space", block(R"("_k":["a"],"_d": {"a":["x","y"]},"_c":[[1,0,null]])"),
             R"([{"a":"y"},{"a":"x"},{"a":null}])"},
        Case{"dict_index_out_of_range", block(R"("_k":["a"],"_d":{"a":["x","y"]},"_c":[[2]])"),
             "error: Decompression failed: dict index 2 out of range (dict size: 2)"},
        Case{"dict_index_negative", block(R"("_k":["a"],"_d":{"a":["x","y"]},"_c":[[-1]])"),
             "error: Decompression failed: invalid digit found in string"},
        Case{"dict_index_fraction", block(R"("_k":["a"],"_d":{"a":["x","y"]},"_c":[[1.0]])"),
             "error: Decompression failed: invalid digit found in string"},
        Case{"dict_index_too_large", block(R"("_k":["a"],"_d":{"a":["x","y"]},"_c":[[18446744073709551616]])"),
             "error: Decompression failed: number too large to fit in target type"},
        // No number: the column's skip meets it first, counted in the block.
        Case{"dict_index_infinity", block(R"("_k":["a"],"_d":{"a":["x"]},"_c":[[Infinity]])"),
             wrapped("expected value at index 52")},
        Case{"no_dict_entry_keeps_numbers", block(R"("_k":["a"],"_c":[[1,0]])"), R"([{"a":1},{"a":0}])"},
        Case{"string_in_dict_column", block(R"("_k":["a"],"_d":{"a":["x"]},"_c":[["x",0]])"), R"([{"a":"x"},{"a":"x"}])"},
        Case{"dict_value_not_an_array", block(R"("_k":["a"],"_d":{"a":"x"},"_c":[[0]])"),
             wrapped("expected array but found string at index 38")},
        Case{"absent_second_list_beyond", block(R"("_k":["a","b"],"_a":[[1],[5]],"_c":[[1,2],[3,4]])"),
             R"([{"a":1,"b":3},{"b":4}])"},
        Case{"absent_lists_beyond_columns", block(R"("_k":["a","b"],"_a":[[0],[0],[0]],"_c":[[1,2],[3,4]])"),
             R"([{},{"a":2,"b":4}])"},
        Case{"absent_position_a_string", block(R"("_k":["a"],"_a":[["0"]],"_c":[[1]])"),
             wrapped("expected float but found string at index 1")},
        Case{"absent_list_not_an_array", block(R"("_k":["a"],"_a":[5],"_c":[[1]])"),
             wrapped("expected array but found int at index 0")},
        Case{"absent_position_negative", block(R"("_k":["a"],"_a":[[-1]],"_c":[[1]])"),
             "error: Decompression failed: invalid digit found in string"},
        Case{"second_column_not_an_array", block(R"("_k":["a","b"],"_c":[[1,2],5])"),
             wrapped("expected array but found int at index 0")},
        Case{"column_value_too_deep", block(R"("_k":["a"],"_c":[[)" + std::string(201, '[') + "1" + std::string(201, ']') + "]]"),
             wrapped("recursion limit exceeded at index 235")},
        Case{"unknown_member_skipped", block(R"("_x":{"q":[1,2]},"_k":["a"],"_c":[[1]])"), R"([{"a":1}])"},
        Case{"unknown_member_malformed", block(R"("_x":[1,],"_k":["a"],"_c":[[1]])"), wrapped("trailing comma at index 25")},
        Case{"member_fault", block(R"("_k":["a"] "_c":[[1]])"), wrapped("expected `,` or `}` at index 28")},
        Case{"type_member_not_a_string_later", block(R"("_k":["a"],"_c":[[1]],"_y":1)"),
             wrapped("expected string but found int at index 44")}),
    case_name<Case>);
