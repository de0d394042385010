// Deflate wrapper: the raw DEFLATE engine with this method's messages.
#include "compressors/deflate.hpp"

#include <optional>
#include <string>

#include "compressors/raw_deflate.hpp"

namespace tovak::compressors::deflate {

// The engine's own error text is kept after this method's prefix, so a caller can tell which
// wrapper failed.
CodecResult<Bytes> compress(BytesView data) {
    Bytes out;
    if (auto written = raw_deflate::append_compressed(data, out); !written)
        return std::unexpected(CodecError::compression("deflate compression failed: " + std::string(written.error())));
    return out;
}

CodecResult<Bytes> decompress(BytesView data) {
    // No size hint is passed, since raw DEFLATE records no output size, and Checksum::Skip is
    // passed since the stream carries no checksum to compare.
    auto inflated = raw_deflate::decompress(data, std::nullopt, raw_deflate::Checksum::Skip);
    if (!inflated)
        return std::unexpected(CodecError::decompression("deflate decompression failed: " +
                                                         std::string(raw_deflate::fault_text(inflated.error()))));
    // The consumed count is dropped, so any bytes past the final block are ignored.
    return std::move(inflated->data);
}

}  // namespace tovak::compressors::deflate
