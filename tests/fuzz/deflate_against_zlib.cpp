// Raw deflate decoding against zlib's: every stream zlib reads whole, we read to the same bytes and stop at
// the same byte, also inside a gzip member, and call a proper prefix of it cut short.
#define ZLIB_CONST
#include <zlib.h>

#include <array>
#include <string>

#include "compressors/mod.hpp"
#include "compressors/raw_deflate.hpp"
#include "exact_buffer.hpp"
#include "fuzz_support.hpp"

namespace {

namespace raw_deflate = tovak::compressors::raw_deflate;
using tovak::Bytes;
using tovak::BytesView;

struct Reference {
    bool complete = false;  // zlib read a whole stream, and its output was small enough to keep
    Bytes data;
    std::size_t consumed = 0;
};

Reference zlib_inflate(BytesView stream) {
    Reference reference;
    z_stream inflater{};
    if (inflateInit2(&inflater, -MAX_WBITS) != Z_OK) fuzz::fail("inflateInit2");
    inflater.next_in = reinterpret_cast<const Bytef*>(stream.data());
    inflater.avail_in = static_cast<uInt>(stream.size());
    std::array<char, 64 * 1024> chunk;
    for (;;) {
        inflater.next_out = reinterpret_cast<Bytef*>(chunk.data());
        inflater.avail_out = static_cast<uInt>(chunk.size());
        const int status = inflate(&inflater, Z_NO_FLUSH);
        reference.data.append(chunk.data(), chunk.size() - inflater.avail_out);
        if (status == Z_STREAM_END) {
            reference.complete = true;
            reference.consumed = stream.size() - inflater.avail_in;
            break;
        }
        if ((status != Z_OK && status != Z_BUF_ERROR) || inflater.avail_in == 0 ||
            reference.data.size() > fuzz::kMaxCheckedOutput)
            break;
    }
    inflateEnd(&inflater);
    return reference;
}

std::string le32(std::uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const BytesView stream = fuzz::as_view(data, size);
    const auto ours = raw_deflate::decompress(stream, std::nullopt, raw_deflate::Checksum::Crc32);
    const Reference reference = zlib_inflate(stream);
    if (!reference.complete) return 0;

    fuzz::check(ours.has_value(), "zlib reads the stream, we do not",
                ours ? "" : raw_deflate::fault_text(ours.error()));
    fuzz::check(ours->data == reference.data, "decoded bytes differ from zlib's");
    fuzz::check(ours->consumed == reference.consumed, "the stream ends at another byte than zlib says");
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(reference.data.data()), static_cast<uInt>(reference.data.size())));
    fuzz::check(ours->crc32 == crc, "CRC-32 differs from zlib's");

    // In a gzip member the trailer starts at the byte after the stream, whatever follows it.
    const Bytes member = Bytes("\x1F\x8B\x08\0\0\0\0\0\0\xFF", 10) + Bytes(stream.substr(0, reference.consumed)) +
                         le32(crc) + le32(static_cast<std::uint32_t>(reference.data.size())) +
                         Bytes(stream.substr(reference.consumed));
    const auto gzip = tovak::compressors::decompress(ExactBuffer(member), tovak::compressors::Compression::Gzip);
    fuzz::check(gzip && *gzip == reference.data, "the same stream in a gzip member does not decode",
                gzip ? "" : gzip.error().display());

    // A proper prefix, chosen by the input, is cut short.
    if (reference.consumed > 0) {
        const std::size_t cut = (static_cast<std::size_t>(data[0]) << 8 | data[size - 1]) % reference.consumed;
        const auto prefix = raw_deflate::decompress(ExactBuffer(stream.substr(0, cut)), std::nullopt,
                                                    raw_deflate::Checksum::Skip);
        fuzz::check(!prefix && prefix.error() == raw_deflate::Fault::UnexpectedEnd,
                    "a proper prefix is not reported cut short", std::to_string(cut));
    }
    return 0;
}
