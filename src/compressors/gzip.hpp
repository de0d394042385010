// Gzip wrapper: one gzip member at level 6, first member only when reading.
#pragma once

#include "bytes.hpp"
#include "error.hpp"

namespace tovak::compressors::gzip {

// One member whose header is exactly 1F 8B 08 00 00000000 00 FF (no optional
// fields, modification time 0, operating system unknown). Fails only if the
// encoder reports a failure ("gzip compression failed: ...").
[[nodiscard]] CodecResult<Bytes> compress(BytesView data);

// Decodes the first member; whatever follows its trailer is ignored. Faults
// read "gzip decompression failed: " and one of "unexpected end of file",
// "invalid gzip header", "gzip header field too long", "corrupt deflate stream"
// and "corrupt gzip stream does not have a matching checksum".
[[nodiscard]] CodecResult<Bytes> decompress(BytesView data);

}  // namespace tovak::compressors::gzip
