// Codec front end: one call over one of the four methods, whole buffers in memory.
#pragma once

#include <cstdint>

#include "bytes.hpp"
#include "error.hpp"
#include "output_sink.hpp"

namespace tovak::compressors {

enum class Compression : std::uint8_t {
    Gzip = 0,
    Brotli = 1,
    Deflate = 2,
    Optimize = 3,
};

// The result is written into `out`, reserved at its final size; what `out` holds
// after a failure is not a result.
[[nodiscard]] CodecResult<void> compress(BytesView data, Compression method, OutputSink& out);
[[nodiscard]] CodecResult<void> decompress(BytesView data, Compression method, OutputSink& out);

// The same, the result as Bytes.
[[nodiscard]] CodecResult<Bytes> compress(BytesView data, Compression method);
[[nodiscard]] CodecResult<Bytes> decompress(BytesView data, Compression method);

}  // namespace tovak::compressors
