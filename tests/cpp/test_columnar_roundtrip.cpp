// Columnar round trips: through the strategy alone (the block written, then read back as the same JSON),
// and through the default Optimize pipeline.
#include <gtest/gtest.h>

#include <string>

#include "../fuzz/json_canon.hpp"
#include "compressors/optimize/compressor.hpp"
#include "test_columnar_fixtures.hpp"
#include "text_case.hpp"

using namespace columnar_test;

namespace {

// One named input per case; the name becomes the test's suffix.
struct RoundTrip {
    const char* name;
    std::string input;
};

// gtest only accepts parameter names of letters, digits and underscores, each unique in the suite.
std::string round_trip_name(const testing::TestParamInfo<RoundTrip>& info) { return info.param.name; }

// `n` rows from `row(i)`, as one array.
template <class Row>
std::string array_of(int n, Row row) {
    std::string text = "[";
    // A comma goes before every row but the first; n of zero gives "[]".
    for (int i = 0; i < n; ++i) {
        if (i != 0) text += ",";
        text += row(i);
    }
    return text + "]";
}

}  // namespace

class ColumnarRoundTripTest : public testing::TestWithParam<RoundTrip> {};

// Every case must be taken by the strategy and made strictly shorter. Its block must then decode
// to the same JSON, and the one walk must give exactly the text the passes give.
TEST_P(ColumnarRoundTripTest, ComesBackAsTheSameJson) {
    const std::string& input = GetParam().input;
    const std::string block = compressed(input);
    ASSERT_FALSE(block == "decline" || block.starts_with("error: ")) << block;
    ASSERT_LT(block.size(), input.size());
    const std::string restored = decompressed(block);
    // Compared in canonical form, since the restored text may space or spell values otherwise,
    // such as 1.50e+3.
    EXPECT_EQ(fuzz::JsonCanon::of(restored), fuzz::JsonCanon::of(input)) << restored;
    EXPECT_EQ(in_one_walk(block), restored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnarRoundTripTest,
    testing::Values(
        RoundTrip{"optional_members_and_nulls", array_of(20, [](int i) {
                      // Row 0 is {"id":0,"v":1.50e+3}. "note" is missing whenever i is a multiple
                      // of 3, and "v" is null except on multiples of 4.
                      return R"({"id":)" + std::to_string(i) + (i % 3 ? R"(,"note":"n")" : "") +
                             (i % 4 ? R"(,"v":null)" : R"(,"v":1.50e+3)") + "}";
                  })},
        RoundTrip{"nested_objects_several_levels", array_of(20, [](int i) {
                      // Three levels of nesting, an inner empty object, and an empty object
                      // written with a space inside.
                      return R"({"id":)" + std::to_string(i) + R"(,"user":{"name":"x","geo":{"lat":)" +
                             std::to_string(i) + R"(,"tags":{}}},"empty":{ }})";
                  })},
        RoundTrip{"empty_objects_everywhere", array_of(20, [](int) { return std::string(R"({"a":{},"b":{"c":{}}})"); })},
        RoundTrip{"null_then_object_then_absent", array_of(30, [](int i) {
                      // owner cycles through null, an object, and not present at all, across 30
                      // rows.
                      return i % 3 == 0   ? R"({"kind":1,"owner":null})"
                             : i % 3 == 1 ? R"({"kind":2,"owner":{"name":"someone"}})"
                                          : R"({"kind":3})";
                  })},
        RoundTrip{"dots_in_names_of_one_kind", array_of(20, [](int i) {
                      // Member names holding dots, the character that joins a nested key's
                      // segments in the parse tests' b.c.
                      return R"({"a.b":)" + std::to_string(i) + R"(,"c":{"d.e":"v"}})";
                  })},
        RoundTrip{"names_needing_escapes", array_of(20, [](int i) {
                      return R"({"q\"uote":)" + std::to_string(i) + R"(,"\u00e9t\u00e9":"\n","\/":[1, 2]})";
                  })},
        // Rows are matched to columns by member position first: names that take
        // turns at one position, empty, escaped or spelled two ways.
        RoundTrip{"names_taking_turns_at_one_position", array_of(30, [](int i) {
                      const std::string n = std::to_string(i);
                      switch (i % 4) {
                      case 0: return R"({"\n":)" + n + R"(,"c":"same text"})";
                      case 1: return R"({"":)" + n + R"(,"\u0063":"same text"})";
                      case 2: return R"({"c":"same text","":)" + n + "}";
                      default: return R"({"\u00e9":)" + n + R"(,"\n":null,"c":"same text"})";
                      }
                  })},
        RoundTrip{"arrays_of_objects_inside_rows", array_of(12, [](int i) {
                      // Each row carries an array of three objects of the same shape, so records
                      // sit inside records.
                      return R"({"order":)" + std::to_string(i) +
                             R"(,"items":[{"sku":"a","qty":1},{"sku":"b","qty":2},{"sku":"c","qty":3}]})";
                  })},
        RoundTrip{"dictionary_of_long_texts", array_of(30, [](int i) {
                      // Only two long status texts alternate over 30 rows.
                      return R"({"status":")" + std::string(i % 2 ? "delivered to the customer" : "waiting in the depot") +
                             R"("})";
                  })},
        RoundTrip{"object_of_objects", [] {
                      // A top-level object of 20 members named user_0 to user_19, each an object
                      // of the same two members.
                      std::string text = "{";
                      for (int i = 0; i < 20; ++i)
                          text += (i ? "," : "") + ("\"user_" + std::to_string(i) + R"(":{"name":"n","age":)" +
                                                    std::to_string(i) + "}");
                      return text + "}";
                  }()},
        RoundTrip{"inside_a_document", R"({"meta":{"v":1},"rows":)" + array_of(20, [](int i) {
                      // The array is one member of a larger document, between siblings that must
                      // survive unchanged.
                      return R"({"id":)" + std::to_string(i) + R"(,"kind":"something"})";
                  }) + R"(,"tail":[1,2]})"}),
    round_trip_name);

// Arrays of records nested in each other's rows: blocks within blocks, as deep
// as the decoder rebuilds them; deeper ones stay as they are.
TEST(ColumnarRoundTripTest, NestedGenerations) {
    // Each generation nests the previous text one level deeper, so 70 goes well past 40. The test
    // checks only that every depth round-trips, whatever part stays unrewritten.
    for (const int generations : {3, 40, 70}) {
        std::string text = "1";
        // The previous text becomes the first row's child, and two more rows with child 0 give
        // each array three records.
        for (int i = 0; i < generations; ++i)
            text = R"([{"kind":"some text","child":)" + text + R"(},{"kind":"some text","child":0},)" +
                   R"({"kind":"some text","child":0}])";
        const std::string block = compressed(text);
        ASSERT_FALSE(block == "decline" || block.starts_with("error: ")) << generations;
        const std::string restored = decompressed(block);
        EXPECT_EQ(fuzz::JsonCanon::of(restored), fuzz::JsonCanon::of(text)) << generations;
        EXPECT_EQ(in_one_walk(block), restored) << generations;
    }
}

// Two arrays of 200 records each: files with long shared path prefixes, and users with a repeated
// role.
TEST(ColumnarPipelineTest, DefaultCompressorAppliesColumnarLast) {
    const tovak::optimize::Compressor compressor;
    std::string files = "[";
    for (int i = 0; i < 200; ++i)
        files += (i ? "," : "") + (R"({"path":"/srv/app/releases/current/lib/module_)" + std::to_string(i % 20) +
                                   "/file_" + std::to_string(i) + R"(.py","size":)" + std::to_string(i * 37) + "}");
    files += "]";
    const std::string users = array_of(200, [](int i) {
        return R"({"id":)" + std::to_string(i) + R"(,"role":")" + (i % 2 ? "admin" : "viewer") + R"(","active":true})";
    });
    const std::string json = R"({"files":)" + files + R"(,"users":)" + users + "}";
    const auto output = compressor.compress(json);
    // Exactly two strategies are reported, with path_tree before columnar.
    EXPECT_EQ(output.meta.strategies, (std::vector<std::string>{"path_tree", "columnar"}));
    const auto restored = compressor.decompress(output);
    ASSERT_TRUE(restored) << restored.error().display();
    // The full pipeline must restore the same JSON, compared in canonical form.
    EXPECT_EQ(fuzz::JsonCanon::of(*restored), fuzz::JsonCanon::of(json));
}
