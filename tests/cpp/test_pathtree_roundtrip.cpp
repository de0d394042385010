// Path-tree round trips: through the strategy alone, and through the default Optimize pipeline.
#include <gtest/gtest.h>

#include "text_case.hpp"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "colliding_segments.hpp"
#include "compressors/optimize/compressor.hpp"
#include "test_pathtree_fixtures.hpp"

using namespace pathtree_test;

namespace {

using Case = TextCase;

}  // namespace

// Each case gives an input array and the records the tree gives back; these come back in tree
// order, not input order, so the expected text is usually a reordering of the input.
class PathTreeRoundTripTest : public testing::TestWithParam<Case> {};

TEST_P(PathTreeRoundTripTest, ComesBack) {
    // The runner renders a declined attempt as "decline" and a failure as text starting with
    // "error: ", so the test stops before decompressing anything that is not a block.
    const std::string block = compressed(GetParam().input);
    ASSERT_FALSE(block == "decline" || block.starts_with("error: ")) << block;
    EXPECT_EQ(decompressed(block), GetParam().expected);
}

// The cases trace the tree's order. Segments compare as bytes, so "\xC3" (above 'z', 0x7A) puts
// the é path after the z path. A trailing separator adds an empty last segment, which sorts after
// the bare path. Backslashes split Windows paths. Escaped path strings come back unescaped, while
// every other value comes back exactly as written, spacing and number spelling included.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathTreeRoundTripTest,
    testing::Values(
        Case{"example_in_tree_order", kExampleArray, kExampleRecords},
        // A prefix sorts first, so /a-b comes after everything below /a.
        Case{"prefix_order",
             R"([{"p":"/aaaaaaaaaa-b","k":1},{"p":"/aaaaaaaaaa/c","k":2},{"p":"/aaaaaaaaaa","k":3},)"
             R"({"p":"/aaaaaaaaaa/d","k":4},{"p":"/aaaaaaaaaa/e","k":5},{"p":"/aaaaaaaaaa/f","k":6}])",
             R"([{"p":"/aaaaaaaaaa","k":3},{"p":"/aaaaaaaaaa/c","k":2},{"p":"/aaaaaaaaaa/d","k":4},)"
             R"({"p":"/aaaaaaaaaa/e","k":5},{"p":"/aaaaaaaaaa/f","k":6},{"p":"/aaaaaaaaaa-b","k":1}])"},
        Case{"bytes_order_not_code_points",
             "[{\"p\":\"/\xC3\xA9/x/x/x/x/x/x\",\"k\":1},{\"p\":\"/z/x/x/x/x/x/x\",\"k\":2}]",
             "[{\"p\":\"/z/x/x/x/x/x/x\",\"k\":2},{\"p\":\"/\xC3\xA9/x/x/x/x/x/x\",\"k\":1}]"},
        Case{"windows_paths",
             R"([{"f":"C:\\w\\w\\w\\w\\a","n":1},{"f":"C:\\w\\w\\w\\w\\b","n":2},{"f":"C:\\w\\w\\w\\w","n":0}])",
             R"([{"f":"C:\\w\\w\\w\\w","n":0},{"f":"C:\\w\\w\\w\\w\\a","n":1},{"f":"C:\\w\\w\\w\\w\\b","n":2}])"},
        Case{"unc_and_trailing_separators", R"([{"p":"//srv/x/x/x/x/x/","k":[1, 2]},{"p":"//srv/x/x/x/x/x","k":null}])",
             R"([{"p":"//srv/x/x/x/x/x","k":null},{"p":"//srv/x/x/x/x/x/","k":[1, 2]}])"},
        Case{"values_verbatim", R"([{"p":"/q/q/q/q/q/q/q","n":1.50e+3,"s":"\u00e9\n","t":true,"o":{ "a" : [ ] }}])",
             R"([{"p":"/q/q/q/q/q/q/q","n":1.50e+3,"s":"\u00e9\n","t":true,"o":{ "a" : [ ] }}])"},
        Case{"escaped_path_comes_back_plain", R"([{"p":"\/a\/a\/a\/a\/a\/a\/a\/a\/a\/a\"","k":1}])",
             R"([{"p":"/a/a/a/a/a/a/a/a/a/a\"","k":1}])"}),
    case_name<Case>);

// The records sit in an object's "manifest" array, not at the root, and the default compressor
// must still list "path_tree" as the first strategy it applied.
TEST(PathTreePipelineTest, DefaultCompressorAppliesThePathTreeFirst) {
    const tovak::optimize::Compressor compressor;
    std::string json = "{\"manifest\":[";
    for (int i = 0; i < 200; ++i) {
        if (i != 0) json += ",";
        // i % 20 picks the module directory, so module_k holds the files whose index leaves
        // remainder k, and each module holds 10 of the 200 files.
        json += R"({"path":"/srv/app/releases/current/lib/module_)" + std::to_string(i % 20) + "/file_" +
                std::to_string(i) + R"(.py","size":)" + std::to_string(i * 37) + "}";
    }
    json += "]}";
    const auto output = compressor.compress(json);
    ASSERT_FALSE(output.meta.strategies.empty());
    EXPECT_EQ(output.meta.strategies.front(), "path_tree");
    // The byte form goes through every strategy the compressor chose, and the bytes are then read
    // back.
    auto bytes = compressor.compress_to_bytes(json);
    ASSERT_TRUE(bytes) << bytes.error().display();
    auto restored = compressor.decompress_from_bytes(*bytes);
    ASSERT_TRUE(restored) << restored.error().display();
    // Records come back in tree order: module_0's files, then module_1's, ...
    EXPECT_EQ(restored->size(), json.size());
    EXPECT_EQ(decompressed(compressed(json)), *restored);
}

// Segments that all collide under the former unkeyed hash: once quadratic (0.12 s
// for 4 000 records, 3.4 s for 20 000), they must build and read back like any others.
TEST(PathTreeRoundTrip, SegmentsCollidingUnderAnUnkeyedHash) {
    // The fixed seed gives the same colliding segments on every run.
    std::mt19937_64 rng(7);
    const std::vector<std::string> segments = colliding::colliding_segments(5000, rng);
    // This checks the precondition: every generated segment has the same former hash as the first.
    for (const std::string& s : segments) ASSERT_EQ(colliding::former_hash(s), colliding::former_hash(segments[0]));
    std::vector<std::string> records;
    for (std::size_t i = 0; i < segments.size(); ++i)
        records.push_back(R"({"path":"/srv/archive/by-name/)" + segments[i] + R"(","n":)" + std::to_string(i) + "}");
    std::string input = "[";
    for (const std::string& r : records) input += r + ",";
    // Overwriting the last comma closes the array, so the input has no trailing comma.
    input.back() = ']';
    const std::string block = pathtree_test::compressed(input);
    // rfind at position 0 is a prefix test, so a decline or an error fails here before the slower
    // read back.
    ASSERT_EQ(block.rfind(R"({"_y":"path_tree")", 0), 0u) << block.substr(0, 200);
    // One directory: the tree gives its records back sorted by segment.
    std::sort(records.begin(), records.end());
    // The expected array is built the same way as the input, from the sorted record strings.
    std::string expected = "[";
    for (const std::string& r : records) expected += r + ",";
    expected.back() = ']';
    EXPECT_EQ(pathtree_test::decompressed(block), expected);
}
