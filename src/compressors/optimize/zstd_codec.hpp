// Zstandard payload codec of the optimized container: one frame at level 9
// when writing; concatenated frames when reading.
#pragma once

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "output_sink.hpp"

namespace tovak::optimize {

inline constexpr int kZstdLevel = 9;

// Appends one zstd frame holding `data` to `out`; fails with CompressionFailed.
[[nodiscard]] Result<void> zstd_compress_into(BytesView data, Bytes& out);

// Decodes a non-empty payload of one or more concatenated frames, streaming into
// a buffer that grows as output arrives; fails with DecompressionFailed.
[[nodiscard]] Result<Bytes> zstd_decompress(BytesView payload);

// The largest declared size that `backing` bytes make believable.
std::size_t zstd_believable_size(std::size_t backing);

// The same bytes and errors as zstd_decompress, written into `out`. One whole
// frame that declares its size is decoded in one pass straight into the result,
// reserved once at that size. The size is believed only up to what the payload
// makes believable, or past that what output decoded from the frame's start
// does, so that no reservation exceeds zstd_believable_size of the payload or
// of the frame's real content. Anything else, and any fault, goes the streaming
// way, reserving the result once it is whole.
[[nodiscard]] Result<void> zstd_decompress_into(BytesView payload, OutputSink& out);

}  // namespace tovak::optimize
