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

// Many distinct member names, a few of them holding dates: more names than any
// first reservation of the temporal scan's per-name state, lookalikes and
// escaped names among them, and records that share their names so that the
// rewrite is kept.
TEST(CompressOracleTest, ManyDistinctNamesGiveWhatTheyGaveBefore) {
    Tally tally;
    for (const int count : {300, 5000, 70000}) {
        for (const bool dated : {true, false}) {
            std::string text = R"({"records":[)";
            for (int i = 0; i < 40; ++i)
                text += std::string(i ? "," : "") + R"({"at":"2024-01-)" + std::to_string(10 + i % 9) +
                        R"(T03:04:05Z","n":)" + std::to_string(i) + "}";
            text += R"(],"names":[{"_t":1},{"\u0061t":"2024-02-03T01:02:03Z"},{"":1700000000})";
            for (int i = 0; i < count; ++i) {
                const std::string name = (i % 3 ? "name_" : "n\\u00e9_") + std::to_string(i);
                const std::string value = dated && i % 50 == 0 ? R"("2023-0)" + std::to_string(1 + i % 9) + R"(-01")"
                                          : i % 7 == 0        ? std::to_string(1600000000 + i)
                                                              : R"("v")";
                text += R"(,{")" + name + R"(":)" + value + "}";
            }
            text += "]}";
            EXPECT_TRUE(agrees(text, tally)) << count << (dated ? " dated" : "");
        }
    }
    EXPECT_GT(tally.rewrote[1], 0);
}

// Arrays of path records whose first records, by which the path tree gives its
// lists room for the whole array, are far longer or far shorter than the rest:
// the lists then outgrow that room many times over, or never fill it.
TEST(CompressOracleTest, PathArraysThatOutgrowTheirFirstRecordsGiveWhatTheyGaveBefore) {
    const auto record = [](int i, bool long_one) {
        const std::string dir = "/d" + std::to_string(i % 37) + "/e" + std::to_string(i % 11);
        if (!long_one) return R"({"path":")" + dir + "/" + std::to_string(i) + R"(","s":)" + std::to_string(i % 7) + "}";
        return R"({"path":")" + dir + "/" + std::string(200, 'x') + std::to_string(i) + R"(","size":)" +
               std::to_string(i) + R"(,"note":")" + std::string(300, 'n') + R"(","\u00e9":1,"_e2":true})";
    };
    Tally tally;
    for (const bool long_first : {true, false}) {
        std::string text = R"({"files":[)";
        for (int i = 0; i < 20000; ++i) text += (i ? "," : "") + record(i, (i < 600) == long_first);
        text += "]}";
        EXPECT_TRUE(agrees(text, tally)) << (long_first ? "long records first" : "short records first");
    }
    EXPECT_EQ(tally.rewrote[0], 2);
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
            // Each stage reads a buffer that ends where its text does, so a read past it shows.
            const ExactBuffer stage_text(current);
            screened += stage.strategy.passes_over(stage_text);
            const std::string outcome = rendered(stage.reference(stage_text));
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
