// Raw DEFLATE engine shared by the gzip and deflate wrappers: level-6 encoding, and one-pass decoding that names its fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "bytes.hpp"

namespace tovak::compressors::raw_deflate {

// Appends the level-6 encoding of `data` to `out`. Fails only if the encoder
// overruns its own worst-case bound; the error is the text to report.
// Throws std::bad_alloc when memory runs out.
[[nodiscard]] std::expected<void, std::string_view> append_compressed(BytesView data, Bytes& out);

// Worst-case size of the encoding of `size` input bytes.
std::size_t compressed_bound(std::size_t size);

enum class Fault : std::uint8_t {
    UnexpectedEnd,  // every byte read was valid, but the stream stopped before its final block ended
    Corrupt,        // the bytes read are not a valid stream
};

constexpr std::string_view fault_text(Fault fault) {
    return fault == Fault::UnexpectedEnd ? "unexpected end of file" : "corrupt deflate stream";
}

// Whether decoding also computes the CRC-32 of the output (gzip's checksum),
// in the streaming decoder while each piece of output is still in cache.
enum class Checksum : bool { Skip, Crc32 };

struct Inflated {
    Bytes data;
    std::size_t consumed;  // stream bytes up to the end of the final block, rounded up to a byte
    std::uint32_t crc32;   // CRC-32 of `data` when asked for, else 0
};

// Decodes the one stream that starts at `stream`; bytes after its final block
// are neither decoded nor examined. Nothing is decoded twice: a stream short
// enough that its largest possible output is small is decoded in one call into
// a buffer of that size; any other is read once, its output growing as it is
// decoded. (A short stream that the one-call decoder rejects is read again by
// the streaming one, which has the last word and names the fault.) `size_hint`
// is the expected output size, untrusted: it only chooses the first output
// buffer, never beyond a bound tied to the input size; without one the first
// buffer is a multiple of the input, or about the input size for a stream that
// opens with a stored block. Throws std::bad_alloc when memory runs out.
[[nodiscard]] std::expected<Inflated, Fault> decompress(BytesView stream, std::optional<std::uint32_t> size_hint,
                                                        Checksum checksum);

}  // namespace tovak::compressors::raw_deflate
