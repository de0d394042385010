// Compressor driver: strictly-shorter rule, list order, reverse undo, name checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "compressors/optimize/compressor.hpp"
#include "recording_sink.hpp"

using tovak::Bytes;
using tovak::BytesView;
using tovak::optimize::BlockType;
using tovak::optimize::CompressedOutput;
using tovak::optimize::CompressMeta;
using tovak::optimize::Compressor;
using tovak::optimize::OptimizeError;
using tovak::optimize::Result;
using tovak::optimize::SegmentStrategy;

namespace {

// Compresses by dropping `cut` bytes and tagging the text; decompresses by
// undoing the tag. Records its calls in a shared log.
class FakeStrategy : public SegmentStrategy {
public:
    // Shorten rewrites. Decline makes try_compress give no value, and Fail gives an error in both
    // directions. Settled compresses exactly as Shorten does and differs only in its undo, which
    // returns the bytes unchanged so the driver can see that nothing changed.
    enum class Mode { Shorten, Decline, Fail, Settled };  // Settled: decompress gives the text back as it was
    FakeStrategy(BlockType type, std::string tag, Mode mode, int cut, std::vector<std::string>* log)
        : type_(type), tag_(std::move(tag)), mode_(mode), cut_(cut), log_(log) {}

    BlockType block_type() const override { return type_; }

    // The call is logged before the mode is checked, so declining and failing calls show in the
    // log too. Worked case: tag "P" with cut 1 on "abcdef" gives "Pabcdef" cut to 5 bytes,
    // "Pabcd"; tag "U" with cut 2 on that gives "UPabcd" cut to 3 bytes, "UPa".
    Result<std::optional<Bytes>> try_compress(BytesView data) const override {
        log_->push_back("c:" + tag_);
        if (mode_ == Mode::Fail) return std::unexpected(OptimizeError::deserialization_failed("boom"));
        if (mode_ == Mode::Decline) return std::nullopt;
        // Output length = input length - cut (cut may be 0 or negative).
        Bytes out = tag_ + std::string(data);
        // Clamping at zero makes a cut longer than the input give empty output instead of a
        // wrapped size. A negative cut pads the output with '+' and so makes it longer.
        out.resize(static_cast<std::size_t>(std::max(0, static_cast<int>(data.size()) - cut_)), '+');
        return out;
    }

    // Appending "<" and the tag leaves a trace of each undo in the result, in the order the undos
    // ran. The error text here is the one NameChecksHappenAsTheLoopReachesThem expects.
    Result<Bytes> decompress(BytesView data) const override {
        log_->push_back("d:" + tag_);
        if (mode_ == Mode::Fail) return std::unexpected(OptimizeError::invalid_format("undo failed"));
        if (mode_ == Mode::Settled) return Bytes(data);
        return Bytes(data) + "<" + tag_;
    }

private:
    BlockType type_;
    std::string tag_;
    Mode mode_;
    int cut_;
    // Points at the owning Pipeline's log, so that Pipeline must outlive every Compressor built
    // from it; each test declares the Pipeline before the Compressor.
    std::vector<std::string>* log_;
};

// Gathers fakes that share one log; build moves the list into the Compressor, so each Pipeline is
// built once.
struct Pipeline {
    std::vector<std::string> log;
    std::vector<std::unique_ptr<SegmentStrategy>> list;

    Pipeline& add(BlockType type, std::string tag, FakeStrategy::Mode mode, int cut = 1) {
        list.push_back(std::make_unique<FakeStrategy>(type, std::move(tag), mode, cut, &log));
        return *this;
    }
    Compressor build() { return Compressor(std::move(list)); }
};

using Mode = FakeStrategy::Mode;
using Names = std::vector<std::string>;

}  // namespace

// T's cut of 0 turns "Pabcd" into "TPabcd" cut back to 5 bytes, no shorter than its input, so it
// is dropped. The failing and declining stages are passed by, and the names recorded are the
// header names of the kept stages' block types.
TEST(CompressorTest, KeepsOnlyStrictlyShorterRewritesInOrder) {
    Pipeline p;
    p.add(BlockType::PathTree, "P", Mode::Shorten, 1)
        .add(BlockType::Temporal, "T", Mode::Shorten, 0)  // same length: not kept
        .add(BlockType::Columnar, "F", Mode::Fail)
        .add(BlockType::Columnar, "D", Mode::Decline)
        .add(BlockType::Temporal, "U", Mode::Shorten, 2);
    const Compressor c = p.build();
    const CompressedOutput out = c.compress("abcdef");
    EXPECT_EQ(out.meta.strategies, (Names{"path_tree", "temporal"}));
    EXPECT_EQ(out.meta.version, 3);
    EXPECT_EQ(out.data, "UPa");  // U saw P's output, not the input
    EXPECT_EQ(p.log, (Names{"c:P", "c:T", "c:F", "c:D", "c:U"}));
}

TEST(CompressorTest, EmptyInputAndEmptyListStoreTheText) {
    Pipeline p;
    p.add(BlockType::PathTree, "P", Mode::Shorten, 1);
    const Compressor with_strategy = p.build();
    // With cut 1, P turns empty text into empty text, which is no shorter, so the round trip must
    // give the empty text back.
    const Bytes empty = *with_strategy.compress_to_bytes("");
    EXPECT_EQ(*with_strategy.decompress_from_bytes(empty), "");

    const Compressor none{std::vector<std::unique_ptr<SegmentStrategy>>{}};
    const CompressedOutput out = none.compress("{\"a\":1}");
    EXPECT_TRUE(out.meta.strategies.empty());
    EXPECT_EQ(out.data, "{\"a\":1}");
    EXPECT_EQ(*none.decompress_from_bytes(*none.compress_to_bytes("{\"a\":1}")), "{\"a\":1}");
}

TEST(CompressorTest, UndoesInReverseWithTheFirstMatchingStrategy) {
    Pipeline p;
    p.add(BlockType::Temporal, "T1", Mode::Shorten).add(BlockType::PathTree, "P", Mode::Shorten)
        .add(BlockType::Temporal, "T2", Mode::Shorten);
    const Compressor c = p.build();
    // Names are undone from the last to the first, each by the first strategy in the list with
    // that block type: "x" becomes "x<T1", then "x<T1<T1", then "x<T1<T1<P", and T2 is never used.
    auto restored = c.decompress(CompressedOutput{CompressMeta{{"path_tree", "temporal", "temporal"}, 3}, "x"});
    EXPECT_EQ(*restored, "x<T1<T1<P");
}

TEST(CompressorTest, NameChecksHappenAsTheLoopReachesThem) {
    struct Row { Names names; std::string expected; Names log; };
    // A known name whose block type has no strategy in the list gives "no strategy for"; a name
    // that is not known, case included, gives "unknown strategy". P's failing undo shows that an
    // error from a later name stops the loop before an earlier bad name is reached.
    const Row rows[] = {
        {{"key_dict"}, "Invalid format: no strategy for KeyDict", {}},
        {{"structure"}, "Invalid format: no strategy for Structure", {}},
        {{"Temporal"}, "Invalid format: unknown strategy: Temporal", {}},
        {{"columnar"}, "Invalid format: no strategy for Columnar", {}},
        // The later name is undone before the unknown earlier one is looked at.
        {{"bogus", "temporal"}, "Invalid format: unknown strategy: bogus", {"d:T"}},
        {{"temporal", "bogus"}, "Invalid format: unknown strategy: bogus", {}},
        {{"bogus", "path_tree"}, "Invalid format: undo failed", {"d:P"}},
    };
    for (const Row& row : rows) {
        Pipeline p;
        p.add(BlockType::Temporal, "T", Mode::Shorten).add(BlockType::PathTree, "P", Mode::Fail);
        const Compressor c = p.build();
        auto r = c.decompress(CompressedOutput{CompressMeta{row.names, 3}, "x"});
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().display(), row.expected);
        EXPECT_EQ(p.log, row.log);
    }
}

// A strategy that left the text as it was is not asked again until the text
// changes; one that changed it is asked every time its name comes.
TEST(CompressorTest, RepeatsThatChangeNothingAreSkipped) {
    struct Row { Names names; Names log; std::string restored; };
    const auto times = [](Names names, int n) {
        Names all;
        for (int i = 0; i < n; ++i) all.insert(all.end(), names.begin(), names.end());
        return all;
    };
    // Undo runs from the end. In the second row T and S each run once and every repeat after them
    // is skipped. In the third row C changes the text each time, so the settled S runs again after
    // each change.
    const Row rows[] = {
        {times({"columnar"}, 1000), {"d:S"}, "x"},
        {times({"columnar", "temporal"}, 500), {"d:T", "d:S"}, "x"},
        // Each change lets the settled strategy run again.
        {{"columnar", "path_tree", "columnar", "path_tree", "columnar"}, {"d:S", "d:C", "d:S", "d:C", "d:S"},
         "x<C<C"},
        {times({"path_tree"}, 3), {"d:C", "d:C", "d:C"}, "x<C<C<C"},
        // Names are still checked one by one, after the skipped repeats.
        {{"bogus", "columnar", "columnar"}, {"d:S"}, "Invalid format: unknown strategy: bogus"},
    };
    for (const Row& row : rows) {
        Pipeline p;
        p.add(BlockType::Columnar, "S", Mode::Settled).add(BlockType::PathTree, "C", Mode::Shorten)
            .add(BlockType::Temporal, "T", Mode::Settled);
        const Compressor c = p.build();
        auto r = c.decompress(CompressedOutput{CompressMeta{row.names, 3}, "x"});
        EXPECT_EQ(r ? *r : r.error().display(), row.restored);
        EXPECT_EQ(p.log, row.log);
    }
}

// Four bytes are fewer than the container's fixed prefix, so the container's own error comes back
// unchanged.
TEST(CompressorTest, ContainerErrorsPassThrough) {
    const Compressor c{std::vector<std::unique_ptr<SegmentStrategy>>{}};
    EXPECT_EQ(c.decompress_from_bytes("XKQB").error().display(), "Invalid format: Data too short");
}

// The result is reserved once, at its final size, whether or not a rewrite is undone.
TEST(CompressorTest, WritesEachResultIntoOneReservation) {
    Pipeline p;
    p.add(BlockType::PathTree, "P", Mode::Shorten).add(BlockType::Columnar, "S", Mode::Settled);
    const Compressor c = p.build();
    const std::string text(5000, 'a');
    // Builds a version 3 container straight from the serializer, so decompress_from_bytes is
    // tested without compressing anything first.
    const auto container = [](Names names, std::string data) {
        return *CompressedOutput::serialize(CompressedOutput{CompressMeta{std::move(names), 3}, std::move(data)});
    };
    struct Row { const char* name; Bytes container; std::string restored; };
    // The "rewritten" row restores 5002 bytes because P's undo appends "<P"; the "settled" row
    // gives the text back unchanged.
    const Row rows[] = {
        {"nothing_rewritten", container({}, text), text},
        {"rewritten", container({"path_tree"}, text), text + "<P"},
        {"settled", container({"columnar"}, text), text},
        {"empty_payload", container({}, ""), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingSink sink;
        ASSERT_TRUE(c.decompress_from_bytes(row.container, sink).has_value());
        EXPECT_EQ(sink.bytes, row.restored);
        EXPECT_EQ(sink.sizes, std::vector<std::size_t>{row.restored.size()});
    }
    // Compressing into a sink must give the same bytes as the overload that returns them, again
    // with a single size recorded for the whole container.
    RecordingSink packed;
    ASSERT_TRUE(c.compress_to_bytes(text, packed).has_value());
    EXPECT_EQ(packed.bytes, *c.compress_to_bytes(text));
    EXPECT_EQ(packed.sizes, std::vector<std::size_t>{packed.bytes.size()});
}
