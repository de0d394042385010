// Brotli wrapper: one Brotli stream at quality 4, window 22.
#pragma once

#include "bytes.hpp"
#include "error.hpp"

namespace tovak::compressors::brotli {

// Fails only if the encoder reports a failure ("brotli compression failed: Invalid Data").
[[nodiscard]] CodecResult<Bytes> compress(BytesView data);

// Decodes the stream at the start of `data`; bytes after its end are ignored.
// Faults read "brotli decompression failed: " and "Invalid Data" (an invalid
// stream) or "unexpected end of file" (a stream cut short, the empty input
// included); partial output is never returned.
[[nodiscard]] CodecResult<Bytes> decompress(BytesView data);

}  // namespace tovak::compressors::brotli
