// The three compressors against their frozen copies (reference_compress/): on
// generated documents, each alone and in pipeline order, every outcome (the
// rewritten bytes, a decline, an error's text) must be the same; where the
// pipeline's screen passes a stage over, the stage must not have kept a rewrite.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "compress_documents.hpp"
#include "compressors/optimize/compressor.hpp"
#include "compress_stages.hpp"
#include "exact_buffer.hpp"

namespace {

using compress_stages::kStages;
using compress_stages::rendered;
using compress_stages::Stage;

// How often each stage rewrote, declined and failed: the comparison says
// little unless all three are common.
struct Tally {
    int rewrote[3] = {};
    int declined[3] = {};
    int failed[3] = {};
    int passed_over[3] = {};
};

// The stage's outcome on `input` as it was before, or no value with `failure` set.
std::optional<std::string> agreed(const Stage& stage, const std::string& input, std::size_t s, Tally& tally,
                                  ::testing::AssertionResult& failure) {
    const ExactBuffer buffer(input);
    const std::string ours = rendered(stage.strategy.try_compress(buffer.view()));
    const std::string before = rendered(stage.reference(buffer.view()));
    if (ours != before) {
        failure = ::testing::AssertionFailure() << stage.name << " differs on " << input.substr(0, 3000)
                                                << "\nours:   " << ours.substr(0, 3000) << "\nbefore: " << before.substr(0, 3000);
        return std::nullopt;
    }
    if (stage.strategy.passes_over(buffer.view())) {
        if (compress_stages::kept(before, input.size())) {
            failure = ::testing::AssertionFailure() << stage.name << " passes over a kept rewrite of "
                                                    << input.substr(0, 3000);
            return std::nullopt;
        }
        ++tally.passed_over[s];
    }
    if (ours == "decline") ++tally.declined[s];
    else if (ours.starts_with("error: ")) ++tally.failed[s];
    else ++tally.rewrote[s];
    return ours;
}

// Each stage on `text` and, as the pipeline runs them, on the text the stages
// before it kept; true when every outcome agreed.
::testing::AssertionResult agrees(const std::string& text, Tally& tally) {
    ::testing::AssertionResult failure = ::testing::AssertionSuccess();
    std::string current = text;
    for (std::size_t s = 0; s < std::size(kStages); ++s) {
        const std::optional<std::string> alone = agreed(kStages[s], text, s, tally, failure);
        if (!alone) return failure;
        const std::optional<std::string> piped = current == text ? alone : agreed(kStages[s], current, s, tally, failure);
        if (!piped) return failure;
        if (compress_stages::kept(*piped, current.size())) current = *piped;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(CompressOracleTest, GeneratedDocumentsGiveWhatTheyGaveBefore) {
    compress_documents::Generator generator(20260412);
    Tally tally;
    for (int i = 0; i < 1500; ++i) ASSERT_TRUE(agrees(generator.document(), tally)) << "document " << i;
    // Every outcome common, or the comparison says little (the temporal stage never fails).
    for (std::size_t s = 0; s < std::size(kStages); ++s) {
        EXPECT_GT(tally.rewrote[s], 50) << kStages[s].name;
        EXPECT_GT(tally.declined[s], 500) << kStages[s].name;
        if (s != 1) EXPECT_GT(tally.failed[s], 100) << kStages[s].name;
        EXPECT_GT(tally.passed_over[s], 100) << kStages[s].name;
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

// The pipeline reads the screens of its strategies together, in ranges: it
// keeps what running every stage's analysis in turn keeps, on documents that
// span many ranges too.
TEST(CompressOracleTest, ScreenedPipelineKeepsWhatEveryAnalysisKeeps) {
    compress_documents::Generator generator(20261213);
    const tovak::optimize::Compressor pipeline;
    int screened = 0;
    for (int i = 0; i < 200; ++i) {
        std::string text = generator.document();
        if (i % 4 == 0) {
            // Long texts whose candidates may lie beyond the first ranges.
            std::string joined = "[" + text;
            while (joined.size() < 300000) joined += "," + generator.document();
            text = joined + "]";
        }
        const ExactBuffer buffer(text);
        std::string current = text;
        std::vector<std::string> kept;
        for (const compress_stages::Stage& stage : kStages) {
            screened += stage.strategy.passes_over(current);
            const std::string outcome = rendered(stage.reference(current));
            if (compress_stages::kept(outcome, current.size())) {
                current = outcome;
                kept.emplace_back(tovak::optimize::header_name(stage.strategy.block_type()));
            }
        }
        const tovak::optimize::CompressedOutput output = pipeline.compress(buffer.view());
        ASSERT_EQ(output.meta.strategies, kept) << text.substr(0, 3000);
        ASSERT_TRUE(output.data == current) << text.substr(0, 3000);
    }
    EXPECT_GT(screened, 40);
}

