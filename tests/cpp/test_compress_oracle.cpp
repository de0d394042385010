// The three compressors against their frozen copies (reference_compress/): on
// generated documents, each alone and in pipeline order, every outcome (the
// rewritten bytes, a decline, an error's text) must be the same.
#include <gtest/gtest.h>

#include <string>

#include "compress_documents.hpp"
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/pathtree/mod.hpp"
#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "reference_compress/columnar.hpp"
#include "reference_compress/pathtree.hpp"
#include "reference_compress/temporal.hpp"
#include "strategy_outcome.hpp"

namespace {

namespace ref = tovak::optimize::reference;
using tovak::BytesView;
using Outcome = tovak::optimize::Result<std::optional<tovak::Bytes>>;

std::string rendered(const Outcome& result) {
    if (!result) return "error: " + result.error().display();
    if (!*result) return "decline";
    return **result;
}

struct Stage {
    const char* name;
    const tovak::optimize::SegmentStrategy& strategy;
    Outcome (*reference)(BytesView);
};

const tovak::optimize::PathTreeStrategy kPathTree;
const tovak::optimize::TemporalStrategy kTemporal;
const tovak::optimize::ColumnarStrategy kColumnar;
const Stage kStages[] = {
    {"path_tree", kPathTree, ref::pathtree::try_compress},
    {"temporal", kTemporal, ref::temporal::try_compress},
    {"columnar", kColumnar, ref::columnar::try_compress},
};

// How often each stage rewrote, declined and failed: the comparison says
// little unless all three are common.
struct Tally {
    int rewrote[3] = {};
    int declined[3] = {};
    int failed[3] = {};
};

// Each stage on `text` and, as the pipeline runs them, on the text the stages
// before it kept; true when every outcome agreed.
::testing::AssertionResult agrees(const std::string& text, Tally& tally) {
    std::string current = text;
    for (std::size_t s = 0; s < std::size(kStages); ++s) {
        const Stage& stage = kStages[s];
        for (const std::string* input : {&text, static_cast<const std::string*>(&current)}) {
            const ExactBuffer buffer(*input);
            const std::string ours = rendered(stage.strategy.try_compress(buffer.view()));
            const std::string theirs = rendered(stage.reference(buffer.view()));
            if (ours != theirs)
                return ::testing::AssertionFailure()
                       << stage.name << " differs on " << input->substr(0, 3000) << "\nours:   " << ours.substr(0, 3000)
                       << "\nbefore: " << theirs.substr(0, 3000);
            if (ours == "decline") ++tally.declined[s];
            else if (ours.starts_with("error: ")) ++tally.failed[s];
            else ++tally.rewrote[s];
            if (input == &current) {
                if (ours.size() < current.size() && ours != "decline" && !ours.starts_with("error: ")) current = ours;
                break;
            }
            if (current == text) break;  // the same input twice
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(CompressOracleTest, GeneratedDocumentsGiveWhatTheyGaveBefore) {
    compress_documents::Generator generator(20260412);
    Tally tally;
    for (int i = 0; i < 1500; ++i) ASSERT_TRUE(agrees(generator.document(), tally)) << "document " << i;
    for (std::size_t s = 0; s < std::size(kStages); ++s) {
        std::printf("%s: %d rewrote, %d declined, %d failed\n", kStages[s].name, tally.rewrote[s], tally.declined[s], tally.failed[s]);
    }
}

// One row far longer than the rest, whose members as columns take more room
// than the whole text: measured before it is read to its end. Clean, or with a
// fault, an escaped name or deep nesting after the point where it is measured.
TEST(CompressOracleTest, LongRowsGiveWhatTheyGaveBefore) {
    const auto deep_members = [](int count, const std::string& odd) {
        std::string out = "{";
        for (int i = 0; i < count; ++i)
            out += std::string(i ? "," : "") + R"("group_)" + std::to_string(i) +
                   R"(":{"level_two":{"level_three":{"member":1}}})";
        return out + odd + "}";
    };
    const std::string space(70000, ' ');
    const std::string odds[] = {"", R"(,"\u00e9":1)", ",\"bad\xff\":1", R"(,"x":[)" + std::string(250, '[') +
                                std::string(250, ']') + "]", R"(,"x":tru)", R"(,"_y":1)"};
    Tally tally;
    for (const std::string& odd : odds) {
        for (const bool object : {true, false}) {
            const std::string row = R"({"a":1,)" + space + R"("deep":)" + deep_members(3000, odd) + "}";
            const std::string text = object ? R"({"first":{"a":2},"long":)" + row + R"(,"last":{"a":3}})"
                                            : "[" + row + R"(,{"a":2},{"a":3}])";
            EXPECT_TRUE(agrees(text, tally)) << odd << (object ? " in an object" : " in an array");
        }
    }
}
