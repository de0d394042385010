// Long blocks: the one-walk reading held against the passes on blocks whose columns outgrow every first
// reservation by far, with elements of every shape at every offset of a scan chunk, faults included.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "name_shapes.hpp"
#include "test_columnar_fixtures.hpp"

using namespace columnar_test;

namespace {

// Blocks with many rows: columns of one kind of element each (numbers,
// dictionary indices, strings short and long, literals, containers, blocks),
// now and then an element of another kind, whitespace or a fault among
// them; keys, dictionary names and row names of every shape.
class LongBlockGenerator {
public:
    explicit LongBlockGenerator(unsigned seed) : rng_(seed) {}

    std::string block() {
        static constexpr std::size_t kRows[] = {0, 1, 2, 7, 9, 40, 63, 64, 65, 300, 2000, 6000};
        const std::size_t rows = kRows[pick(std::size(kRows))];
        const std::size_t columns = 1 + pick(6);
        const bool object_form = pick(4) == 0;
        std::string text = R"({"_y":"columnar")";
        if (object_form) {
            text += R"(,"_n":[)";
            for (std::size_t r = 0; r < rows; ++r)
                text += std::string(r ? "," : "") + quoted(pick(3) ? "r" + std::to_string(r) : name());
            text += "]";
        }
        std::vector<Kind> kinds;
        std::vector<std::string> keys;
        for (std::size_t c = 0; c < columns; ++c) {
            kinds.push_back(static_cast<Kind>(pick(kKinds)));
            keys.push_back(key(c));
        }
        text += R"(,"_k":[)";
        for (std::size_t c = 0; c < columns; ++c) text += std::string(c ? "," : "") + keys[c];
        text += "]";
        // Dictionaries under the plain keys' names; a long entry repeated
        // by index writes far more than the block holds.
        std::string dicts;
        for (std::size_t c = 0; c < columns; ++c) {
            if (kinds[c] != Kind::Index || keys[c].front() != '"') continue;
            dicts += std::string(dicts.empty() ? "" : ",") + keys[c] + ":[";
            dict_sizes_[c] = 1 + pick(pick(2) ? 12 : 300);
            for (std::size_t i = 0; i < dict_sizes_[c]; ++i) dicts += std::string(i ? "," : "") + entry();
            dicts += "]";
        }
        // Now and then many dictionaries (found by hash), or an empty "_d".
        if (pick(4) == 0)
            for (int d = 0; d < 10; ++d) dicts += std::string(dicts.empty() ? "" : ",") + quoted(name()) + ":[1,2]";
        if (!dicts.empty() || pick(8) == 0) text += R"(,"_d":{)" + dicts + "}";
        if (pick(2)) {
            text += R"(,"_a":[)";
            for (std::size_t c = 0; c < columns; ++c) {
                text += std::string(c ? "," : "") + "[";
                for (std::size_t r = pick(5), first = 1; r < rows + 3; r += 1 + pick(9), first = 0)
                    text += std::string(first ? "" : ",") + std::to_string(r);
                text += "]";
            }
            text += "]";
        }
        text += R"(,"_c":[)";
        for (std::size_t c = 0; c < columns; ++c) {
            text += std::string(c ? "," : "") + "[";
            const std::size_t count = pick(12) != 0 ? rows : pick(2) ? rows + 1 : rows / 2;
            for (std::size_t r = 0; r < count; ++r) text += std::string(r ? separator() : "") + element(kinds[c], c);
            text += "]";
        }
        text += "]}";
        return pick(5) == 0 ? mutated(std::move(text)) : text;
    }

private:
    enum class Kind { Number, Index, String, LongString, Literal, Container, Block, Mixed };
    static constexpr std::size_t kKinds = 8;

    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

    static std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }
    std::string name() { return std::string(name_shapes::pick(rng_)); }

    std::string key(std::size_t column) {
        switch (pick(6)) {
        case 0: return quoted(name());
        case 1: return quoted(std::string(30 + pick(20), 'n'));  // longer than a copied word
        case 2: return R"(["o",)" + quoted(name()) + "]";
        case 3: return R"(["o"])";
        default: return quoted("k" + std::to_string(column % 3));  // repeated now and then
        }
    }

    std::string entry() {
        switch (pick(6)) {
        case 0: return quoted(std::string(40 + pick(200), 'x'));
        case 1: return std::to_string(pick(1000));
        case 2: return R"({"_y":"columnar","_k":["v"],"_c":[[1,2]]})";
        case 3: return "[1, 2]";
        default: return quoted(name());
        }
    }

    std::string separator() {
        if (pick(500) == 0) return " , ";
        if (pick(800) == 0) return ",\n";
        return ",";
    }

    std::string number() {
        switch (pick(12)) {
        case 0: return "-" + std::to_string(pick(100000));
        case 1: return std::to_string(pick(1000)) + "." + std::to_string(pick(1000));
        case 2: return std::to_string(pick(9) + 1) + "e" + (pick(2) ? "-" : "+") + std::to_string(pick(30));
        case 3: return "0";
        case 4: return std::string(1 + pick(40), '9');
        default: return std::to_string(pick(2) ? pick(10) : 1700000000 + pick(1000000));
        }
    }

    std::string string_value(bool long_text) {
        std::string body = long_text ? std::string(50 + pick(150), 'a' + static_cast<char>(pick(26))) : name();
        if (pick(6) == 0) body.insert(pick(body.size() + 1), pick(2) ? "\\\"" : "\\u00e9");
        if (pick(10) == 0) body.insert(pick(body.size() + 1), ",]");
        return quoted(body);
    }

    std::string element(Kind kind, std::size_t column) {
        if (pick(60) == 0) kind = static_cast<Kind>(pick(kKinds));
        switch (kind) {
        case Kind::Number: return number();
        case Kind::Index: return pick(20) == 0 ? "null" : std::to_string(pick(dict_sizes_[column] + (pick(200) == 0)));
        case Kind::String: return string_value(false);
        case Kind::LongString: return string_value(true);
        case Kind::Literal: {
            static constexpr std::string_view kLiterals[] = {"null", "true", "false", "1"};
            return std::string(kLiterals[pick(std::size(kLiterals))]);
        }
        case Kind::Container: return pick(2) ? "[1,\"a\"]" : R"({"a":[1,2],"b":{}})";
        case Kind::Block: return R"({"_y":"columnar","_k":["v",["w"]],"_c":[[1,2],[1,null]]})";
        case Kind::Mixed: break;
        }
        return element(static_cast<Kind>(pick(kKinds - 1)), column);
    }

    std::string mutated(std::string text) {
        static constexpr std::string_view kBytes = "{}[],:\"\\ 0-.e_n\x01";
        for (std::size_t n = 1 + pick(3); n > 0 && !text.empty(); --n) {
            const std::size_t at = pick(text.size());
            const char byte = kBytes[pick(kBytes.size())];
            if (const std::size_t how = pick(3); how == 0) text.erase(at, 1);
            else if (how == 1) text.insert(at, 1, byte);
            else text[at] = byte;
        }
        return text;
    }

    std::mt19937 rng_;
    std::size_t dict_sizes_[6] = {1, 1, 1, 1, 1, 1};
};

// The one walk held against the passes on `text`: 1 when it answered, 0 when
// it gave up; any disagreement fails the test.
int one_walk_answers(const std::string& text) {
    const std::string passes = by_passes(text);
    EXPECT_EQ(decompressed(text), passes) << text.substr(0, 2000);
    const std::string one_walk = in_one_walk(text);
    if (one_walk == "gave up") return 0;
    EXPECT_EQ(one_walk, passes) << text.substr(0, 2000);
    return 1;
}

}  // namespace

TEST(ColumnarLongBlocks, OneWalkAgreesWithPasses) {
    LongBlockGenerator generator(20260412);
    int agreed = 0;
    for (int i = 0; i < 1000 && !HasFailure(); ++i) agreed += one_walk_answers(generator.block());
    EXPECT_GT(agreed, 300);
}

// The same blocks as values deep in a document, nested in one another's rows.
TEST(ColumnarLongBlocks, NestedInDocumentsAgreeWithPasses) {
    LongBlockGenerator generator(20260413);
    int agreed = 0;
    for (int i = 0; i < 150 && !HasFailure(); ++i) {
        const std::string inner = generator.block();
        agreed += one_walk_answers(R"({"a":[1,)" + inner + R"(],"b":{"_y":"columnar","_k":["x","y"],"_c":[[)" + inner +
                                   "," + inner + R"(],[1,2]]}})");
    }
    EXPECT_GT(agreed, 40);
}

// Documents of many blocks that repeat a few key sets (names with escapes,
// key texts that begin like one another, the same keys spaced otherwise),
// in and out of each other's rows: the key sets the reading keeps from one
// block to the next must give what reading each again gives.
TEST(ColumnarLongBlocks, RepeatedKeySetsAgreeWithPasses) {
    struct KeySet {
        std::string_view text;
        std::size_t columns;
    };
    static constexpr KeySet kKeySets[] = {
        {R"(["a","b"])", 2}, {R"(["a","b","c"])", 3}, {R"(["a"])", 1}, {R"([ "a" , "b" ])", 2},
        {R"(["\u0061","b"])", 2}, {R"(["a",["o"],["o","p"]])", 3}, {R"(["a",["o"],["o","q"]])", 3},
        {R"(["",""])", 2}, {R"(["a\"b","\n"])", 2},
        {R"(["_y","b"])", 2},  // refused as a first member: drawn seldom
    };
    std::mt19937 rng(20260414);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const auto key_set = [&] { return kKeySets[pick(50) == 0 ? std::size(kKeySets) - 1 : pick(std::size(kKeySets) - 1)]; };
    const auto block = [&](const KeySet& keys, const std::string& cell) {
        std::string text = R"({"_y":"columnar","_k":)" + std::string(keys.text) + R"(,"_c":[)";
        for (std::size_t c = 0; c < keys.columns; ++c) text += std::string(c ? "," : "") + "[1," + cell + "]";
        return text + "]}";
    };
    int agreed = 0;
    for (int i = 0; i < 300 && !HasFailure(); ++i) {
        std::string text = "[";
        for (int b = 0, blocks = 1 + static_cast<int>(pick(40)); b < blocks; ++b) {
            const std::string inner = pick(3) == 0 ? block(key_set(), "2") : "2";
            text += std::string(b ? "," : "") + block(key_set(), inner);
        }
        agreed += one_walk_answers(text + "]");
    }
    EXPECT_GT(agreed, 150);
}

// Separators with whitespace around them, as a JSON writer's default spacing
// gives, over columns long enough to be read in chunks: the one walk answers.
TEST(ColumnarLongBlocks, SpacedSeparatorsAreReadInOneWalk) {
    for (const std::string_view sep : {", ", " ,", " , ", ",\n  "}) {
        std::string ints, indices, strings;
        for (int r = 0; r < 200; ++r) {
            const std::string_view s = r ? sep : "";
            ints += std::string(s) + std::to_string(r % 50);
            indices += std::string(s) + std::to_string(r % 3);
            strings += std::string(s) + "\"s" + std::to_string(r % 7) + "\"";
        }
        const std::string text = R"({"_y":"columnar","_k":["i","d","s"],"_d":{"d":["a","b","c"]},"_c":[[)" + ints +
                                 "],[" + indices + "],[" + strings + "]]}";
        EXPECT_EQ(one_walk_answers(text), 1) << "separator \"" << sep << "\"";
    }
}

// A block cut short at every byte (the inputs end where the cut is, so a read
// past them shows under AddressSanitizer): the one walk gives up on each.
TEST(ColumnarLongBlocks, CutAnywhereTheOneWalkGivesUp) {
    std::string ints, indices, strings, numbers;
    for (int r = 0; r < 150; ++r) {
        const std::string sep = r ? "," : "";
        ints += sep + std::to_string(1700000000 + r * 7);
        indices += sep + std::to_string(r % 3);
        strings += sep + "\"s" + std::to_string(r % 11) + (r % 17 ? "" : "\\n") + "\"";
        numbers += sep + (r % 5 ? std::to_string(r) + ".25" : "-1e3");
    }
    const std::string whole = R"({"_y":"columnar","_k":["i","d","s","n"],"_d":{"d":["a","b","c"]},"_c":[[)" + ints +
                              "],[" + indices + "],[" + strings + "],[" + numbers + "]]}";
    ASSERT_NE(in_one_walk(whole), "gave up");
    for (std::size_t cut = 1; cut < whole.size(); ++cut) {
        const std::string_view text(whole.data(), cut);
        ASSERT_EQ(in_one_walk(text), "gave up") << cut;
    }
}
