// TemporalStrategy::try_compress: the wrapper's exact text in both forms, and every decline.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "strategy_outcome.hpp"
#include "text_case.hpp"

namespace {

using Case = TextCase;

// A single strategy instance serves every case in this file.
const tovak::optimize::TemporalStrategy kStrategy;

// compress_outcome renders a decline as the text "decline", which is how the Declines cases are
// written.
std::string compressed(std::string_view input) { return compress_outcome(kStrategy, input); }

// Records {"t":value} in an array.
std::string records(std::initializer_list<const char*> values, const char* name = "t") {
    std::string out = "[";
    for (const char* v : values) out += std::string(out.size() > 1 ? "," : "") + "{\"" + name + "\":" + v + "}";
    return out + "]";
}

// levels = 2 around X gives [[X]], so the nesting depth is levels plus the depth of inner.
std::string nested_in_arrays(int levels, std::string_view inner) {
    return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

const std::string kDay = R"({"d":"2024-01-15"})";
// The header for one name "d" of date format. It has no closing brace, so callers append
// ",\"_a\":..." or the object root's remaining members and the final brace.
const std::string kDayHeader = R"({"_t":{"_f":{"d":"d"},"_m":"kv"})";

}  // namespace

class TemporalCompressTest : public testing::TestWithParam<Case> {};

// The comparison is of exact text, so spacing, member order and number spelling all matter.
TEST_P(TemporalCompressTest, Writes) { EXPECT_EQ(compressed(GetParam().input), GetParam().expected); }

// Worked numbers: days count from 1970-01-01, so 2024-01-01 is 19723 and 2024-01-15 is 19737.
// "2024-01-02 08:30:00" is 19724 × 86400 + 30600 = 1704184200. In the packed form, "d" lists the
// distinct values in ascending order as the first value and then differences, for example
// [19723,14] for 19723 and 19737, and each record holds an index into that list. The cases pack 1
// of 3, 2 of 5 and 2 of 6 distinct values, but keep 1 of 2 and 3 of 5 inline. In epoch_range_edges
// only the values just inside the bounds are rewritten; the bounds themselves are not. Header
// names appear decoded and in byte order, while record names keep their escapes. Names starting
// with '_' and records with container values are not rewritten.
INSTANTIATE_TEST_SUITE_P(
    Examples, TemporalCompressTest,
    testing::Values(
        Case{"inline_days", R"([{"id":1,"day":"2024-01-15"},{"id":2,"day":"2024-01-16"}])",
             R"({"_t":{"_f":{"day":"d"},"_m":"kv"},"_a":[{"id":1,"day":19737},{"id":2,"day":19738}]})"},
        Case{"packed_epochs",
             records({"1700000000", "1700000000", "1700003600", "1700003600", "1700000000"}),
             R"({"_t":{"_f":{},"_m":"kv","_p":{"k":["t"],"f":["ts"],"d":[[1700000000,3600]]}},)"
             R"("_a":[{"t":0},{"t":0},{"t":1},{"t":1},{"t":0}]})"},
        Case{"inline_epochs_stay_as_written",
             records({"1700000000", "1700000001", "1700000002", "1700000000", "1700000001"}),
             R"({"_t":{"_f":{"t":"ts"},"_m":"kv"},"_a":)" +
                 records({"1700000000", "1700000001", "1700000002", "1700000000", "1700000001"}) + "}"},
        Case{"half_distinct_stays_inline", records({R"("2024-01-15")", R"("2024-01-15")"}),
             R"({"_t":{"_f":{"t":"d"},"_m":"kv"},"_a":[{"t":19737},{"t":19737}]})"},
        Case{"object_root_packed", R"({"a":[{"d":"2024-01-15"},{"d":"2024-01-15"},{"d":"2024-01-15"}]})",
             R"({"_t":{"_f":{},"_m":"kv","_p":{"k":["d"],"f":["d"],"d":[[19737]]}},"a":[{"d":0},{"d":0},{"d":0}]})"},
        Case{"before_1970_negative", records({R"("1969-12-31")"}), R"({"_t":{"_f":{"t":"d"},"_m":"kv"},"_a":[{"t":-1}]})"},
        Case{"wrapper_example_inline", R"([{"at":"2024-01-02","n":1},{"at":"2024-01-03","n":2}])",
             R"({"_t":{"_f":{"at":"d"},"_m":"kv"},"_a":[{"at":19724,"n":1},{"at":19725,"n":2}]})"},
        Case{"wrapper_example_packed",
             records({R"("2024-01-02")", R"("2024-01-02")", R"("2024-01-03")", R"("2024-01-02")", R"("2024-01-03")"},
                     "at"),
             R"({"_t":{"_f":{},"_m":"kv","_p":{"k":["at"],"f":["d"],"d":[[19724,1]]}},)"
             R"("_a":[{"at":0},{"at":0},{"at":1},{"at":0},{"at":1}]})"},
        Case{"wrapper_example_object", R"({"id":7,"meta":{"at":"2024-01-02 08:30:00"}})",
             R"({"_t":{"_f":{"at":"dts"},"_m":"kv"},"id":7,"meta":{"at":1704184200}})"},
        Case{"iso_date_time", records({R"("2024-01-02T08:30:00")"}),
             R"({"_t":{"_f":{"t":"dti"},"_m":"kv"},"_a":[{"t":1704184200}]})"},
        Case{"epoch_range_edges",
             R"([{"s":946684801,"m":946684800001,"a":946684800,"b":946684800000,"c":4102444800,"e":4102444800000,)"
             R"("d":"2024-01-01"}])",
             R"({"_t":{"_f":{"d":"d","m":"tm","s":"ts"},"_m":"kv"},"_a":[{"s":946684801,"m":946684800001,)"
             R"("a":946684800,"b":946684800000,"c":4102444800,"e":4102444800000,"d":19723}]})"},
        Case{"whitespace_and_text_kept",
             " [ {\"a\" : \"x\\n\", \"d\" :\t\"2024-01-15\" } ]\n",
             "{\"_t\":{\"_f\":{\"d\":\"d\"},\"_m\":\"kv\"},\"_a\": [ {\"a\" : \"x\\n\", \"d\" :\t19737 } ]\n}"},
        Case{"object_root_whitespace_before_brace_dropped", "  {\"x\": [" + kDay + "] }",
             kDayHeader + ",\"x\": [{\"d\":19737}] }"},
        Case{"escaped_date_and_name_rewritten", R"([{"\u0064":"2024\u002d01-15"}])",
             R"({"_t":{"_f":{"d":"d"},"_m":"kv"},"_a":[{"\u0064":19737}]})"},
        Case{"header_names_sorted_and_escaped", R"([{"b\"":"2024-01-15","a":"2024-01-15","":"2024-01-15"}])",
             R"({"_t":{"_f":{"":"d","a":"d","b\"":"d"},"_m":"kv"},"_a":[{"b\"":19737,"a":19737,"":19737}]})"},
        Case{"underscore_names_never_rewritten", R"([{"_d":"2024-01-15","d":"2024-01-15"}])",
             R"({"_t":{"_f":{"d":"d"},"_m":"kv"},"_a":[{"_d":"2024-01-15","d":19737}]})"},
        Case{"non_leaf_dates_left_alone",
             R"([{"d":"2024-01-15","o":{"k":1}},{"d":"2024-01-16"}])",
             R"({"_t":{"_f":{"d":"d"},"_m":"kv"},"_a":[{"d":"2024-01-15","o":{"k":1}},{"d":19738}]})"},
        // The non-leaf's value enters the dictionary though nothing points at it.
        Case{"non_leaf_values_in_dictionary",
             R"([{"d":"2024-01-01","o":[]},{"d":"2024-01-15"},{"d":"2024-01-15"},{"d":"2024-01-15"},{"d":"2024-01-15"},)"
             R"({"d":"2024-01-15"}])",
             R"({"_t":{"_f":{},"_m":"kv","_p":{"k":["d"],"f":["d"],"d":[[19723,14]]}},)"
             R"("_a":[{"d":"2024-01-01","o":[]},{"d":1},{"d":1},{"d":1},{"d":1},{"d":1}]})"},
        // Records of another shape are patched but not counted.
        Case{"other_shapes_patched_not_counted",
             R"([{"d":"2024-01-15","n":1},{"d":"2024-01-15"},{"d":"2024-01-15"},{"d":"2024-01-16","n":2}])",
             R"({"_t":{"_f":{"d":"d"},"_m":"kv"},"_a":[{"d":19737,"n":1},{"d":19737},{"d":19737},{"d":19738,"n":2}]})"},
        // Strings of arrays are only skipped, as the tokenizer's skip does not decode them.
        Case{"array_strings_not_decoded", "[{\"d\":\"2024-01-15\"},\"\xff\"]",
             "{\"_t\":{\"_f\":{\"d\":\"d\"},\"_m\":\"kv\"},\"_a\":[{\"d\":19737},\"\xff\"]}"},
        Case{"nulls_left_alone", R"([{"d":null},{"d":"2024-01-15"},{"d":null}])",
             R"({"_t":{"_f":{"d":"d"},"_m":"kv"},"_a":[{"d":null},{"d":19737},{"d":null}]})"}),
    case_name<Case>);

// Names are remembered by member position while they are views of the text: a
// position that only ever held escaped names must not match a later empty name.
INSTANTIATE_TEST_SUITE_P(
    MemberNames, TemporalCompressTest,
    testing::Values(
        Case{"empty_name_where_escaped_names_stood",
             R"([{"\n":"2024-01-01","c":0},{"":"2024-01-01"},{"":"2024-01-01"}])",
             R"({"_t":{"_f":{"\n":"d"},"_m":"kv"},"_a":[{"\n":19723,"c":0},{"":"2024-01-01"},{"":"2024-01-01"}]})"},
        Case{"empty_name_twice_where_an_escaped_name_stood",
             R"([{"\n":"x","c":0},{"":"2024-01-01","":"2024-01-02"},{"":"2024-01-01","":"2024-01-02"},)"
             R"({"":"2024-01-01","":"2024-01-02"},{"":"2024-01-01","":"2024-01-02"},{"":"2024-01-01","":"2024-01-02"}])",
             R"({"_t":{"_f":{},"_m":"kv","_p":{"k":[""],"f":["d"],"d":[[19723,1]]}},"_a":[{"\n":"x","c":0},)"
             R"({"":0,"":1},{"":0,"":1},{"":0,"":1},{"":0,"":1},{"":0,"":1}]})"},
        Case{"empty_name_where_a_quote_was_escaped", R"([{"a\"b":"2024-01-05","c":""},{"":"2024-01-01"}])",
             R"({"_t":{"_f":{"a\"b":"d"},"_m":"kv"},"_a":[{"a\"b":19727,"c":""},{"":"2024-01-01"}]})"},
        Case{"one_name_spelled_two_ways", R"([{"a":"2024-01-01"},{"\u0061":"2024-01-02"},{"a":"2024-01-03"}])",
             R"({"_t":{"_f":{"a":"d"},"_m":"kv"},"_a":[{"a":19723},{"\u0061":19724},{"a":19725}]})"},
        Case{"escaped_name_then_plain_names", R"([{"\u00e9":"2024-01-01","b":1},{"\u00e9":"2024-01-02","b":2},)"
                                              R"({"é":"2024-01-03","b":3}])",
             R"({"_t":{"_f":{"é":"d"},"_m":"kv"},"_a":[{"\u00e9":19723,"b":1},{"\u00e9":19724,"b":2},)"
             R"({"é":19725,"b":3}]})"}),
    case_name<Case>);

// Declines cover texts with no array or object of records, malformed JSON, undecodable names or
// member strings, any disqualifying value anywhere, conflicting formats under one name, dates that
// do not exist, text after the value, and nesting deeper than the decoder allows.
// nested_in_arrays(200, kDay) is 200 arrays around an object, 201 levels for an array root. Inside
// an object root the same text makes 202.
INSTANTIATE_TEST_SUITE_P(
    Declines, TemporalCompressTest,
    testing::Values(
        Case{"empty", "", "decline"}, Case{"spaces", " \n\t", "decline"}, Case{"scalar", R"("2024-01-15")", "decline"},
        Case{"empty_array", "[]", "decline"}, Case{"empty_object", "{}", "decline"},
        Case{"scalars_only", R"([1,"2024-01-15",null])", "decline"},
        Case{"no_candidate", R"([{"a":1,"b":"x"}])", "decline"},
        Case{"malformed", R"([{"d":"2024-01-15"},])", "decline"},
        Case{"nan", R"([{"d":"2024-01-15","x":NaN}])", "decline"},
        Case{"bad_utf8_name", "[{\"d\":\"2024-01-15\",\"\xff\":1}]", "decline"},
        // Member names and the strings of members are decoded, as the decoder decodes names.
        Case{"lone_surrogate_name", R"([{"d":"2024-01-15","\ud800":1}])", "decline"},
        Case{"bad_utf8_member_string", "[{\"d\":\"2024-01-15\",\"s\":\"\xff\"}]", "decline"},
        Case{"bad_escape_member_string", R"([{"d":"2024-01-15","s":"\x"}])", "decline"},
        Case{"trailing_comma_object", R"([{"d":"2024-01-15",}])", "decline"},
        Case{"missing_colon", R"([{"d" "2024-01-15"}])", "decline"},
        Case{"bad_number", R"([{"d":"2024-01-15","n":01}])", "decline"},
        Case{"bad_literal", R"([{"d":"2024-01-15","n":nul}])", "decline"},
        Case{"unclosed", R"([{"d":"2024-01-15"})", "decline"},
        Case{"open_bracket_only", "[", "decline"}, Case{"open_brace_only", " {", "decline"},
        Case{"open_member", R"([{"d":"2024-01-15",)", "decline"}, Case{"after_colon", R"([{"d":)", "decline"},
        Case{"disqualified_anywhere", R"([{"d":"2024-01-15"},{"x":{"d":"n/a"}}])", "decline"},
        Case{"formats_conflict_in_counted_records", R"([{"d":"2024-01-15"},{"d":"2024-01-15 10:00:00"}])", "decline"},
        // Date-shaped strings that their count does not give back disqualify their name.
        Case{"impossible_day", R"([{"d":"2024-02-30"}])", "decline"},
        Case{"impossible_month", R"([{"d":"2023-13-01"}])", "decline"},
        Case{"placeholder_date", R"([{"d":"0000-00-00"}])", "decline"},
        Case{"hour_24", R"([{"d":"2024-01-01 24:00:00"}])", "decline"},
        Case{"leap_second", R"([{"d":"2024-01-01T23:59:60"}])", "decline"},
        Case{"impossible_among_real", R"([{"d":"2024-01-15"},{"d":"2024-02-30"}])", "decline"},
        // A patch whose format is not its name's, in records that are not counted.
        Case{"date_under_datetime_name", R"([{"d":"2024-01-15 10:00:00"},{"d":"2024-01-15","n":1}])", "decline"},
        Case{"space_and_t_date_times", R"([{"d":"2024-01-15 10:00:00"},{"d":"2024-01-15T10:00:00","n":1}])",
             "decline"},
        Case{"epoch_under_date_name", R"([{"d":"2024-01-15"},{"d":1700000000,"n":1}])", "decline"},
        Case{"date_under_epoch_name", R"([{"d":1700000000},{"d":"2024-01-15","n":1}])", "decline"},
        Case{"seconds_and_millis", R"([{"d":1700000000},{"d":1700000000000,"n":1}])", "decline"},
        Case{"one_name_twice_two_formats", R"([{"d":"2024-01-15","d":"2024-01-15 10:00:00"}])", "decline"},
        // The decoder takes only numbers and null under a rewritten name.
        Case{"true_under_candidate", R"([{"d":"2024-01-15"},{"d":true}])", "decline"},
        Case{"false_in_non_leaf", R"([{"d":"2024-01-15"},{"d":false,"o":{}}])", "decline"},
        // The decoder restores only leaves nested in the document.
        Case{"root_leaf", R"({"d":"2024-01-15","n":1})", "decline"},
        // A root whose only member is "_a" would read back as the array form.
        Case{"root_only_a", R"({"_a":[{"d":"2024-01-15"}]})", "decline"},
        Case{"root_only_escaped_a", R"({"\u005fa":[{"d":"2024-01-15"}]})", "decline"},
        // The decoder drops what follows the wrapper.
        Case{"text_after_value", "[" + kDay + "] x", "decline"},
        Case{"second_value_after", "[" + kDay + "]\n[" + kDay + "]", "decline"},
        Case{"object_root_text_after", "{\"a\":[" + kDay + "]} {}", "decline"},
        // An array root is skipped as one value by the decoder: 200 levels at most.
        Case{"array_root_201_levels", nested_in_arrays(200, kDay), "decline"},
        // An object root's members are skipped one by one: 201 levels.
        Case{"object_root_202_levels", "{\"a\":" + nested_in_arrays(200, kDay) + "}", "decline"}),
    case_name<Case>);

// An array root of 199 arrays plus the record object is 200 levels and is rewritten. An object
// root around the same text is 201 levels and is also rewritten, one under the 202 that declines.
TEST(TemporalCompressTest, DepthLimitsFollowTheDecoder) {
    // Empty containers do not count towards the depth.
    const std::string array_200 = nested_in_arrays(199, kDay);
    const std::string wrapped = compressed(array_200);
    EXPECT_EQ(wrapped, kDayHeader + ",\"_a\":" + nested_in_arrays(199, R"({"d":19737})") + "}");
    EXPECT_NE(compressed(nested_in_arrays(199, kDay + ",[]")), "decline");
    const std::string object_201 = "{\"a\":" + nested_in_arrays(199, kDay) + "}";
    EXPECT_EQ(compressed(object_201), kDayHeader + ",\"a\":" + nested_in_arrays(199, R"({"d":19737})") + "}");
}

// In the array form the trailing whitespace ends up inside the wrapper, before its closing brace.
// In the object form the root's own closing brace is reused, so the whitespace stays after it.
TEST(TemporalCompressTest, TrailingWhitespaceKept) {
    EXPECT_EQ(compressed("[" + kDay + "] \n"), kDayHeader + ",\"_a\":[{\"d\":19737}] \n}");
    EXPECT_EQ(compressed("{\"a\":[" + kDay + "]}\r\n"), kDayHeader + ",\"a\":[{\"d\":19737}]}\r\n");
}

// The header must list all 600 names in byte order, for example "n10" before "n2". The record
// keeps its own order and rewrites each value: even i is a date, 19737, and odd i is a space
// date-time, 19737 × 86400 + 1 = 1705276801.
TEST(TemporalCompressTest, ManyNamesStayDistinct) {
    // Far more names than one byte can tell apart, alternating formats.
    std::string record = "{", header = R"({"_t":{"_f":{)", rewritten = "{";
    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i) names.push_back("n" + std::to_string(i));
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 600; ++i) {
        const bool date = i % 2 == 0;
        record += std::string(i ? "," : "") + "\"" + names[i] + "\":" + (date ? "\"2024-01-15\"" : "\"2024-01-15 00:00:01\"");
        rewritten += std::string(i ? "," : "") + "\"" + names[i] + "\":" + (date ? "19737" : "1705276801");
    }
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // Parsing the digits after "n" recovers i, so the format of each sorted name follows from
        // i's parity.
        const bool date = std::stoi(sorted[i].substr(1)) % 2 == 0;
        header += std::string(i ? "," : "") + "\"" + sorted[i] + "\":" + (date ? "\"d\"" : "\"dts\"");
    }
    // The input is one record in an array, so the expected text is the header followed by "_a"
    // holding the rewritten record.
    EXPECT_EQ(compressed("[" + record + "}]"), header + R"(},"_m":"kv"},"_a":[)" + rewritten + "}]}");
}
