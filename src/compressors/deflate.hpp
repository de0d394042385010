// Deflate wrapper: a raw DEFLATE stream at level 6, without zlib or gzip framing.
#pragma once

#include "bytes.hpp"
#include "error.hpp"

namespace tovak::compressors::deflate {

// Fails only if the encoder reports a failure ("deflate compression failed: ...").
[[nodiscard]] CodecResult<Bytes> compress(BytesView data);

// Decodes the stream at the start of `data`; bytes after its final block are
// ignored. A stream that ends before its final block (the empty input
// included) fails with "unexpected end of file", an invalid one with
// "corrupt deflate stream", both after "deflate decompression failed: ".
[[nodiscard]] CodecResult<Bytes> decompress(BytesView data);

}  // namespace tovak::compressors::deflate
