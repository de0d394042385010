// The payload decoder that writes straight into the result, held against the
// streaming path: the same bytes or the same error, and no reservation beyond
// what the payload, or output the frames really gave, makes believable.
#pragma once

#include <zstd.h>

#include <algorithm>
#include <limits>
#include <string>

#include "compressors/optimize/zstd_codec.hpp"
#include "fuzz_support.hpp"
#include "recording_sink.hpp"

namespace fuzz {

// Output the streaming decoder gives before it stops, at a fault or at the end;
// counted up to a limit, past which no reservation is out of bounds.
inline std::size_t output_before_stop(tovak::BytesView payload) {
    constexpr std::size_t kLimit = std::size_t{1} << 32;
    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    std::string drop(std::size_t{1} << 16, '\0');
    ZSTD_inBuffer in{payload.data(), payload.size(), 0};
    std::size_t produced = 0;
    while (produced < kLimit) {
        ZSTD_outBuffer out{drop.data(), drop.size(), 0};
        const std::size_t left = ZSTD_decompressStream(dctx, &out, &in);
        if (ZSTD_isError(left)) break;
        produced += out.pos;
        if (in.pos == in.size && (left == 0 || out.pos == 0)) break;
    }
    ZSTD_freeDCtx(dctx);
    return produced < kLimit ? produced : std::numeric_limits<std::size_t>::max();
}

inline void check_payload_paths(tovak::BytesView payload) {
    namespace opt = tovak::optimize;
    const auto exact = opt::zstd_decompress(payload);
    RecordingSink sink;
    const auto direct = opt::zstd_decompress_into(payload, sink);
    if (exact.has_value() != direct.has_value())
        fail("direct and streaming payload decoders disagree on failing",
             exact ? direct.error().display() : exact.error().display());
    if (exact) {
        check(sink.bytes == *exact, "direct and streaming payload decoders give other bytes");
        check(!sink.sizes.empty() && sink.sizes.back() == exact->size(), "result not reserved at its size");
    } else {
        check(direct.error() == exact.error(), "direct and streaming payload decoders give other errors",
              direct.error().display() + "\n" + exact.error().display());
    }
    const std::size_t backing = std::max(payload.size(), output_before_stop(payload));
    for (const std::size_t size : sink.sizes)
        check(size <= opt::zstd_believable_size(backing), "a reservation beyond what backs it",
              std::to_string(size) + " for " + std::to_string(backing) + " backing bytes");
}

}  // namespace fuzz
