// Zstandard payload codec of the optimized container: one frame at level 9
// when writing; concatenated frames when reading.
#pragma once

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"

namespace tovak::optimize {

inline constexpr int kZstdLevel = 9;

// Worst-case frame size for `n` input bytes.
std::size_t zstd_compress_bound(std::size_t n);

// Appends one zstd frame holding `data` to `out`; fails with CompressionFailed.
[[nodiscard]] Result<void> zstd_compress_into(BytesView data, Bytes& out);

}  // namespace tovak::optimize
