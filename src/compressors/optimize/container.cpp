// Optimized container writing and reading, with every check in order.
#include "compressors/optimize/container.hpp"

#include "compressors/optimize/header_parser.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/zstd_codec.hpp"
#include "try.hpp"

namespace tovak::optimize {

namespace {

// Every container starts with these four bytes, and read_parts compares the first four input bytes
// against them.
constexpr BytesView kMagic = "XKQB";
// 4 magic bytes, 1 version byte and 4 length bytes make 9, so the JSON header always starts at
// offset 9.
constexpr std::size_t kPrefixSize = 9;  // magic, version byte, header length

// Emits an object with "version" and then "strategies", the names in application order; 128 is
// only the initial reserve.
Bytes write_header(const CompressMeta& meta) {
    JsonWriter w = JsonWriter::with_capacity(128);
    w.begin_object();
    w.key("version");
    w.i64(meta.version);
    w.key("strategies");
    w.begin_array();
    for (const std::string& name : meta.strategies) w.string(name);
    w.end_array();
    w.end_object();
    return std::move(w).into_bytes();
}

}  // namespace

Result<Bytes> CompressedOutput::serialize(const CompressedOutput& output) {
    return serialize_parts(output.meta, output.data);
}

Result<Bytes> CompressedOutput::serialize_parts(const CompressMeta& meta, BytesView data) {
    const Bytes header = write_header(meta);
    // The frame's room is taken by zstd_compress_into, once it has readied the context.
    Bytes out;
    out.reserve(kPrefixSize + header.size());
    out.append(kMagic);
    out.push_back(static_cast<char>(kContainerVersion));
    const auto h = static_cast<std::uint32_t>(header.size());
    // The length is stored most significant byte first, so a 300-byte header is written as 00 00
    // 01 2C.
    const char length[4] = {static_cast<char>(h >> 24), static_cast<char>(h >> 16), static_cast<char>(h >> 8),
                            static_cast<char>(h)};
    out.append(length, 4);
    out.append(header);
    TOVAK_TRY(zstd_compress_into(data, out));
    return out;
}

Result<ContainerParts> CompressedOutput::read_parts(BytesView bytes) {
    // Rejects any input shorter than the full 9-byte prefix; a 9-byte input with length 0 still
    // reaches the header parse.
    if (bytes.size() <= 8) return std::unexpected(OptimizeError::invalid_format("Data too short"));
    if (bytes.substr(0, 4) != kMagic) return std::unexpected(OptimizeError::invalid_format("Invalid magic bytes"));
    const auto version = static_cast<std::uint8_t>(bytes[4]);
    if (version != kContainerVersion) return std::unexpected(OptimizeError::unsupported_version(version));
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    const std::uint32_t h = byte(5) << 24 | byte(6) << 16 | byte(7) << 8 | byte(8);
    // With at least 9 bytes present, the subtraction cannot wrap, and no sum is formed that could
    // overflow. For example, a 20-byte input with h = 11 passes and leaves an empty payload.
    if (bytes.size() - kPrefixSize < h) return std::unexpected(OptimizeError::invalid_format("Data too short for meta"));

    auto doc = parse_header(bytes.substr(kPrefixSize, h));
    if (!doc) return std::unexpected(std::move(doc).error());
    // These checks run in a fixed order (object, then version, then strategies), so each fault's
    // message tells which check failed first.
    if (!doc->is_object) return std::unexpected(OptimizeError::deserialization_failed("Expected object"));
    if (!doc->version) return std::unexpected(OptimizeError::deserialization_failed("Missing version"));
    if (!doc->strategies) return std::unexpected(OptimizeError::deserialization_failed("Missing strategies"));

    ContainerParts parts;
    // A header version of 259 is therefore stored as 3.
    parts.meta.version = static_cast<std::uint8_t>(*doc->version);  // modulo 256
    parts.meta.strategies = std::move(*doc->strategies);
    // The payload is a view into `bytes`, so `bytes` must outlive the returned parts.
    parts.payload = bytes.substr(kPrefixSize + h);
    return parts;
}

Result<CompressedOutput> CompressedOutput::deserialize(BytesView bytes) {
    TOVAK_TRY_ASSIGN(ContainerParts parts, read_parts(bytes));
    CompressedOutput output{std::move(parts.meta), {}};
    BytesSink data(output.data);
    // Unlike read_parts, deserialize decodes the whole payload into output.data before returning.
    TOVAK_TRY(decode_payload(parts.payload, data));
    return output;
}

Result<void> decode_payload(BytesView payload, OutputSink& out) {
    // An empty payload is an empty text, so no zstd frame is read, and the sink still gets its
    // reservation, at zero.
    if (payload.empty()) {
        out.reserve(0);
        return {};
    }
    return zstd_decompress_into(payload, out);
}

}  // namespace tovak::optimize
