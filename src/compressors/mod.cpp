// Codec front end: one call dispatched over the four methods.
#include "compressors/mod.hpp"

#include "compressors/brotli.hpp"
#include "compressors/deflate.hpp"
#include "compressors/gzip.hpp"
#include "compressors/optimize/compressor.hpp"

namespace tovak::compressors {
namespace {

// A pipeline built for this call; its error's display text becomes the message.
CodecResult<Bytes> optimize_compress(BytesView data) {
    auto packed = optimize::Compressor().compress_to_bytes(data);
    if (!packed) return std::unexpected(CodecError::compression(packed.error().display()));
    return std::move(*packed);
}

CodecResult<Bytes> optimize_decompress(BytesView data) {
    auto unpacked = optimize::Compressor().decompress_from_bytes(data);
    if (!unpacked) return std::unexpected(CodecError::decompression(unpacked.error().display()));
    return std::move(*unpacked);
}

}  // namespace

CodecResult<Bytes> compress(BytesView data, Compression method) {
    switch (method) {
    case Compression::Gzip: return gzip::compress(data);
    case Compression::Brotli: return brotli::compress(data);
    case Compression::Deflate: return deflate::compress(data);
    case Compression::Optimize: return optimize_compress(data);
    }
    // Only the module's Compression members reach here; anything else is refused, not undefined.
    return std::unexpected(CodecError::compression("unknown compression method"));
}

CodecResult<Bytes> decompress(BytesView data, Compression method) {
    switch (method) {
    case Compression::Gzip: return gzip::decompress(data);
    case Compression::Brotli: return brotli::decompress(data);
    case Compression::Deflate: return deflate::decompress(data);
    case Compression::Optimize: return optimize_decompress(data);
    }
    return std::unexpected(CodecError::decompression("unknown compression method"));
}

}  // namespace tovak::compressors
