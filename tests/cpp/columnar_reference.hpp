// The columnar decoder as its definition reads: blocks rebuilt by the letter,
// walk after walk with the step-by-step walk until a walk changes nothing. The
// oracle that the decoder's readings are held against.
#pragma once

#include <optional>
#include <string>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/columnar/rebuild.hpp"
#include "reference_walk.hpp"

namespace columnar_reference {

inline tovak::optimize::Result<std::optional<tovak::Bytes>> hook(tovak::BytesView object) {
    if (!tovak::optimize::is_columnar_format(object)) return std::nullopt;
    return tovak::optimize::columnar::rebuild_block_exact(object);
}

inline tovak::optimize::Result<tovak::Bytes> passes(tovak::BytesView text) {
    namespace columnar = tovak::optimize::columnar;
    tovak::Bytes current(text);
    for (std::size_t pass = 1;; ++pass) {
        auto walked = tovak::optimize::reference::walk(tovak::BytesView(current), hook);
        if (!walked) return std::unexpected(walked.error());
        if (!*walked) return current;
        if (pass > columnar::kMaxBlockNesting)
            return std::unexpected(tovak::optimize::OptimizeError::decompression_failed(
                "blocks nest more than " + std::to_string(columnar::kMaxBlockNesting) + " levels deep"));
        current = std::move(**walked);
    }
}

}  // namespace columnar_reference
