// PathTreeStrategy::decompress: blocks found anywhere become arrays again, with the decoder's errors in their order.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "compressors/optimize/strategies/pathtree/rebuild.hpp"
#include "name_shapes.hpp"
#include "pathtree_reference.hpp"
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

// The one-pass reading of a block against the exact one: where the one pass
// applies it gives the exact output, and everywhere else (member order, depth,
// faults) the decoder's results stay those of the exact reading.
namespace {

using tovak::optimize::pathtree::rebuild_exact;
using tovak::optimize::pathtree::rebuild_one_pass;

struct OnePassCase {
    const char* name;
    std::string block;
    bool one_pass;         // whether the one-pass reading applies
    std::string expected;  // the restored text or "error: ..."
};

std::string one_pass_case_name(const testing::TestParamInfo<OnePassCase>& info) { return info.param.name; }

// Nodes "a" nested until `innermost` is the object at nesting level `levels` (the root being level 1).
std::string chain(int levels, std::string_view innermost) {
    std::string text;
    for (int i = 1; i < levels; ++i) text += R"({"a":)";
    text += innermost;
    return text + std::string(levels - 1, '}');
}

// The record of chain(levels, ...) whose leaf holds `members`.
std::string chain_record(int levels, std::string_view members) {
    std::string path;
    for (int i = 1; i < levels; ++i) path += i == 1 ? "a" : "/a";
    return R"([{"p":")" + path + R"(",)" + std::string(members) + "}]";
}

std::string exact_text(std::string_view block) {
    auto result = rebuild_exact(block);
    return result ? *result : "error: " + result.error().display();
}

}  // namespace

class PathTreeOnePassTest : public testing::TestWithParam<OnePassCase> {};

TEST_P(PathTreeOnePassTest, AgreesWithExactReading) {
    const OnePassCase& c = GetParam();
    EXPECT_EQ(decompressed(c.block), c.expected);
    const ExactBuffer text(c.block);
    const std::optional<std::string> one_pass = rebuild_one_pass(text.view());
    EXPECT_EQ(one_pass.has_value(), c.one_pass);
    if (one_pass) EXPECT_EQ(*one_pass, exact_text(text.view()));
}

INSTANTIATE_TEST_SUITE_P(
    MemberOrder, PathTreeOnePassTest,
    testing::Values(
        OnePassCase{"writer_order", block(R"({"a":{"k":1},"b":{"_e":{"k":2},"c":{"k":[3]}}})"), true,
                    R"([{"p":"a","k":1},{"p":"b","k":2},{"p":"b/c","k":[3]}])"},
        OnePassCase{"tree_first", R"({"_y":"path_tree","_r":{"a":{"b":{"k":1}}},"_s":"/","_p":"p"})", false,
                    R"([{"p":"a/b","k":1}])"},
        OnePassCase{"tree_before_path_member", R"({"_y":"path_tree","_s":"/","_r":{"a":{"b":{"k":1}}},"_p":"p"})",
                    false, R"([{"p":"a/b","k":1}])"},
        OnePassCase{"other_member_after_tree", R"({"_y":"path_tree","_s":"/","_p":"p","_r":{"a":{"k":1}},"z":[1,{"w":2}]})",
                    true, R"([{"p":"a","k":1}])"},
        OnePassCase{"tree_repeated_after_tree", R"({"_y":"path_tree","_s":"/","_p":"p","_r":{"a":{"k":1}},"_r":{"b":{"k":2}}})",
                    false, R"([{"p":"b","k":2}])"},
        OnePassCase{"separator_after_tree", R"({"_y":"path_tree","_s":"/","_p":"p","_r":{"a":{"b":{"k":1}}},"_s":"."})",
                    false, R"([{"p":"a.b","k":1}])"},
        OnePassCase{"path_member_after_tree", R"({"_y":"path_tree","_s":"/","_p":"p","_r":{"a":{"k":1}},"_p":"q"})",
                    false, R"([{"q":"a","k":1}])"},
        OnePassCase{"fault_after_tree", R"({"_y":"path_tree","_s":"/","_p":"p","_r":{"a":{"k":1}},"z":[1,]})", false,
                    "error: Deserialization failed: trailing comma at index 62"},
        OnePassCase{"missing_separator_after_tree", R"({"_y":"path_tree","_p":"p","_r":{"a":{"k":1}}})", false,
                    "error: Invalid format: missing _sep"}),
    one_pass_case_name);

INSTANTIATE_TEST_SUITE_P(
    TreeContent, PathTreeOnePassTest,
    testing::Values(
        OnePassCase{"fault_in_node", block(R"({"d":{"a":{"k":1},"x":  [5]}})"), false,
                    "error: Deserialization failed: expected object but found array at index 2"},
        OnePassCase{"empty_own_record", block(R"({"a":{"k":1},"b":{"_e":{}}})"), false,
                    "error: Invalid format: empty leaf node"},
        OnePassCase{"fault_in_leaf_value", block(R"({"a":{"k":[1,]}})"), false,
                    "error: Deserialization failed: trailing comma at index 54"},
        OnePassCase{"bad_utf8_in_name", block("{\"a\":{\"k\xFF\":1}}"), false,
                    "error: Deserialization failed: invalid unicode code point at index 3"},
        OnePassCase{"raw_bytes_in_value_kept", block("{\"a\":{\"k\":\"\xFF\"}}"), true, "[{\"p\":\"a\",\"k\":\"\xFF\"}]"}),
    one_pass_case_name);

// The root's skip allows 200 levels of non-empty containers, leaf values and own records included.
INSTANTIATE_TEST_SUITE_P(
    Depth, PathTreeOnePassTest,
    testing::Values(
        OnePassCase{"nodes_200", block(chain(200, R"({"k":1})")), true, chain_record(200, R"("k":1)")},
        OnePassCase{"nodes_201", block(chain(201, R"({"k":1})")), false,
                    "error: Deserialization failed: recursion limit exceeded at index 1042"},
        OnePassCase{"empty_node_at_201", block(chain(201, "{}")), true, "[]"},
        OnePassCase{"empty_values_at_201", block(chain(200, R"({"k":[],"m":{}})")), true,
                    chain_record(200, R"("k":[],"m":{})")},
        OnePassCase{"value_object_reaches_201", block(chain(199, R"({"k":1,"m":[{"q":1}]})")), false,
                    "error: Deserialization failed: recursion limit exceeded at index 1044"},
        OnePassCase{"value_array_reaches_201", block(chain(199, R"({"k":[[1]]})")), false,
                    "error: Deserialization failed: recursion limit exceeded at index 1038"},
        OnePassCase{"value_at_200", block(chain(199, R"({"k":[1]})")), true, chain_record(199, R"("k":[1])")},
        OnePassCase{"own_record_at_200", block(chain(199, R"({"_e":{"k":1}})")), true, chain_record(199, R"("k":1)")},
        OnePassCase{"own_record_value_at_201", block(chain(199, R"({"_e":{"k":[1]}})")), false,
                    "error: Deserialization failed: recursion limit exceeded at index 1043"},
        OnePassCase{"own_record_at_201", block(chain(200, R"({"_e":{"k":1}})")), false,
                    "error: Deserialization failed: recursion limit exceeded at index 1043"}),
    one_pass_case_name);

namespace {

// Random blocks for the differential test: trees of nodes, own records and
// leaves whose values nest a little, some deep enough to meet the limit; names
// and the path member of every shape.
class BlockGenerator {
public:
    explicit BlockGenerator(unsigned seed) : rng_(seed) {}

    // A block in the writer's member order, the tree sometimes followed by another member.
    std::string block() {
        const std::string path_member = pick(4) == 0 ? std::string(name_shapes::pick(rng_)) : "p";
        // One-byte separators, the empty one, a longer one and one written with an escape.
        static constexpr std::string_view kSeparators[] = {"/", "/", "\\\\", "", "::", "\\\"", "a"};
        std::string text = R"({"_y":"path_tree","_s":")" + std::string(kSeparators[pick(7)]) + R"(","_p":")" + path_member +
                           R"(","_r":)" + space() +
                           (pick(10) == 0 ? chain(196 + pick(6), leaf()) : node(1)) + (pick(4) == 0 ? R"(,"z":[1])" : "");
        return text + "}";
    }

    // A block whose records outgrow the decoder's first reservation many times
    // over: long directory names shared by hundreds of small leaves.
    std::string large_block() {
        std::string tree;
        const int levels = 8 + pick(12);
        for (int i = 0; i < levels; ++i) tree += "{\"" + std::string(40 + pick(60), static_cast<char>('a' + pick(26))) + "\":";
        tree += "{";
        const std::string shape(name_shapes::pick(rng_));
        for (int i = 200 + pick(800); i > 0; --i)
            tree += "\"f" + std::to_string(i) + R"(":{"s":"x",")" + shape + R"(":1,"k":)" + value(pick(3), false) + "}" +
                    (i > 1 ? "," : "");
        tree += "}" + std::string(levels, '}');
        return R"({"_y":"path_tree","_s":"/","_p":")" + shape + R"(","_r":)" + tree + "}";
    }

    // The text with a few bytes deleted, inserted or replaced past the marker.
    std::string mutated(std::string text) {
        static constexpr std::string_view kBytes = "{}[],:\"\\ 0a_e\xFF-";
        for (int n = 1 + pick(3); n > 0; --n) {
            const std::size_t at = 18 + pick(static_cast<int>(text.size()) - 18);
            const char byte = kBytes[pick(static_cast<int>(kBytes.size()))];
            if (const int how = pick(3); how == 0) text.erase(at, 1);
            else if (how == 1) text.insert(at, 1, byte);
            else text[at] = byte;
        }
        return text;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    std::string space() { return pick(4) == 0 ? " \n " : ""; }
    std::string name() {
        // A name ending as the longer separator begins: no separator of its own ends it.
        static constexpr std::string_view kNames[] = {"a", "b", "", "k", "x\\/y", "\\u005fe", "k:"};
        const std::string_view name = pick(3) == 0 ? name_shapes::pick(rng_) : kNames[pick(7)];
        return "\"" + std::string(name) + "\":" + space();
    }
    std::string value(int depth, bool faults = true) {
        // Integers around the lengths read in one or two words, and numbers that only begin as integers.
        static constexpr std::string_view kScalars[] = {"1", "-2.5e3", "\"s\"", "true", "null", "[]", "{}",
                                                        "0", "1234567", "12345678", "123456789012345",
                                                        "1234567890123456", "12345678901234567", "0.5", "10E2", "-0",
                                                        "01"};
        if (depth == 0) return pick(4) == 0 ? counts(faults && pick(4) == 0) : std::string(kScalars[faults && pick(60) == 0 ? 16 : pick(16)]);
        return pick(2) ? "[" + value(depth - 1, faults) + "]" : R"({"q":)" + value(depth - 1, faults) + "}";
    }
    // A run of numbers and nulls, as coverage counts are; a faulty one holds
    // one element or separator that is no such thing.
    std::string counts(bool faulty) {
        static constexpr std::string_view kCounts[] = {"0", "12", "null", "-3", "4.5e1", "7", "null"};
        static constexpr std::string_view kSeparators[] = {",", ",", ",", ", ", " ,"};
        static constexpr std::string_view kFaults[] = {"01", "1.", "nul", "-", " ", ",,", "1 2", "[1]x"};
        const int n = 1 + pick(12);
        const int fault = faulty ? pick(2 * n - 1) : -1;  // an element (even) or a separator (odd)
        std::string text = "[";
        for (int i = 0; i < 2 * n - 1; ++i) {
            if (i == fault) text += kFaults[pick(8)];
            else text += i % 2 == 0 ? kCounts[pick(7)] : kSeparators[pick(5)];
        }
        return text + (pick(10) == 0 ? " ]" : "]");
    }
    std::string leaf() {
        std::string text = "{";
        for (int i = 1 + pick(3); i > 0; --i) text += name() + value(pick(3) == 0 ? 1 + pick(4) : 0) + (i > 1 ? "," : "");
        return text + "}";
    }
    std::string node(int depth) {
        if (depth > 4 || pick(3) == 0) return pick(8) == 0 ? "{}" : leaf();
        std::string text = "{";
        for (int i = 1 + pick(3); i > 0; --i) {
            text += pick(5) == 0 ? R"("_e":)" + leaf() : name() + node(depth + 1);
            if (i > 1) text += ",";
        }
        return text + "}";
    }

    std::mt19937 rng_;
};

}  // namespace

// Leaves that repeat their names teach the reading how they stand; a later leaf's name of the same
// length that differs anywhere (an escape, a byte that is not plain, a quote or colon elsewhere) is
// read for what it is, at every position among the members and every offset of the text.
TEST(PathTreeOnePass, NamesLikeTheLastLeafsAreReadForWhatTheyAre) {
    // Each as long as the names taught ("abcdeg" and the like): an escape, a tab, a byte that is not
    // ASCII, one that is not UTF-8, a control byte, an escaped backslash, a space before the colon,
    // the member-record name, another plain name.
    const std::string kLookalikes[] = {
        R"("\u0061")", "\"abcd\t\"", "\"abcd\xC3\xA9\"", "\"abcd\xC3(\"", "\"abcde\x01\"",
        R"("ab\\cd")", "\"abcdeg\" ", R"("_e")", "\"abcdez\"",
    };
    int answered = 0;
    for (const std::string& lookalike : kLookalikes) {
        for (int position = 0; position < 4; ++position) {
            for (int pad = 0; pad < 20; pad += 3) {
                std::string tree = "{\"" + std::string(pad, 'd') + "\":{";
                for (int leaf = 0; leaf < 4; ++leaf) {
                    tree += (leaf > 0 ? ",\"f" : "\"f") + std::to_string(leaf) + "\":{";
                    for (int member = 0; member < 4; ++member) {
                        const bool odd = leaf == 3 && member == position;
                        tree += (member > 0 ? "," : "") +
                                (odd ? lookalike : "\"abcde" + std::string(1, static_cast<char>('f' + member)) + "\"") +
                                ":" + std::to_string(member);
                    }
                    tree += "}";
                }
                const std::string text = R"({"_y":"path_tree","_s":"/","_p":"p","_r":)" + tree + "}}}";
                const ExactBuffer buffer(text);
                const std::optional<std::string> one_pass = rebuild_one_pass(buffer.view());
                if (one_pass) ++answered;
                if (one_pass) EXPECT_EQ(*one_pass, exact_text(buffer.view())) << text;
            }
        }
    }
    EXPECT_GT(answered, 100);
}

TEST(PathTreeOnePass, RandomBlocksAgreeWithExactReading) {
    BlockGenerator generator(20260101);
    int one_pass_count = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string text = generator.block();
        if (i % 2 == 1) text = generator.mutated(std::move(text));
        const ExactBuffer buffer(text);
        const std::optional<std::string> one_pass = rebuild_one_pass(buffer.view());
        if (!one_pass) continue;
        ++one_pass_count;
        ASSERT_EQ(*one_pass, exact_text(buffer.view())) << text;
    }
    // Most unmutated blocks take the one pass (some are faulty by design: an
    // escaped "_e" that is empty, a value too deep); few mutated ones do.
    EXPECT_GT(one_pass_count, 1000);
}

// Blocks inside documents, some so deep in arrays that little nesting is left
// to them, handed over to the one-pass reading whole: the decoder agrees with
// the step-by-step walk reading each block exactly.
TEST(PathTreeOnePass, BlocksInDocumentsAgreeWithStepByStepWalk) {
    BlockGenerator generator(20260202);
    int restored = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string block = generator.block();
        if (i % 3 == 2) block = generator.mutated(std::move(block));
        const int wrap = i % 4 == 0 ? 150 + i % 52 : i % 4;
        std::string text = std::string(wrap, '[') + R"({"a":1, "files" : )" + block + R"( ,"b":[2]})" + std::string(wrap, ']');
        if (i % 5 == 1) text = "[" + block + ", " + block + "] x";
        const ExactBuffer buffer(text);
        const auto reference = pathtree_reference::decompress(buffer.view());
        const std::string expected = reference ? *reference : "error: " + reference.error().display();
        ASSERT_EQ(decompressed(text), expected) << text;
        restored += reference.has_value();
    }
    EXPECT_GT(restored, 800);
}

TEST(PathTreeOnePass, LargeBlocksAgreeWithExactReading) {
    BlockGenerator generator(20261212);
    for (int i = 0; i < 40; ++i) {
        std::string text = generator.large_block();
        if (i % 4 == 3) text = generator.mutated(std::move(text));
        const ExactBuffer buffer(text);
        const std::string exact = exact_text(buffer.view());
        const std::optional<std::string> one_pass = rebuild_one_pass(buffer.view());
        if (i % 4 != 3) {
            ASSERT_TRUE(one_pass) << text;
            // Far past the first reservation of three times the block.
            ASSERT_GT(one_pass->size(), 10 * text.size());
        }
        if (one_pass) ASSERT_EQ(*one_pass, exact) << text;
    }
}
