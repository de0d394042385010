// Optimized container: "XKQB", version byte 3, big-endian header length, JSON header, zstd payload.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "output_sink.hpp"

namespace tovak::optimize {

inline constexpr std::uint8_t kContainerVersion = 3;

struct CompressMeta {
    std::vector<std::string> strategies;  // header names, in application order
    std::uint8_t version = kContainerVersion;

    friend bool operator==(const CompressMeta&, const CompressMeta&) = default;
};

// A container read and checked up to its payload, which stays compressed and
// borrowed from the input.
struct ContainerParts {
    CompressMeta meta;
    BytesView payload;
};

struct CompressedOutput {
    CompressMeta meta;
    Bytes data;  // the pipeline text before payload compression

    // Writes the container with one large allocation, the frame's room; fails only if zstd does.
    [[nodiscard]] static Result<Bytes> serialize(const CompressedOutput& output);
    // The same from borrowed parts, so that a caller holding `data` as a view need not copy it.
    [[nodiscard]] static Result<Bytes> serialize_parts(const CompressMeta& meta, BytesView data);
    // Reads and checks a container; sizes from the input are never trusted for allocation.
    [[nodiscard]] static Result<CompressedOutput> deserialize(BytesView bytes);
    // Every check of deserialize before the payload's, in the same order.
    [[nodiscard]] static Result<ContainerParts> read_parts(BytesView bytes);

    friend bool operator==(const CompressedOutput&, const CompressedOutput&) = default;
};

// Decodes a payload (empty, or concatenated zstd frames) into `out`.
[[nodiscard]] Result<void> decode_payload(BytesView payload, OutputSink& out);

}  // namespace tovak::optimize
