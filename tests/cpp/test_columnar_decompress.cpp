// ColumnarStrategy::decompress: rows rebuilt in key order, blocks anywhere, nested blocks, every check and bound;
// the one-walk reading held against the reading by passes, and both against the definition.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "columnar_reference.hpp"
#include "name_shapes.hpp"
#include "test_columnar_fixtures.hpp"
#include "text_case.hpp"

using namespace columnar_test;

namespace {

using Case = TextCase;

// Prefixes the type member, so every block built here has "_y" first, in the writer's order;
// `members` must be non-empty or the text ends in a trailing comma.
std::string block(std::string_view members) { return R"({"_y":"columnar",)" + std::string(members) + "}"; }

// Two rows traced: row 0 has id 1, meta present, meta.tag index 1 into ["x","y"] giving "y", and
// note absent by "_a"; row 1 has id 2, meta present but meta.tag absent, so meta is {}, and note
// "hi".
const std::string kArrayExample =
    R"({"_y":"columnar","_k":["id",["meta"],["meta","tag"],"note"],"_d":{"meta.tag":["x","y"]},)"
    R"("_a":[[],[],[1],[0]],"_c":[[1,2],[1,1],[1,null],[null,"hi"]]})";

}  // namespace

TEST(ColumnarDecompressTest, WorkedExamples) {
    EXPECT_EQ(decompressed(kArrayExample), R"([{"id":1,"meta":{"tag":"y"}},{"id":2,"meta":{},"note":"hi"}])");
    // With "_n" the result is an object whose member names come from "_n", one rebuilt row per
    // name.
    EXPECT_EQ(decompressed(R"({"_y":"columnar","_n":["a","b"],"_k":["x"],"_c":[[1,2]]})"), R"({"a":{"x":1},"b":{"x":2}})");
}

TEST(ColumnarDecompressTest, NestedBlocksAreRebuiltPassAfterPass) {
    const std::string inner = block(R"("_k":["v"],"_c":[[1,2]])");
    // The inner block is the whole value of "l" in both rows, so the outer rebuild leaves it as
    // text for a later pass.
    const std::string outer = block(R"("_k":["n","l"],"_c":[[1,2],[)" + inner + "," + inner + "]]");
    // One block read by the letter leaves the blocks among its values for the next pass.
    const ExactBuffer text(outer);
    // A single exact rebuild expands only the outer block; the inner blocks stay verbatim, which
    // is why the passes and the one walk must both reach the fully expanded rows.
    EXPECT_EQ(columnar::rebuild_block_exact(text.view()).value(), R"([{"n":1,"l":)" + inner + R"(},{"n":2,"l":)" + inner + "}]");
    const std::string rows = R"([{"n":1,"l":[{"v":1},{"v":2}]},{"n":2,"l":[{"v":1},{"v":2}]}])";
    EXPECT_EQ(by_passes(outer), rows);
    EXPECT_EQ(in_one_walk(outer), rows);
    EXPECT_EQ(decompressed(outer), rows);
}

class ColumnarDecompressTest : public testing::TestWithParam<Case> {};

// Both readings agree wherever the one walk does not give up; decompress gives the passes' result.
TEST_P(ColumnarDecompressTest, Restores) {
    // The one walk may answer "gave up", in which case only the passes' result is checked against
    // the expected text.
    EXPECT_EQ(decompressed(GetParam().input), GetParam().expected);
    const std::string one_walk = in_one_walk(GetParam().input);
    if (one_walk != "gave up") EXPECT_EQ(one_walk, GetParam().expected);
}

// A root block drops its surrounding whitespace and any trailing text, while a text with no block,
// or a non-block scalar, comes back byte for byte, tail included; the type value must match
// "columnar" exactly and come first, though escapes in it are decoded.
INSTANTIATE_TEST_SUITE_P(
    Placement, ColumnarDecompressTest,
    testing::Values(
        Case{"root_with_space_and_tail", " \n" + kArrayExample + " tail",
             R"([{"id":1,"meta":{"tag":"y"}},{"id":2,"meta":{},"note":"hi"}])"},
        Case{"deep_in_a_document", R"({ "a" : [ 1 , { "b" : )" + block(R"("_k":["v"],"_c":[[1, 2]])") + R"( } ] , "c" : [ 3 ] } x)",
             R"({ "a" :[1,{ "b" :[{"v":1},{"v":2}]}], "c" :[ 3 ]})"},
        Case{"no_block_is_a_copy", R"( {"a": [1, {"_y":"Columnar"}]} tail)", R"( {"a": [1, {"_y":"Columnar"}]} tail)"},
        Case{"type_member_not_first", R"({"x":1,"_y":"columnar"})", R"({"x":1,"_y":"columnar"})"},
        Case{"escaped_marker_is_a_block", R"({"\u005fy":"col\u0075mnar","_k":["a"],"_c":[[1]]})", R"([{"a":1}])"},
        Case{"scalar_text", "12 garbage", "12 garbage"}),
    case_name<Case>);

// The row count is the length of the first column, or of "_n" in the object form: longer columns
// are cut to it, and with zero rows no other column is read. The keys-to-columns count is still
// checked first. A null marker gives null and hides its children; a path without its parent is
// dropped; duplicate keys are written as they come.
INSTANTIATE_TEST_SUITE_P(
    Rows, ColumnarDecompressTest,
    testing::Values(
        Case{"first_column_empty", block(R"("_k":["a","b"],"_d":{"b":["x"]},"_c":[[],5,[7]])"),
             "error: Invalid format: keys count (2) != cols count (3)"},
        Case{"first_column_empty_others_unread", block(R"("_k":["a","b"],"_d":{"b":["x"]},"_c":[[],[7]])"), "[]"},
        Case{"longer_columns_ignored", block(R"("_k":["a","b"],"_c":[[1,2],[3,4,5]])"), R"([{"a":1,"b":3},{"a":2,"b":4}])"},
        Case{"object_form_longer_columns", R"({"_y":"columnar","_n":["p","q"],"_k":["a"],"_c":[[1,2,3]]})",
             R"({"p":{"a":1},"q":{"a":2}})"},
        Case{"null_object_hides_children", block(R"("_k":[["a"],["a","b"]],"_c":[[null,1],[5,6]])"),
             R"([{"a":null},{"a":{"b":6}}])"},
        Case{"absent_object_hides_children", block(R"("_k":[["a"],["a","b"]],"_a":[[0],[]],"_c":[[null,1],[5,6]])"),
             R"([{},{"a":{"b":6}}])"},
        Case{"all_children_absent", block(R"("_k":[["a"],["a","b"]],"_a":[[],[0]],"_c":[[1],[null]])"), R"([{"a":{}}])"},
        Case{"descendant_without_child", block(R"("_k":[["a"],["a","b","c"]],"_c":[[1],[2]])"), R"([{"a":{}}])"},
        Case{"path_without_parent", block(R"("_k":["x",["a","b"]],"_c":[[1],[2]])"), R"([{"x":1}])"},
        Case{"same_plain_key_twice", block(R"("_k":["a","a"],"_c":[[1],[2]])"), R"([{"a":1,"a":2}])"},
        Case{"same_path_twice", block(R"("_k":[["a"],["a"],["a","b"]],"_c":[[1],[1],[2]])"), R"([{"a":{"b":2},"a":{}}])"},
        Case{"key_order_not_input_order", block(R"("_k":["z",["m"],"a",["m","k"]],"_c":[[1],[1],[2],[3]])"),
             R"([{"z":1,"m":{"k":3},"a":2}])"},
        Case{"all_absent_row", block(R"("_k":["a"],"_a":[[0]],"_c":[[1]])"), "[{}]"},
        Case{"names_written_again", R"({"_y":"columnar","_n":["\/n"],"_k":["\u0061\/"],"_c":[[1]]})", R"({"/n":{"a/":1}})"},
        Case{"object_form_repeated_names", R"({"_y":"columnar","_n":["p","p"],"_k":["a"],"_c":[[1,2]]})",
             R"({"p":{"a":1},"p":{"a":2}})"}),
    case_name<Case>);

// A shorter column is an error even where no row reads it. A fault inside the root block is
// reported as a decompression failure at index 37, the text's length, whereas a walker fault
// before any block, the trailing comma at index 8, carries no such prefix.
INSTANTIATE_TEST_SUITE_P(
    Checks, ColumnarDecompressTest,
    testing::Values(
        Case{"lookalike_without_keys", R"({"a":[{"_y":"columnar","x":1}]})", "error: Invalid format: missing keys or cols"},
        Case{"names_member_anywhere", block(R"("_k":["a"],"_c":[[1]],"_n":["p"])"), R"({"p":{"a":1}})"},
        Case{"empty_names", block(R"("_n":[],"_k":["a"],"_c":[[1]])"), "error: Invalid format: missing names, keys, or cols"},
        Case{"keys_and_cols_differ", block(R"("_k":["a"],"_c":[[1],[2]])"), "error: Invalid format: keys count (1) != cols count (2)"},
        Case{"short_column", block(R"("_k":["a","b"],"_c":[[1,2],[3]])"), "error: Invalid format: column 1 holds 1 values for 2 rows"},
        // Checked for every column, also one that no row visits.
        Case{"short_unvisited_column", block(R"("_k":[["a"],["a","b"]],"_c":[[null,null],[3]])"),
             "error: Invalid format: column 1 holds 1 values for 2 rows"},
        Case{"short_column_object_form", R"({"_y":"columnar","_n":["p","q"],"_k":["a"],"_c":[[1]]})",
             "error: Invalid format: column 0 holds 1 values for 2 rows"},
        Case{"error_inside_a_nested_block", block(R"("_k":["l"],"_c":[[)" + block(R"("_k":["v"],"_c":[[1],[2]])") + "]]"),
             "error: Invalid format: keys count (1) != cols count (2)"},
        // The text ends inside the root block: nothing is read past it.
        Case{"text_ends_after_a_comma", R"({"_y":"columnar","_k":["a"],"_c":[[1,)",
             "error: Decompression failed: Deserialization failed: EOF while parsing a value at index 37"},
        Case{"walker_fault_outside_blocks", R"({"a":[1,],"b":)" + block(R"("_k":["v"],"_c":[[1]])") + "}",
             "error: Deserialization failed: trailing comma at index 8"}),
    case_name<Case>);

namespace {

// A block whose keys are the paths k, k.k, ... of `chain` segments, every column present.
std::string key_chain(int chain) {
    // Builds paths ["k"], ["k","k"], … with one row whose every column is 1, so each shorter path
    // is a present object and the longest holds the value 1.
    std::string keys, cols;
    std::string path;
    for (int i = 0; i < chain; ++i) {
        path += std::string(i ? "," : "") + "\"k\"";
        keys += std::string(i ? "," : "") + "[" + path + "]";
        cols += std::string(i ? "," : "") + "[1]";
    }
    return block(R"("_k":[)" + keys + R"(],"_c":[)" + cols + "]");
}

// `generations` blocks, each the only value of the one before.
std::string nested_blocks(int generations) {
    std::string text = "1";
    // Each generation puts the previous text as the only value of column "a" in a one-row block,
    // so generation n nests n blocks.
    for (int i = 0; i < generations; ++i) text = block(R"("_k":["a"],"_c":[[)" + text + "]]");
    return text;
}

std::string nested_rows(int generations) {
    std::string text = "1";
    // The expected expansion of nested_blocks: each block becomes a one-row array holding {"a":
    // previous}.
    for (int i = 0; i < generations; ++i) text = R"([{"a":)" + text + "}]";
    return text;
}

}  // namespace

TEST(ColumnarDecompressTest, KeyChainsAreBounded) {
    const std::string rebuilt = decompressed(key_chain(200));
    // With 200 keys the rebuilt row holds 199 nested "k" objects around "k":1.
    EXPECT_EQ(rebuilt, "[{" + [] {
        std::string members;
        for (int i = 0; i < 199; ++i) members += "\"k\":{";
        return members + "\"k\":1" + std::string(199, '}');
    }() + "}]");
    // 200 nested objects are rebuilt, but the result nests deeper than the next walk reads.
    EXPECT_EQ(decompressed(key_chain(201)), "error: Deserialization failed: recursion limit exceeded at index 1002");
    // At 202 the key paths themselves exceed the bound, so the decoder refuses the block before
    // rebuilding, and the one walk gives up.
    EXPECT_EQ(decompressed(key_chain(202)), "error: Decompression failed: key paths nest more than 200 levels deep");
    EXPECT_EQ(in_one_walk(key_chain(202)), "gave up");
}

TEST(ColumnarDecompressTest, BlockNestingIsBounded) {
    EXPECT_EQ(decompressed(nested_blocks(64)), nested_rows(64));
    EXPECT_EQ(in_one_walk(nested_blocks(64)), nested_rows(64));
    // 64 nested blocks are expanded; the 65th level is refused with its own message.
    EXPECT_EQ(decompressed(nested_blocks(65)), "error: Decompression failed: blocks nest more than 64 levels deep");
}

// Where the one walk must leave the result to the passes, and where it need not.
TEST(ColumnarDecompressTest, OneWalkGivesUpOnlyInDoubt) {
    const std::string inner = block(R"("_k":["v"],"_c":[[1,2]])");
    struct Doubt {
        std::string text;
        bool gives_up;
    };
    // Each case pairs a block with whether the one walk is expected to defer to the passes.
    const Doubt cases[] = {
        {block(R"("_k":["v"],"_c":[[1]])"), false},
        // A rebuilt row whose first member is "_y" could be a block for the next walk.
        {block(R"("_k":["_y","_k","_c"],"_c":[["columnar"],[["a"]],[[[1]]]])"), true},
        {block(R"("_k":["_y"],"_c":[[1]])"), true},
        // A block inside a value, but not the value itself.
        {block(R"("_k":["l"],"_c":[[[)" + inner + "]]]"), true},
        {block(R"("_k":["l"],"_c":[[)" + inner + "]]"), false},
        // Members out of the writer's order.
        {R"({"_y":"columnar","_c":[[1]],"_k":["a"]})", true},
        {block(R"("_k":["a"],"_c":[[1]],"_x":1)"), true},
        // Faults.
        {block(R"("_k":["a"],"_c":[[1,]])"), true},
    };
    for (const Doubt& c : cases) {
        const std::string one_walk = in_one_walk(c.text);
        // The check is two-way: the one walk must give up on the doubtful cases and must not give
        // up on the others.
        EXPECT_EQ(one_walk == "gave up", c.gives_up) << c.text << " -> " << one_walk;
        EXPECT_EQ(decompressed(c.text), by_passes(c.text)) << c.text;
        if (one_walk != "gave up") EXPECT_EQ(one_walk, by_passes(c.text)) << c.text;
    }
    // Decoded by the passes, the rebuilt row is a block of its own, expanded by the next pass.
    EXPECT_EQ(decompressed(block(R"("_n":["r"],"_k":["_y","_k","_c"],"_c":[["columnar"],[["a"]],[[[1]]]])")),
              R"({"r":[{"a":1}]})");
}

namespace {

// Random documents with blocks for the differential test: blocks as the
// compressor writes them, with blocks nested in their values, anywhere in a
// document, some mutated; keys, dictionary names and row names of every shape.
class DocumentGenerator {
public:
    explicit DocumentGenerator(unsigned seed) : rng_(seed) {}

    // Now and then deep in arrays, so that rebuilt rows meet the walker's limit.
    std::string document() {
        std::string text = value(0);
        // One document in three is wrapped in 150 to 201 array levels, so rebuilt rows can cross
        // the walker's depth bound.
        if (pick(3) == 0) {
            const int wrap = 150 + pick(52);
            text = std::string(wrap, '[') + text + std::string(wrap, ']');
        }
        // One in four gets a leading space and a trailing " x", so root placement and tails are
        // exercised.
        return pick(4) == 0 ? " " + text + " x" : text;
    }

    std::string mutated(std::string text) {
        static constexpr std::string_view kBytes = "{}[],:\"\\ 01_n-";
        // One to three edits, each an erase, an insert or an overwrite at a random position, with
        // bytes drawn from JSON's structural characters; the loop stops once the text is empty, so
        // pick never gets zero.
        for (int n = 1 + pick(3); n > 0 && !text.empty(); --n) {
            const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(text.size())));
            const char byte = kBytes[pick(static_cast<int>(kBytes.size()))];
            if (const int how = pick(3); how == 0) text.erase(at, 1);
            else if (how == 1) text.insert(at, 1, byte);
            else text[at] = byte;
        }
        return text;
    }

private:
    // Uniform over 0 to n − 1; n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::string value(int depth) {
        // Past depth 3 only scalars are produced, which bounds recursion; below it, choices 3 and
        // 4 both fall to the default, so two picks in five give a block.
        switch (depth > 3 ? 0 : pick(5)) {
        case 0: return scalar();
        case 1: return "[" + value(depth + 1) + "," + value(depth + 1) + "]";
        // Puts a member named "_n" in objects outside blocks, where it must not be taken for a
        // block's names.
        case 2: return R"({"k":)" + value(depth + 1) + R"(,"_n":)" + value(depth + 1) + "}";
        default: return columnar_block(depth);
        }
    }

    static std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

    std::string scalar() {
        static constexpr std::string_view kScalars[] = {"1", "null", "\"s\"", "true", "[]", "{}", "-2.5", "0"};
        // One scalar in ten is a 1 nested in 1 to 40 arrays, adding depth inside values.
        if (pick(10) == 0) {
            const int deep = 1 + pick(40);
            return std::string(deep, '[') + "1" + std::string(deep, ']');
        }
        return std::string(kScalars[pick(8)]);
    }

    std::string columnar_block(int depth) {
        static constexpr std::string_view kKeys[] = {R"("a")",       R"("b")",          R"(["o"])",
                                                     R"(["o","p"])", R"(["o","p","q"])", R"(["o","p","q","r"])",
                                                     R"("_y")",      R"(["p"])",        R"("a.b")",
                                                     R"(["a","b"])"};
        // One to four columns, zero to three rows; zero rows exercises the empty-first-column
        // path.
        const int columns = 1 + pick(4);
        const int rows = pick(4);
        const bool object_form = pick(3) == 0;
        // One name shape per block, reused in row names, keys and the dictionary, so repeated and
        // oddly shaped names meet.
        const std::string shape = quoted(name_shapes::pick(rng_));
        std::string text = R"({"_y":"columnar")";
        if (object_form) {
            text += R"(,"_n":[)";
            // Two row names in three are distinct "r0", "r1", …; the rest share `shape`, giving
            // repeated names.
            for (int r = 0; r < rows; ++r)
                text += std::string(r ? "," : "") + (pick(3) ? "\"r" + std::to_string(r) + "\"" : shape);
            text += "]";
        }
        text += R"(,"_k":[)";
        for (int c = 0; c < columns; ++c) {
            const int k = pick(13);
            // Indices 0 to 9 take the fixed keys, among them "_y", "a.b" against ["a","b"], and
            // paths without a parent; 10 is the shape as a plain key; 11 and 12 put a shape under
            // "o".
            const std::string key = k < 10    ? std::string(kKeys[k])
                                    : k == 10 ? shape
                                              : "[\"o\"," + (k == 11 ? shape : quoted(name_shapes::pick(rng_))) + "]";
            text += std::string(c ? "," : "") + key;
        }
        text += "]";
        // The dictionary's "a" entry holds a generated value, which may itself be a block.
        if (pick(2)) text += R"(,"_d":{"a":["x",)" + value(depth + 2) + R"(],"o.p":[1,null],)" + shape + ":[2]}";
        if (pick(2)) {
            text += R"(,"_a":[)";
            // Each absent list is empty or marks row 0, even when there are no rows.
            for (int c = 0; c < columns; ++c) text += std::string(c ? "," : "") + (pick(2) ? "[]" : "[0]");
            text += "]";
        }
        text += R"(,"_c":[)";
        for (int c = 0; c < columns; ++c) {
            text += std::string(c ? "," : "") + "[";
            // One value in three is 0, a dictionary index wherever that column has a dictionary;
            // the others may nest further blocks.
            for (int r = 0; r < rows; ++r) text += std::string(r ? "," : "") + (pick(3) == 0 ? "0" : value(depth + 2));
            text += "]";
        }
        return text + "]}";
    }

    std::mt19937 rng_;
};

}  // namespace

// The decoder's definition: walk after walk with the step-by-step walk.
std::string by_reference_passes(std::string_view input) {
    const ExactBuffer text(input);
    // The reference passes walk step by step; their errors are formatted with the same "error: "
    // prefix the other readings' results carry, so texts compare directly.
    auto result = columnar_reference::passes(text.view());
    return result ? std::move(*result) : "error: " + result.error().display();
}

TEST(ColumnarOneWalk, RandomDocumentsAgreeWithPasses) {
    // A fixed seed makes every failing document reproducible.
    DocumentGenerator generator(20260301);
    int agreed = 0;
    for (int i = 0; i < 8000; ++i) {
        std::string text = generator.document();
        // Every third document is mutated, so malformed and near-block texts are tested too.
        if (i % 3 == 2) text = generator.mutated(std::move(text));
        const std::string passes = by_passes(text);
        // decompress, the passes and the reference must agree on every document, errors included.
        ASSERT_EQ(decompressed(text), passes) << text;
        ASSERT_EQ(passes, by_reference_passes(text)) << text;
        const std::string one_walk = in_one_walk(text);
        if (one_walk == "gave up") continue;
        ++agreed;
        ASSERT_EQ(one_walk, passes) << text;
    }
    // Requires the one walk to answer in more than 2000 of the 8000 documents, so the comparison
    // against the passes is not vacuous.
    EXPECT_GT(agreed, 2000);
}
