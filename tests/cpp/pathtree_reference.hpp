// The path-tree decoder as its definition reads: one step-by-step walk, each
// block read exactly. The oracle that the decoder is held against.
#pragma once

#include <optional>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/block_marker.hpp"
#include "compressors/optimize/strategies/pathtree/rebuild.hpp"
#include "reference_walk.hpp"

namespace pathtree_reference {

inline tovak::optimize::Result<std::optional<tovak::Bytes>> hook(tovak::BytesView object) {
    if (!tovak::optimize::block_marker::is_block(object, "path_tree")) return std::nullopt;
    return tovak::optimize::pathtree::rebuild_exact(object);
}

inline tovak::optimize::Result<tovak::Bytes> decompress(tovak::BytesView text) {
    auto walked = tovak::optimize::reference::walk(text, hook);
    if (!walked) return std::unexpected(walked.error());
    return *walked ? std::move(**walked) : tovak::Bytes(text);
}

}  // namespace pathtree_reference
