// Gzip wrapper: our own member header and trailer around the raw DEFLATE engine.
#include "compressors/gzip.hpp"

#include <libdeflate.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "compressors/raw_deflate.hpp"
#include "try.hpp"

namespace tovak::compressors::gzip {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kHeader = "\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\xFF"sv;
constexpr std::size_t kTrailerSize = 8;  // CRC-32, then the input size modulo 2^32

constexpr std::uint8_t kFlagHeaderCrc = 0x02;
constexpr std::uint8_t kFlagExtra = 0x04;
constexpr std::uint8_t kFlagName = 0x08;
constexpr std::uint8_t kFlagComment = 0x10;
constexpr std::uint8_t kReservedFlags = 0xE0;

// Longest file name or comment read, without its terminating zero: the same
// 16-bit limit the format puts on the extra field.
constexpr std::size_t kMaxTextField = 0xFFFF;

constexpr std::string_view kInvalidHeader = "invalid gzip header";
constexpr std::string_view kFieldTooLong = "gzip header field too long";
constexpr std::string_view kChecksumMismatch = "corrupt gzip stream does not have a matching checksum";

constexpr std::string_view kUnexpectedEnd = raw_deflate::fault_text(raw_deflate::Fault::UnexpectedEnd);

std::uint8_t byte_at(BytesView data, std::size_t i) { return static_cast<std::uint8_t>(data[i]); }

std::uint32_t read_le32(BytesView data) {
    return byte_at(data, 0) | byte_at(data, 1) << 8 | byte_at(data, 2) << 16 | static_cast<std::uint32_t>(byte_at(data, 3)) << 24;
}

void append_le32(Bytes& out, std::uint32_t value) {
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 24)};
    out.append(bytes, sizeof bytes);
}

// Size of the zero-terminated field at the start of `rest`, its zero included.
std::expected<std::size_t, std::string_view> text_field_size(BytesView rest) {
    if (const std::size_t zero = rest.substr(0, kMaxTextField + 1).find('\0'); zero != BytesView::npos)
        return zero + 1;
    return std::unexpected(rest.size() > kMaxTextField ? kFieldTooLong : kUnexpectedEnd);
}

// Size of the member header at the start of `data`, optional fields included.
std::expected<std::size_t, std::string_view> header_size(BytesView data) {
    if (data.size() < kHeader.size()) return std::unexpected(kUnexpectedEnd);
    const std::uint8_t flags = byte_at(data, 3);
    if (data.substr(0, 3) != kHeader.substr(0, 3) || (flags & kReservedFlags) != 0)
        return std::unexpected(kInvalidHeader);

    std::size_t pos = kHeader.size();
    if (flags & kFlagExtra) {
        if (data.size() - pos < 2) return std::unexpected(kUnexpectedEnd);
        const std::size_t extra_size = byte_at(data, pos) | byte_at(data, pos + 1) << 8;
        pos += 2;
        if (data.size() - pos < extra_size) return std::unexpected(kUnexpectedEnd);
        pos += extra_size;
    }
    for (const std::uint8_t text_flag : {kFlagName, kFlagComment}) {
        if (flags & text_flag) {
            TOVAK_TRY_ASSIGN(const std::size_t field_size, text_field_size(data.substr(pos)));
            pos += field_size;
        }
    }
    // The header CRC-16 is skipped unchecked, as common readers do.
    if (flags & kFlagHeaderCrc) {
        if (data.size() - pos < 2) return std::unexpected(kUnexpectedEnd);
        pos += 2;
    }
    return pos;
}

std::unexpected<CodecError> decompression_fault(std::string_view text) {
    return std::unexpected(CodecError::decompression("gzip decompression failed: " + std::string(text)));
}

}  // namespace

CodecResult<Bytes> compress(BytesView data) {
    Bytes out;
    out.reserve(kHeader.size() + raw_deflate::compressed_bound(data.size()) + kTrailerSize);
    out.append(kHeader);
    if (auto written = raw_deflate::append_compressed(data, out); !written)
        return std::unexpected(CodecError::compression("gzip compression failed: " + std::string(written.error())));
    append_le32(out, libdeflate_crc32(0, data.data(), data.size()));
    append_le32(out, static_cast<std::uint32_t>(data.size()));
    return out;
}

CodecResult<Bytes> decompress(BytesView data) {
    const auto header = header_size(data);
    if (!header) return decompression_fault(header.error());
    const BytesView body = data.substr(*header);

    // A lone member ends with its output size: good enough to size the output
    // buffer, which the engine bounds by the input size, and never trusted beyond that.
    std::optional<std::uint32_t> size_hint;
    if (body.size() >= kTrailerSize) size_hint = read_le32(data.substr(data.size() - 4));

    auto inflated = raw_deflate::decompress(body, size_hint, raw_deflate::Checksum::Crc32);
    if (!inflated) return decompression_fault(raw_deflate::fault_text(inflated.error()));

    const BytesView trailer = body.substr(inflated->consumed);
    if (trailer.size() < kTrailerSize) return decompression_fault(kUnexpectedEnd);
    if (read_le32(trailer) != inflated->crc32 ||
        read_le32(trailer.substr(4)) != static_cast<std::uint32_t>(inflated->data.size()))
        return decompression_fault(kChecksumMismatch);
    return std::move(inflated->data);
}

}  // namespace tovak::compressors::gzip
