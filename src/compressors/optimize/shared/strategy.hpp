// SegmentStrategy: one rewrite stage of the Optimize pipeline.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/format.hpp"

namespace tovak::optimize {

// A strategy's screen of one text: read in consecutive ranges, it tells, at a
// fraction of the analysis' cost, that the strategy is sure to decline or fail
// on the text (the pipeline passes over both alike).
class TextScreen {
public:
    virtual ~TextScreen() = default;

    // Reads [from, to), the next range of the text the screen was made for
    // (bytes around it may be looked at); false once the text may hold
    // something the strategy rewrites, after which it is not called again.
    // Ranges other than the last are whole multiples of 64 bytes.
    virtual bool clear(std::size_t from, std::size_t to) = 0;
};

// Implementations are stateless; the driver owns them and calls them in list order.
class SegmentStrategy {
public:
    virtual ~SegmentStrategy() = default;

    virtual BlockType block_type() const = 0;

    // Rewrites the current pipeline text. No value means the strategy declines;
    // the result need not be shorter (the driver decides).
    [[nodiscard]] virtual Result<std::optional<Bytes>> try_compress(BytesView data) const = 0;

    // The screen of `data`, which must outlive it; none when the strategy
    // cannot be sure of a decline before its analysis.
    virtual std::unique_ptr<TextScreen> screen(BytesView /*data*/) const { return nullptr; }

    // True only when the whole of `data` clears the screen: try_compress is
    // then sure to fail or decline on it.
    bool passes_over(BytesView data) const {
        const std::unique_ptr<TextScreen> s = screen(data);
        return s != nullptr && s->clear(0, data.size());
    }

    // Undoes this stage's rewrite; a text without its blocks comes back unchanged.
    [[nodiscard]] virtual Result<Bytes> decompress(BytesView data) const = 0;
};

}  // namespace tovak::optimize
