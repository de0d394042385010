// Codec front end: one call dispatched over the four methods.
#include "compressors/mod.hpp"

#include "compressors/brotli.hpp"
#include "compressors/deflate.hpp"
#include "compressors/gzip.hpp"
#include "compressors/optimize/compressor.hpp"
#include "heap_release.hpp"

namespace tovak::compressors {
namespace {

// A pipeline built for this call; its error's display text becomes the message.
CodecResult<void> optimize_compress(BytesView data, OutputSink& out) {
    auto packed = optimize::Compressor().compress_to_bytes(data, out);
    if (!packed) return std::unexpected(CodecError::compression(packed.error().display()));
    return {};
}

CodecResult<void> optimize_decompress(BytesView data, OutputSink& out) {
    auto unpacked = optimize::Compressor().decompress_from_bytes(data, out);
    if (!unpacked) return std::unexpected(CodecError::decompression(unpacked.error().display()));
    return {};
}

// The standard formats build their result aside; it is copied in once.
CodecResult<void> put_result(CodecResult<Bytes> result, OutputSink& out) {
    if (!result) return std::unexpected(std::move(result).error());
    put_releasing(out, std::move(*result));
    return {};
}

template <class Call>
CodecResult<Bytes> as_bytes(Call call) {
    Bytes bytes;
    BytesSink sink(bytes);
    auto done = call(sink);
    if (!done) return std::unexpected(std::move(done).error());
    return bytes;
}

}  // namespace

CodecResult<void> compress(BytesView data, Compression method, OutputSink& out) {
    switch (method) {
    case Compression::Gzip: return put_result(gzip::compress(data), out);
    case Compression::Brotli: return put_result(brotli::compress(data), out);
    case Compression::Deflate: return put_result(deflate::compress(data), out);
    case Compression::Optimize: return optimize_compress(data, out);
    }
    // Only the module's Compression members reach here; anything else is refused, not undefined.
    return std::unexpected(CodecError::compression("unknown compression method"));
}

CodecResult<void> decompress(BytesView data, Compression method, OutputSink& out) {
    switch (method) {
    case Compression::Gzip: return put_result(gzip::decompress(data), out);
    case Compression::Brotli: return put_result(brotli::decompress(data), out);
    case Compression::Deflate: return put_result(deflate::decompress(data), out);
    case Compression::Optimize: return optimize_decompress(data, out);
    }
    return std::unexpected(CodecError::decompression("unknown compression method"));
}

CodecResult<Bytes> compress(BytesView data, Compression method) {
    return as_bytes([&](OutputSink& out) { return compress(data, method, out); });
}

CodecResult<Bytes> decompress(BytesView data, Compression method) {
    return as_bytes([&](OutputSink& out) { return decompress(data, method, out); });
}

}  // namespace tovak::compressors
