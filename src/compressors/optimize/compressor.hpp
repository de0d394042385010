// Compressor: the Optimize pipeline driver. Keeps each strategy's rewrite only
// when it is strictly shorter, and undoes the recorded rewrites in reverse.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/container.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/strategy.hpp"
#include "output_sink.hpp"

namespace tovak::optimize {

class Compressor {
public:
    // The default pipeline: every strategy built so far, in pipeline order.
    Compressor();
    explicit Compressor(std::vector<std::unique_ptr<SegmentStrategy>> strategies);

    // Never fails: a declining, failing or not-shorter strategy is passed over.
    CompressedOutput compress(BytesView json) const;
    [[nodiscard]] Result<Bytes> decompress(const CompressedOutput& output) const;

    // The container, or the restored document, written into `out`: reserved once
    // at the result's size, and again only when a fast path hands over.
    [[nodiscard]] Result<void> compress_to_bytes(BytesView json, OutputSink& out) const;
    [[nodiscard]] Result<void> decompress_from_bytes(BytesView data, OutputSink& out) const;
    // The same as Bytes.
    [[nodiscard]] Result<Bytes> compress_to_bytes(BytesView json) const;
    [[nodiscard]] Result<Bytes> decompress_from_bytes(BytesView data) const;

private:
    struct Rewrite {
        CompressMeta meta;
        std::optional<Bytes> kept;  // the last kept rewrite; none means the input stands
    };
    Rewrite run_strategies(BytesView json) const;
    // The text restored: `text` from `begin` on.
    struct Undone {
        Bytes text;
        std::size_t begin = 0;
    };
    // `read_again` gives `data` anew, for a reading that let it go and then declined.
    [[nodiscard]] Result<Undone> undo(const CompressMeta& meta, Bytes data,
                                      const std::function<Result<Bytes>()>& read_again) const;
    bool undone_together(const CompressMeta& meta) const;

    std::vector<std::unique_ptr<SegmentStrategy>> strategies_;
};

}  // namespace tovak::optimize
