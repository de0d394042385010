// Codec front end: one call over one of the four methods, whole buffers in memory.
#pragma once

#include <cstdint>

#include "bytes.hpp"
#include "error.hpp"

namespace tovak::compressors {

enum class Compression : std::uint8_t {
    Gzip = 0,
    Brotli = 1,
    Deflate = 2,
    Optimize = 3,
};

[[nodiscard]] CodecResult<Bytes> compress(BytesView data, Compression method);
[[nodiscard]] CodecResult<Bytes> decompress(BytesView data, Compression method);

}  // namespace tovak::compressors
