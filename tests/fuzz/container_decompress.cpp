// Whole containers through the Optimize decoder: the same bytes or error text
// as undoing every recorded name in turn, repeats included.
#include <memory>

#include "compressors/optimize/compressor.hpp"
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/pathtree/mod.hpp"
#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "fuzz_support.hpp"

namespace opt = tovak::optimize;

namespace {

// The driver's undo read literally: every name, every time.
opt::Result<tovak::Bytes> undo_every_name(const opt::CompressedOutput& container) {
    const opt::PathTreeStrategy path_tree;
    const opt::TemporalStrategy temporal;
    const opt::ColumnarStrategy columnar;
    const opt::SegmentStrategy* const list[] = {&path_tree, &temporal, &columnar};
    tovak::Bytes current = container.data;
    const auto& names = container.meta.strategies;
    // Names are undone from the last recorded to the first, each step's output feeding the next,
    // and a name that appears twice is undone twice.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const auto type = opt::block_type_from_header_name(*it);
        if (!type) return std::unexpected(opt::OptimizeError::invalid_format("unknown strategy: " + *it));
        const opt::SegmentStrategy* strategy = nullptr;
        // The null check keeps the first strategy in the list whose block type matches.
        for (const opt::SegmentStrategy* s : list)
            if (strategy == nullptr && s->block_type() == *type) strategy = s;
        // A name that parses to a block type with no strategy in the list fails with that type's
        // display name.
        if (strategy == nullptr)
            return std::unexpected(
                opt::OptimizeError::invalid_format("no strategy for " + std::string(opt::display_name(*type))));
        auto restored = strategy->decompress(current);
        // The first failing step ends the undo with its error unchanged, so it can be compared
        // with the decoder's error as it stands.
        if (!restored) return std::unexpected(restored.error());
        current = std::move(*restored);
    }
    return current;
}

// The literal reading costs names x text; beyond this it is not run.
constexpr std::size_t kMaxLiteralWork = std::size_t{1} << 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tovak::BytesView bytes = fuzz::as_view(data, size);
    const opt::Compressor pipeline;
    const auto restored = pipeline.decompress_from_bytes(bytes);
    const auto container = opt::CompressedOutput::deserialize(bytes);
    // When the container itself does not parse, the decoder must fail with the very same error.
    if (!container) {
        fuzz::check(!restored && restored.error() == container.error(), "container error changed");
        return 0;
    }
    const std::size_t names = container->meta.strategies.size();
    // The 64 added per name keeps long name lists on empty data costly: 300000 names over 0 bytes
    // give 19.2 million, over the 2^24 limit, so that input is skipped.
    if (container->data.size() > fuzz::kMaxCheckedOutput ||
        names * (container->data.size() + 64) > kMaxLiteralWork)
        return 0;
    const auto expected = undo_every_name(*container);
    // The message shows the error of whichever side failed.
    if (restored.has_value() != expected.has_value())
        fuzz::fail("decoder and literal undo disagree on failing",
                   restored ? expected.error().display() : restored.error().display());
    if (restored) fuzz::check(*restored == *expected, "decoder and literal undo give other bytes");
    else fuzz::check(restored.error() == expected.error(), "decoder and literal undo give other errors",
                     restored.error().display() + "\n" + expected.error().display());
    return 0;
}
