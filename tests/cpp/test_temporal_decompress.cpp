// TemporalStrategy::decompress on the current wrapper: recognition, header reading, modes "kv" and "obj", every error.
#include <gtest/gtest.h>

#include <string>

#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "strategy_outcome.hpp"
#include "text_case.hpp"

namespace {

using Case = TextCase;

// One const strategy instance serves every case in this file, so decompressing must not rely on
// state left behind by an earlier case.
const tovak::optimize::TemporalStrategy kStrategy;

// Returns the outcome of decompression as text: the restored document, the input itself when it is
// not recognised, or an "error: " line when decoding fails.
std::string decompressed(std::string_view input) { return decompress_outcome(kStrategy, input); }

// A "kv" header that gives field "at" the day format. The outer object is left open, so each
// caller appends its own members and the closing brace.
const std::string kAtDay = R"({"_t":{"_f":{"at":"d"},"_m":"kv"})";
// The field "at" packed with the given row, format "d".
std::string packed(std::string_view row, std::string_view format = "d") {
    // The packing names one key, one format and one row, and closes "_p" and "_t" but not the
    // outer object; callers append `,"_a":...}`. An index in a record selects the running sum of
    // the row up to that entry. For example, with row [19724,1], index 1 gives 19724+1 = 19725,
    // which is "2024-01-03".
    return R"({"_t":{"_f":{},"_m":"kv","_p":{"k":["at"],"f":[")" + std::string(format) + R"("],"d":[)" +
           std::string(row) + "]}}";
}
// An "obj" header with row names t and v, where t uses the day format. It is also left open for
// the caller's members.
const std::string kRows = R"({"_t":{"_k":["t","v"],"_f":{"t":"d"},"_m":"obj"})";

// Builds the expected text for a failure that reports no position. It mirrors the "error: " prefix
// and the display text of a deserialization error.
std::string error(std::string_view message) { return "error: Deserialization failed: " + std::string(message); }

}  // namespace

// Every case supplies an input and the exact expected output; case_name turns each case's label
// into the test name.
class TemporalDecompressTest : public testing::TestWithParam<Case> {};

// A single comparison serves all four instantiated suites; only the data differs.
TEST_P(TemporalDecompressTest, Restores) { EXPECT_EQ(decompressed(GetParam().input), GetParam().expected); }

// Each expected value equals its input byte for byte. Any unrecognised or unusable wrapper comes
// back untouched rather than as an error: a header that is not first, a mode in another letter
// case, a missing mode, only unknown format ids, an empty or later-emptied packing, a row that
// holds no exact 64-bit integers, or a malformed header.
INSTANTIATE_TEST_SUITE_P(
    Unchanged, TemporalDecompressTest,
    testing::Values(Case{"empty", "", ""}, Case{"spaces", "   ", "   "}, Case{"array", "[1,2]", "[1,2]"},
                    Case{"object", R"({"a":1})", R"({"a":1})"},
                    Case{"header_not_object", R"({"_t":5,"a":1})", R"({"_t":5,"a":1})"},
                    Case{"header_second", R"({"a":1,"_t":{"_f":{"a":"d"},"_m":"kv"}})",
                         R"({"a":1,"_t":{"_f":{"a":"d"},"_m":"kv"}})"},
                    Case{"mode_case", R"({"_t":{"_f":{"at":"d"},"_m":"KV"},"_a":[{"at":1}]})",
                         R"({"_t":{"_f":{"at":"d"},"_m":"KV"},"_a":[{"at":1}]})"},
                    Case{"no_mode", R"({"_t":{"_f":{"at":"d"}},"_a":[{"at":1}]})",
                         R"({"_t":{"_f":{"at":"d"}},"_a":[{"at":1}]})"},
                    Case{"unknown_id_only", R"({"_t":{"_f":{"at":"x"},"_m":"kv"},"_a":[{"at":1}]})",
                         R"({"_t":{"_f":{"at":"x"},"_m":"kv"},"_a":[{"at":1}]})"},
                    Case{"empty_packing", R"({"_t":{"_f":{},"_m":"kv","_p":{}},"_a":[{"at":1}]})",
                         R"({"_t":{"_f":{},"_m":"kv","_p":{}},"_a":[{"at":1}]})"},
                    Case{"later_empty_packing_removes",
                         R"({"_t":{"_p":{"k":["at"],"f":["d"],"d":[[1]]},"_m":"kv","_p":{}},"_a":[{"at":0}]})",
                         R"({"_t":{"_p":{"k":["at"],"f":["d"],"d":[[1]]},"_m":"kv","_p":{}},"_a":[{"at":0}]})"},
                    Case{"row_with_fraction", packed("[1.0]") + R"(,"_a":[{"at":0}]})",
                         packed("[1.0]") + R"(,"_a":[{"at":0}]})"},
                    Case{"row_with_string", packed(R"(["1"])") + R"(,"_a":[{"at":0}]})",
                         packed(R"(["1"])") + R"(,"_a":[{"at":0}]})"},
                    Case{"row_too_large", packed("[9223372036854775808]") + R"(,"_a":[]})",
                         packed("[9223372036854775808]") + R"(,"_a":[]})"},
                    Case{"format_entry_not_string", R"({"_t":{"_f":{"at":1},"_m":"kv"},"_a":[]})",
                         R"({"_t":{"_f":{"at":1},"_m":"kv"},"_a":[]})"},
                    Case{"row_names_not_strings", R"({"_t":{"_f":{"at":"d"},"_m":"kv","_k":[1]},"_a":[]})",
                         R"({"_t":{"_f":{"at":"d"},"_m":"kv","_k":[1]},"_a":[]})"},
                    Case{"header_malformed", R"({"_t":{"_f":{"at":"d"},"_m":"kv",},"_a":[]})",
                         R"({"_t":{"_f":{"at":"d"},"_m":"kv",},"_a":[]})"},
                    // Anything but whitespace between "_a"'s value and the brace: not this format (nor the older one).
                    Case{"text_after_a_value", kAtDay + R"(,"_a":[{"at":1}] x})", kAtDay + R"(,"_a":[{"at":1}] x})"},
                    Case{"a_value_malformed", kAtDay + R"(,"_a":[{"at":1},]})", kAtDay + R"(,"_a":[{"at":1},]})"}),
    case_name<Case>);

// Key-value restoring. A field listed in "_f" is rewritten wherever it appears as a member of an
// object below the root. With format "d", 19724 becomes "2024-01-02" and -1 becomes "1969-12-31".
// With "ts" the number is copied. A null row entry yields null but adds nothing to later sums: row
// [19724,null,1] at index 2 gives 19725. When "_a" is the last member its value becomes the whole
// document; otherwise the root object is kept without "_t".
INSTANTIATE_TEST_SUITE_P(
    KeyValue, TemporalDecompressTest,
    testing::Values(
        Case{"nulls", kAtDay + R"(,"_a":[{"at":19724,"n":null},{"at":null}]})",
             R"([{"at":"2024-01-02","n":null},{"at":null}])"},
        Case{"object_form_whitespace", kAtDay + R"(,"x": 1,"meta": {"at": 19724}})",
             R"({"x": 1,"meta":{"at":"2024-01-02"}})"},
        Case{"leading_whitespace", " \n\t" + kAtDay + R"(,"x": 1,"meta": {"at": 19724}})",
             R"({"x": 1,"meta":{"at":"2024-01-02"}})"},
        Case{"epoch_copied", R"({"_t":{"_f":{"t":"ts","m":"tm"},"_m":"kv"},"_a":[{"t":1700000000,"m":1.5e3}]})",
             R"([{"t":1700000000,"m":1.5e3}])"},
        Case{"negative_day", kAtDay + R"(,"_a":[{"at":-1}]})", R"([{"at":"1969-12-31"}])"},
        Case{"date_times", R"({"_t":{"_f":{"s":"dts","i":"dti"},"_m":"kv"},"_a":[{"s":1704184200,"i":-1}]})",
             R"([{"s":"2024-01-02 08:30:00","i":"1969-12-31T23:59:59"}])"},
        Case{"packed_index", packed("[19724,1]") + R"(,"_a":[{"at":1},{"at":0}]})",
             R"([{"at":"2024-01-03"},{"at":"2024-01-02"}])"},
        Case{"packed_null_entry", packed("[19724,null]") + R"(,"_a":[{"at":1}]})", R"([{"at":null}])"},
        Case{"row_nulls_keep_the_sum", packed("[19724,null,1]") + R"(,"_a":[{"at":2},{"at":0}]})",
             R"([{"at":"2024-01-03"},{"at":"2024-01-02"}])"},
        Case{"packed_epoch", packed("[1700000000,3600]", "ts") + R"(,"_a":[{"at":1}]})", R"([{"at":1700003600}])"},
        Case{"packed_sums_wrap", packed("[9223372036854775807,1]", "ts") + R"(,"_a":[{"at":1}]})",
             R"([{"at":-9223372036854775808}])"},
        Case{"packed_wins_over_formats",
             R"({"_t":{"_f":{"at":"ts"},"_m":"kv","_p":{"k":["at"],"f":["d"],"d":[[19724]]}},"_a":[{"at":0}]})",
             R"([{"at":"2024-01-02"}])"},
        Case{"header_members_any_order",
             R"({"_t":{"_p":{"k":["at"],"f":["d"],"d":[[19724]]},"_m":"kv","_f":{}},"_a":[{"at":0}]})",
             R"([{"at":"2024-01-02"}])"},
        Case{"repeated_packing_lists_append",
             R"({"_t":{"_m":"kv","_p":{"k":["a"],"f":["d"],"d":[[1]],"k":["b"],"f":["ts"],"d":[[5]],"x":{}}},)"
             R"("_a":[{"a":0,"b":0}]})",
             R"([{"a":"1970-01-02","b":5}])"},
        Case{"unknown_format_id_shifts",
             R"({"_t":{"_m":"kv","_p":{"k":["a","b"],"f":["zz","d"],"d":[[1],[2]]}},"_a":[{"a":0,"b":null}]})",
             R"([{"a":"1970-01-02","b":null}])"},
        Case{"formats_collected_later_wins",
             R"({"_t":{"_f":{"a":"d","b":"d"},"_m":"kv","_f":{"a":"ts","b":"x"}},"_a":[{"a":5,"b":1}]})",
             R"([{"a":5,"b":"1970-01-02"}])"},
        Case{"escaped_names_compared_decoded", R"({"_t":{"_f":{"\u0061t":"d"},"_m":"kv"},"_a":[{"\u0061t":0,"\/":1}]})",
             R"([{"at":"1970-01-01","/":1}])"},
        Case{"non_leaf_copied", kAtDay + R"(,"_a":[{"at":5,"o":{"at":6}},{"at":7,"x":[]}]})",
             R"([{"at":5,"o":{"at":"1970-01-07"}},{"at":7,"x":[]}])"},
        Case{"scalar_members_of_root_untouched", kAtDay + R"(,"at":5})", R"({"at":5})"},
        Case{"empty_document", kAtDay + "}", "{}"},
        Case{"a_not_last_is_object_form", kAtDay + R"(,"_a":[1],"b":2})", R"({"_a":[1],"b":2})"},
        // "_a" restored, then again as a member: the name remembered from the
        // end ("b") is compared with the first "at", never read past the end.
        Case{"a_not_last_restored_again", kAtDay + R"(,"_a":[{"at":1},{"at":1},{"at":1},{"b":1}],"":0})",
             R"({"_a":[{"at":"1970-01-02"},{"at":"1970-01-02"},{"at":"1970-01-02"},{"b":1}],"":0})"},
        Case{"document_members_named_t_and_a", kAtDay + R"(,"_t":{"at":0},"_a":{"at":1}})",
             R"({"_t":{"at":"1970-01-01"},"_a":{"at":"1970-01-02"}})"},
        Case{"scalar_document", kAtDay + R"(,"_a": 5 })", " 5"},
        Case{"text_after_wrapper_dropped", kAtDay + R"(,"_a":[{"at":0}]} tail)", R"([{"at":"1970-01-01"}])"},
        Case{"leaf_errors_ignored_outside_leaves", kAtDay + R"(,"_a":[{"at":"x","o":[{"at":1}]}]})",
             R"([{"at":"x","o":[{"at":"1970-01-02"}]}])"},
        Case{"deep_empty_containers", kAtDay + R"(,"_a":)" + std::string(199, '[') + "[]" + std::string(199, ']') + "}",
             std::string(199, '[') + "[]" + std::string(199, ']')},
        // A leaf written as it is read is written again once a container turns up.
        Case{"restored_then_container", kAtDay + R"(,"_a":[{"at":0,"n":1,"o":{"at":1},"at":2}]})",
             R"([{"at":0,"n":1,"o":{"at":"1970-01-02"},"at":2}])"},
        Case{"whitespace_of_every_kind_dropped", kAtDay + ",\"_a\":[\r\n\t{ \"at\" :\t0 ,\n  \"s\": \" x \" } ]}",
             R"([{"at":"1970-01-01","s":" x "}])"},
        Case{"names_written_again", kAtDay + R"(,"_a":[{"\u00e9\/\u0022\u001F":1,"\u0061t":2}]})",
             "[{\"\xC3\xA9/\\\"\\u001f\":1,\"at\":\"1970-01-03\"}]"},
        Case{"record_twenty_levels_down", kAtDay + R"(,"_a":)" + std::string(20, '[') + R"({"at":1})" +
             std::string(20, ']') + "}", std::string(20, '[') + R"({"at":"1970-01-02"})" + std::string(20, ']')}),
    case_name<Case>);

// Object mode. An array whose length equals the number of names in "_k" becomes an object with
// those names, at any depth, and "t" is decoded as a day. Arrays of any other length, existing
// objects, and documents with no "_k" are copied unchanged. Packing is not used in this mode.
INSTANTIATE_TEST_SUITE_P(
    Objects, TemporalDecompressTest,
    testing::Values(
        Case{"rows", kRows + R"(,"_a":[[19724,5],[19725,6]]})",
             R"([{"t":"2024-01-02","v":5},{"t":"2024-01-03","v":6}])"},
        Case{"not_rows", kRows + R"(,"_a":[[1,2,3],[[1,{"x":1}]],{"t":1,"o":[2,3,4]}]})",
             R"([[1,2,3],[[1,{"x":1}]],{"t":1,"o":[2,3,4]}])"},
        Case{"rows_at_any_depth", kRows + R"(,"o":{"p":[[1,2]],"q":[-1,null]}})",
             R"({"o":{"p":[{"t":"1970-01-02","v":2}],"q":{"t":"1969-12-31","v":null}}})"},
        Case{"row_nulls_and_other_fields", kRows + R"(,"_a":[null,"s"]})", R"({"t":null,"v":"s"})"},
        Case{"packing_ignored",
             R"({"_t":{"_k":["t"],"_m":"obj","_p":{"k":["t"],"f":["d"],"d":[[1]]}},"_a":[[0]]})", R"([{"t":0}])"},
        Case{"no_row_names_copies", R"({"_t":{"_f":{"t":"d"},"_m":"obj"},"_a":[[1],{"t":1}]})", R"([[1],{"t":1}])"}),
    case_name<Case>);

// Errors are reported only after the wrapper has been recognised. Values must be integers that fit
// in a signed 64-bit number, so 2^63 is too large. Packed indices are unsigned, so -1 fails as an
// invalid digit and only 2^64 is too large. An index past the row, or a key with no usable format
// or row, gives "index out of range".
INSTANTIATE_TEST_SUITE_P(
    Errors, TemporalDecompressTest,
    testing::Values(
        Case{"string_in_field", kAtDay + R"(,"_a":[{"at":"2024-01-02"}]})",
             error_at("expected float but found string", 6)},
        Case{"bool_in_field", kAtDay + R"(,"_a":[{"at": true}]})", error_at("expected float but found bool", 7)},
        Case{"bool_in_epoch_field", R"({"_t":{"_f":{"t":"ts"},"_m":"kv"},"_a":[{"t":false}]})",
             error_at("expected float but found bool", 5)},
        Case{"fraction", kAtDay + R"(,"_a":[{"at":19724.0}]})", error("invalid digit found in string")},
        Case{"exponent", kAtDay + R"(,"_a":[{"at":1e3}]})", error("invalid digit found in string")},
        Case{"too_large", kAtDay + R"(,"_a":[{"at":9223372036854775808}]})",
             error("number too large to fit in target type")},
        Case{"too_small", kAtDay + R"(,"_a":[{"at":-9223372036854775809}]})",
             error("number too small to fit in target type")},
        Case{"index_out_of_range", packed("[19724,1]") + R"(,"_a":[{"at":2}]})", error("index out of range")},
        Case{"index_empty_row", packed("[]") + R"(,"_a":[{"at":0}]})", error("index out of range")},
        Case{"index_negative", packed("[19724,1]") + R"(,"_a":[{"at":-1}]})", error("invalid digit found in string")},
        Case{"index_fraction", packed("[19724,1]") + R"(,"_a":[{"at":0.5}]})", error("invalid digit found in string")},
        Case{"index_too_large", packed("[19724,1]") + R"(,"_a":[{"at":18446744073709551616}]})",
             error("number too large to fit in target type")},
        Case{"index_string", packed("[19724,1]") + R"(,"_a":[{"at":"0"}]})",
             error_at("expected float but found string", 6)},
        Case{"packed_without_format",
             R"({"_t":{"_m":"kv","_p":{"k":["a","b"],"f":["zz","d"],"d":[[1],[2]]}},"_a":[{"b":0}]})",
             error("index out of range")},
        Case{"packed_without_row", R"({"_t":{"_m":"kv","_p":{"k":["a","b"],"f":["d","d"],"d":[[1]]}},"_a":[{"b":0}]})",
             error("index out of range")},
        // Indices count from the start of the text handed to each rewrite: just after a member's colon, or an element's first byte.
        Case{"index_from_member_colon", kAtDay + R"(,"x":  {"o": {"at":"s"}}})",
             error_at("expected float but found string", 7)},
        Case{"index_from_element", kAtDay + R"(,"_a":[1, {"at":"s"}]})", error_at("expected float but found string", 6)},
        Case{"index_from_a_colon", kAtDay + R"(,"_a": {"at":"s"}})", error_at("expected float but found string", 7)},
        Case{"grammar_at_wrapper_level", kAtDay + R"(,"x":[1,]})", error_at("trailing comma", 41)},
        Case{"wrapper_not_closed", kAtDay + R"(,"x":1)", error_at("EOF while parsing an object", 39)},
        Case{"bad_name_in_document", kAtDay + ",\"_a\":[{\"o\":1,\"\xff\":2}]}", error_at("invalid unicode code point", 8)},
        Case{"recursion_limit", kAtDay + R"(,"x":)" + std::string(201, '[') + "1" + std::string(201, ']') + "}",
             error_at("recursion limit exceeded", 239)},
        Case{"row_element_string", kRows + R"(,"_a":[["2024-01-02",5]]})", error_at("expected float but found string", 1)},
        Case{"row_element_fraction", kRows + R"(,"_a":[[1.5,5]]})", error("invalid digit found in string")}),
    case_name<Case>);

// Decoding restores exactly what compression rewrote.
class TemporalRoundTripTest : public testing::TestWithParam<Case> {};

// Compresses each input with the same strategy and then expects decompression to reproduce the
// listed text.
TEST_P(TemporalRoundTripTest, ComesBack) {
    // Expected to be the wrapped form; a declined compression comes back as the text "decline".
    const std::string wrapped = compress_outcome(kStrategy, GetParam().input);
    // A declined input would make the decompression check meaningless, so the case stops here.
    ASSERT_NE(wrapped, "decline");
    // The expected text differs from the input only where whitespace inside rewritten parts is
    // dropped, as in "object_root".
    EXPECT_EQ(decompressed(wrapped), GetParam().expected);
}

// These documents cover inline and packed encodings, an object root, booleans beside dates, and
// empty member names that follow escaped names at the same position.
INSTANTIATE_TEST_SUITE_P(
    Documents, TemporalRoundTripTest,
    testing::Values(
        Case{"inline", R"([{"id":1,"day":"2024-01-15"},{"id":2,"day":"2024-01-16"}])",
             R"([{"id":1,"day":"2024-01-15"},{"id":2,"day":"2024-01-16"}])"},
        Case{"packed_mixed",
             R"([{"a":"2024-01-15 10:00:00","b":1700000000000,"c":"0001-01-01"},)"
             R"({"a":"2024-01-15 10:00:00","b":1700000000000,"c":"0001-01-01"},)"
             R"({"a":"2024-01-15 10:00:00","b":1700000000001,"c":"9999-12-31"},)"
             R"({"a":"2024-01-15 10:00:00","b":1700000000000,"c":"0001-01-01"},)"
             R"({"a":"2024-01-15 10:00:00","b":1700000000000,"c":"0001-01-01"}])",
             R"([{"a":"2024-01-15 10:00:00","b":1700000000000,"c":"0001-01-01"},)"
             R"({"a":"2024-01-15 10:00:00","b":1700000000000,"c":"0001-01-01"},)"
             R"({"a":"2024-01-15 10:00:00","b":1700000000001,"c":"9999-12-31"},)"
             R"({"a":"2024-01-15 10:00:00","b":1700000000000,"c":"0001-01-01"},)"
             R"({"a":"2024-01-15 10:00:00","b":1700000000000,"c":"0001-01-01"}])"},
        Case{"object_root", R"({"x": 1, "meta": {"at": "2024-01-02T08:30:00"}, "l": [ {"at":"2024-01-03T00:00:00"} ]})",
             R"({"x": 1,"meta":{"at":"2024-01-02T08:30:00"},"l":[{"at":"2024-01-03T00:00:00"}]})"},
        Case{"booleans_elsewhere", R"([{"d":"2024-01-15","f":true},{"d":"2024-01-16","f":false}])",
             R"([{"d":"2024-01-15","f":true},{"d":"2024-01-16","f":false}])"},
        // Empty names where only escaped names stood before, in the same member position.
        Case{"empty_name_after_escaped_name", R"([{"\n":"2024-01-01","c":0},{"":"2024-01-01"},{"":"2024-01-01"}])",
             R"([{"\n":"2024-01-01","c":0},{"":"2024-01-01"},{"":"2024-01-01"}])"},
        Case{"empty_name_twice", R"([{"\n":"x","c":0},{"":"2024-01-01","":"2024-01-02"},{"":"2024-01-01","":"2024-01-02"}])",
             R"([{"\n":"x","c":0},{"":"2024-01-01","":"2024-01-02"},{"":"2024-01-01","":"2024-01-02"}])"},
        Case{"empty_name_after_escaped_quote", R"([{"a\"b":"2024-01-05","c":""},{"":"2024-01-01"}])",
             R"([{"a\"b":"2024-01-05","c":""},{"":"2024-01-01"}])"}),
    case_name<Case>);
