// Columnar then temporal undone together, against the two undone in turn: on documents the pipeline rewrites
// both ways, on their mutations, and on hand-made texts at the edges of what the joint reading takes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compressors/optimize/compressor.hpp"
#include "compressors/optimize/joint_undo.hpp"
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "exact_buffer.hpp"
#include "name_shapes.hpp"

using namespace tovak::optimize;

namespace {

std::string outcome(const Result<tovak::Bytes>& r) { return r ? "ok: " + *r : "error: " + r.error().display(); }

// What the joint reading gives: "none" (the text handed back as it was, or
// let go), or what the two undone in turn give, errors included ("same").
std::string joint_outcome(std::string_view input) {
    const ExactBuffer text(input);
    JointUndo joint = undo_columnar_then_temporal(tovak::Bytes(text.view()));
    if (!joint.undone) {
        if (joint.text && *joint.text != input) return "declined with another text";
        return "none";
    }
    if (joint.text) return "a text handed back beside the result";
    if (*joint.undone) joint.undone->value().erase(0, joint.begin);
    const Result<tovak::Bytes> columnar = ColumnarStrategy().decompress(text.view());
    if (!columnar) return "joint gave a result where the columnar undo fails: " + columnar.error().display();
    const Result<tovak::Bytes> temporal = TemporalStrategy().decompress(*columnar);
    if (outcome(temporal) != outcome(*joint.undone))
        return "joint differs:\n" + outcome(*joint.undone) + "\n---\n" + outcome(temporal);
    return "same";
}

// Objects of objects whose leaves are arrays of dated entries, as a support
// table holds them, under names of every shape: entries now and then miss a
// member, hold a null date, a date the temporal form cannot take, or an
// object (no leaf then); a few arrays are long enough to outgrow every first
// reservation once their dates are restored.
class TableGenerator {
public:
    explicit TableGenerator(unsigned seed) : rng_(seed) {}

    std::string table() {
        std::string out = R"({"title":"support","data":{)";
        for (int f = 0, features = 1 + pick(6); f < features; ++f) {
            out += std::string(f ? "," : "") + "\"f" + std::to_string(f) + "\":{";
            for (int c = 0, clients = 1 + pick(5); c < clients; ++c)
                out += std::string(c ? "," : "") + "\"" + std::string(name_shapes::pick(rng_)) + "\":" + entries();
            out += "}";
        }
        return out + "}}";
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::string entries() {
        const int n = pick(40) == 0 ? 300 + pick(500) : pick(7);
        const std::string date_name = pick(4) == 0 ? std::string(name_shapes::pick(rng_)) : "since";
        std::string out = "[";
        for (int i = 0; i < n; ++i) {
            out += std::string(i ? "," : "") + "{";
            const int shape = pick(30);
            if (shape != 0) out += "\"" + date_name + "\":" + date() + ",";
            out += "\"version\":\"" + std::to_string(pick(90)) + ".0\",\"status\":\"" + "yanp"[pick(4)] + "\"";
            if (shape == 1) out += R"(,"notes":{"n":1})";
            if (shape == 2) out += ",\"notes\":" + std::to_string(pick(3));
            out += "}";
        }
        return out + "]";
    }

    std::string date() {
        switch (pick(40)) {
        case 0: return "null";
        case 1: return "\"2023-02-30\"";  // no such day: stays a string
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "\"20%02d-%02d-%02d\"", 10 + pick(14), 1 + pick(12), 1 + pick(28));
            return text;
        }
        }
    }

    std::mt19937 rng_;
};

// One of a few edits at a random place: a byte dropped, doubled or changed.
std::string mutated(std::string text, std::mt19937& rng) {
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng);
    static constexpr char kBytes[] = "{}[],:\"\\0123456789-.enx _";
    switch (rng() % 3) {
    case 0: text.erase(at, 1); break;
    case 1: text.insert(at, 1, text[at]); break;
    default: text[at] = kBytes[rng() % (sizeof kBytes - 1)];
    }
    return text;
}

TEST(JointUndo, MatchesTheTwoUndoneInTurnOnGeneratedTables) {
    TableGenerator generator(5);
    std::mt19937 rng(9);
    int joint = 0;
    int rewritten = 0;
    for (int i = 0; i < 250; ++i) {
        const std::string table = generator.table();
        const CompressedOutput output = Compressor().compress(table);
        if (output.meta.strategies != std::vector<std::string>{"temporal", "columnar"}) continue;
        ++rewritten;
        // The whole pipeline reads the table back, through the joint reading.
        const Result<tovak::Bytes> container = CompressedOutput::serialize(output);
        ASSERT_TRUE(container.has_value());
        const Result<tovak::Bytes> restored = Compressor().decompress_from_bytes(*container);
        ASSERT_TRUE(restored.has_value()) << restored.error().display();
        const std::string outcome = joint_outcome(output.data);
        ASSERT_TRUE(outcome == "same" || outcome == "none") << outcome << "\n" << output.data;
        joint += outcome == "same";
        for (int m = 0; m < 6; ++m) {
            const std::string text = mutated(output.data, rng);
            const std::string edited = joint_outcome(text);
            ASSERT_TRUE(edited == "same" || edited == "none") << edited << "\n" << text;
        }
    }
    // The generator must reach the joint reading, not only its refusals.
    EXPECT_GT(rewritten, 50);
    EXPECT_GT(joint, rewritten / 2);
}

// Texts at the edges: each either read jointly to the same text, or left to
// the two undone in turn ("none"), as the case says.
TEST(JointUndo, EdgeCases) {
    const std::string header = R"({"_t":{"_f":{"at":"d","":"ts","\"":"d"},"_m":"kv"},)";
    const struct {
        const char* name;
        std::string text;
        const char* expected;
    } cases[] = {
        {"leaf_rows", header + R"("_a":{"_y":"columnar","_k":["at","n"],"_c":[[1,null],[2,"x"]]}})", "same"},
        {"escaped_and_empty_names",
         header + R"("x":{"_y":"columnar","_n":["_y","\u0061"],"_k":["","\"","at","_t"],"_a":[[],[],[1]],)"
                  R"("_c":[[1700000000,null],[1,2],[3,4],[5,6]]},"y":[1]})",
         "same"},
        // The rows are no leaves: written as they stand, restored by the temporal reading.
        {"container_value", header + R"("_a":{"_y":"columnar","_k":["at","o"],"_c":[[1,2],[{"at":3},4]]}})", "same"},
        {"path_keys", header + R"("_a":{"_y":"columnar","_k":["at",["o","at"]],"_c":[[1,2],[3,4]]}})", "same"},
        // A field's value that the temporal reading fails on: its error is the two's.
        {"unfit_value", header + R"("_a":{"_y":"columnar","_k":["at"],"_c":[[1,"2024-01-01"]]}})", "same"},
        {"unfit_beside_restored",
         header + R"("a":{"_y":"columnar","_k":["at"],"_c":[[1]]},"b":{"_y":"columnar","_k":["at"],"_c":[[1,"x"]]}})",
         "none"},
        {"not_a_wrapper", R"({"_a":{"_y":"columnar","_k":["at"],"_c":[[1]]}})", "none"},
        {"rows_mode", R"({"_t":{"_k":["at"],"_f":{"at":"d"},"_m":"obj"},"_a":{"_y":"columnar","_k":["at"],"_c":[[1]]}})",
         "none"},
        // A block inside the header: the rules would change once it is written.
        {"block_in_header",
         R"({"_t":{"_y":"columnar","_k":["_f"],"_c":[[{}]]},"_a":{"_y":"columnar","_k":["at"],"_c":[[1]]}})", "none"},
        // "_a" then more members: read again as members, which the joint reading leaves to the two.
        {"after_the_document", header + R"("_a":{"_y":"columnar","_k":["at"],"_c":[[1]]},"z":2})", "none"},
        {"members", header + R"("a":{"_y":"columnar","_k":["at"],"_c":[[1]]},"z":{"at":2}})", "same"},
        {"deep", std::string(180, '[') + "1" + std::string(180, ']'), "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joint_outcome(c.text), c.expected) << c.name;
        // The decoder takes the joint reading, or after its decline reads the payload again.
        CompressedOutput output{CompressMeta{{"temporal", "columnar"}}, c.text};
        const Result<tovak::Bytes> columnar = ColumnarStrategy().decompress(c.text);
        const std::string expected = columnar ? outcome(TemporalStrategy().decompress(*columnar)) : outcome(columnar);
        EXPECT_EQ(outcome(Compressor().decompress(output)), expected) << c.name;
        const Result<tovak::Bytes> container = CompressedOutput::serialize(output);
        ASSERT_TRUE(container.has_value());
        EXPECT_EQ(outcome(Compressor().decompress_from_bytes(*container)), expected) << c.name;
    }
}

}  // namespace
