// SegmentStrategy: one rewrite stage of the Optimize pipeline.
#pragma once

#include <optional>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/format.hpp"

namespace tovak::optimize {

// Implementations are stateless; the driver owns them and calls them in list order.
class SegmentStrategy {
public:
    virtual ~SegmentStrategy() = default;

    virtual BlockType block_type() const = 0;

    // Rewrites the current pipeline text. No value means the strategy declines;
    // the result need not be shorter (the driver decides).
    [[nodiscard]] virtual Result<std::optional<Bytes>> try_compress(BytesView data) const = 0;

    // True only when try_compress is sure to fail or decline on `data`, found
    // at a fraction of its cost (the pipeline passes over both alike); false
    // whenever unsure.
    virtual bool passes_over(BytesView /*data*/) const { return false; }

    // Undoes this stage's rewrite; a text without its blocks comes back unchanged.
    [[nodiscard]] virtual Result<Bytes> decompress(BytesView data) const = 0;
};

}  // namespace tovak::optimize
