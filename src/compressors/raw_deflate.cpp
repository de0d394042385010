// Raw DEFLATE engine: libdeflate on the hot paths; zlib only names the fault once libdeflate has rejected a stream.
#include "compressors/raw_deflate.hpp"

#define ZLIB_CONST
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <new>

namespace tovak::compressors::raw_deflate {
namespace {

constexpr int kLevel = 6;

// libdeflate decodes into one buffer and starts over when it is too small, so
// the first buffer should usually fit: 16 times the input covers text and JSON
// at level 6 in one pass. Untouched capacity costs address space only.
constexpr std::size_t kFirstExpansion = 16;
constexpr std::size_t kMinCapacity = 16 * 1024;
// Once a buffer has proved too small, a size hint is believed only up to this
// many times that proven size; beyond it the buffer doubles.
constexpr std::size_t kHintReach = 4;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
struct InflaterEnd {
    void operator()(z_stream* z) const { inflateEnd(z); }
};

std::unique_ptr<libdeflate_compressor, CompressorDeleter> new_compressor() {
    libdeflate_compressor* c = libdeflate_alloc_compressor(kLevel);
    if (c == nullptr) throw std::bad_alloc();
    return std::unique_ptr<libdeflate_compressor, CompressorDeleter>(c);
}

std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> new_decompressor() {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (d == nullptr) throw std::bad_alloc();
    return std::unique_ptr<libdeflate_decompressor, DecompressorDeleter>(d);
}

std::size_t first_capacity(std::size_t input_size, std::optional<std::uint32_t> hint) {
    const std::size_t cap = input_size > std::numeric_limits<std::size_t>::max() / kFirstExpansion
                                ? std::numeric_limits<std::size_t>::max()
                                : std::max(input_size * kFirstExpansion, kMinCapacity);
    return hint ? std::min<std::size_t>(*hint, cap) : cap;
}

// `current` has just proved too small for the output.
std::size_t next_capacity(std::size_t current, std::optional<std::uint32_t> hint) {
    if (hint && *hint > current && *hint / kHintReach <= current) return *hint;
    if (current > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
    return std::max(current * 2, kMinCapacity);
}

// An encoder stores a block verbatim when it cannot shrink it, so a stream
// that opens with a stored block is most likely about as long as its output.
std::optional<std::uint32_t> stored_stream_hint(BytesView stream) {
    constexpr unsigned kBlockTypeStored = 0;
    if (stream.empty() || ((static_cast<unsigned char>(stream[0]) >> 1) & 3) != kBlockTypeStored) return std::nullopt;
    return static_cast<std::uint32_t>(std::min<std::size_t>(stream.size(), std::numeric_limits<std::uint32_t>::max()));
}

// libdeflate says only "bad data". zlib reads the stream again, its output
// thrown away, to tell a stream cut short from an invalid one.
Fault classify(BytesView stream) {
    z_stream inflater{};
    if (inflateInit2(&inflater, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    const std::unique_ptr<z_stream, InflaterEnd> end_inflater(&inflater);

    std::array<Bytef, 32 * 1024> sink;
    const auto* next = reinterpret_cast<const Bytef*>(stream.data());
    std::size_t left = stream.size();
    for (;;) {
        if (inflater.avail_in == 0) {
            const auto chunk = static_cast<uInt>(std::min<std::size_t>(left, std::numeric_limits<uInt>::max()));
            inflater.next_in = next;
            inflater.avail_in = chunk;
            next += chunk;
            left -= chunk;
        }
        inflater.next_out = sink.data();
        inflater.avail_out = static_cast<uInt>(sink.size());
        switch (inflate(&inflater, Z_NO_FLUSH)) {
        case Z_MEM_ERROR: throw std::bad_alloc();
        case Z_OK:
        case Z_BUF_ERROR:
            // Room left in the sink with no input left: the stream wants more.
            if (inflater.avail_in == 0 && left == 0 && inflater.avail_out != 0) return Fault::UnexpectedEnd;
            break;
        default:
            // A data error, or a stream zlib accepts although libdeflate did
            // not: libdeflate is the decoder of record, so it is corrupt.
            return Fault::Corrupt;
        }
    }
}

}  // namespace

std::size_t compressed_bound(std::size_t size) { return libdeflate_deflate_compress_bound(nullptr, size); }

std::expected<void, std::string_view> append_compressed(BytesView data, Bytes& out) {
    const auto compressor = new_compressor();
    const std::size_t start = out.size();
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor.get(), data.size());
    std::size_t written = 0;
    out.resize_and_overwrite(start + bound, [&](char* buf, std::size_t) {
        written = libdeflate_deflate_compress(compressor.get(), data.data(), data.size(), buf + start, bound);
        return start + written;
    });
    if (written == 0) return std::unexpected("failed to write whole buffer");
    return {};
}

std::expected<Inflated, Fault> decompress(BytesView stream, std::optional<std::uint32_t> size_hint) {
    const auto decompressor = new_decompressor();
    if (!size_hint) size_hint = stored_stream_hint(stream);
    Bytes out;
    std::size_t capacity = first_capacity(stream.size(), size_hint);
    for (;;) {
        // A retry starts over: drop the old buffer first so both never coexist.
        out = Bytes();
        libdeflate_result result = LIBDEFLATE_BAD_DATA;
        std::size_t consumed = 0;
        out.resize_and_overwrite(capacity, [&](char* buf, std::size_t size) {
            std::size_t produced = 0;
            result = libdeflate_deflate_decompress_ex(decompressor.get(), stream.data(), stream.size(), buf, size,
                                                      &consumed, &produced);
            return result == LIBDEFLATE_SUCCESS ? produced : 0;
        });
        if (result == LIBDEFLATE_SUCCESS) return Inflated{std::move(out), consumed};
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE) return std::unexpected(classify(stream));
        capacity = next_capacity(capacity, size_hint);
    }
}

}  // namespace tovak::compressors::raw_deflate
