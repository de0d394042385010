// Raw DEFLATE engine shared by the gzip and deflate wrappers: level-6 encoding, and decoding that names its fault.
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

struct Inflated {
    Bytes data;
    std::size_t consumed;  // stream bytes up to the end of the final block, rounded up to a byte
};

// Decodes the one stream that starts at `stream`; bytes after its final block
// are neither decoded nor examined. `size_hint` is the expected output size,
// untrusted: it only chooses the first output buffer, capped by a small multiple
// of the input size (16); without one, the buffer is that multiple, or about the
// input size for a stream that opens with a stored block. A buffer that proves
// too small is replaced by one twice as large and decoding starts over.
// Throws std::bad_alloc when memory runs out.
[[nodiscard]] std::expected<Inflated, Fault> decompress(BytesView stream, std::optional<std::uint32_t> size_hint);

}  // namespace tovak::compressors::raw_deflate
