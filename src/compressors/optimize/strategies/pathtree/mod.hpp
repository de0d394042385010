// PathTreeStrategy: arrays of records keyed by file-system paths become trees of path segments, and back.
#pragma once

#include <optional>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/strategy.hpp"

namespace tovak::optimize {

// Stateless. Compression declines rather than write a block that would not
// read back to the same records (see compress.cpp for the cases).
class PathTreeStrategy final : public SegmentStrategy {
public:
    BlockType block_type() const override;

    // The text with each path-keyed array that a tree stores in fewer bytes
    // replaced by its block; no value when there is none. Fails with
    // DeserializationFailed on a text whose first value cannot be read.
    [[nodiscard]] Result<std::optional<Bytes>> try_compress(BytesView data) const override;

    // Clear where no string of the text can be a path (see screen.hpp).
    std::unique_ptr<TextScreen> screen(BytesView data) const override;

    // Every block in the text turned back into its array (records in tree
    // order, the path member first); a text without blocks comes back as a copy.
    [[nodiscard]] Result<Bytes> decompress(BytesView data) const override;
};

}  // namespace tovak::optimize
