// Brotli wrapper: one-shot encoding, streaming decoding into output that grows as it arrives.
#include "compressors/brotli.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace tovak::compressors::brotli {
namespace {

constexpr int kQuality = 4;
constexpr int kWindowBits = 22;

// Reserving a bounded multiple of the input spares most regrowth copies of
// the output; capacity that is never written costs address space only.
constexpr std::size_t kReserveExpansion = 4;
constexpr std::size_t kMinReserve = 16 * 1024;

constexpr std::string_view kInvalidData = "Invalid Data";
constexpr std::string_view kUnexpectedEnd = "unexpected end of file";

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

std::unexpected<CodecError> decompression_fault(std::string_view text) {
    return std::unexpected(CodecError::decompression("brotli decompression failed: " + std::string(text)));
}

}  // namespace

CodecResult<Bytes> compress(BytesView data) {
    const std::size_t bound = BrotliEncoderMaxCompressedSize(data.size());
    bool ok = bound != 0;
    Bytes out;
    if (ok) {
        out.resize_and_overwrite(bound, [&](char* buf, std::size_t size) {
            ok = BrotliEncoderCompress(kQuality, kWindowBits, BROTLI_MODE_GENERIC, data.size(),
                                       reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                                       reinterpret_cast<std::uint8_t*>(buf)) == BROTLI_TRUE;
            return ok ? size : 0;
        });
    }
    if (!ok) return std::unexpected(CodecError::compression("brotli compression failed: " + std::string(kInvalidData)));
    return out;
}

CodecResult<Bytes> decompress(BytesView data) {
    const std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) throw std::bad_alloc();

    Bytes out;
    out.reserve(std::max(kMinReserve, std::min(data.size(), out.max_size() / kReserveExpansion) * kReserveExpansion));
    std::size_t available_in = data.size();
    const auto* next_in = reinterpret_cast<const std::uint8_t*>(data.data());
    for (;;) {
        // The decoder keeps its output in its own window; we take it from
        // there, so the output grows only by what was really decoded.
        std::size_t available_out = 0;
        const BrotliDecoderResult result =
            BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, nullptr, nullptr);
        std::size_t taken = 0;
        const std::uint8_t* chunk = BrotliDecoderTakeOutput(decoder.get(), &taken);
        out.append(reinterpret_cast<const char*>(chunk), taken);
        switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS: return out;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: break;
        // All of the input was given: asking for more means it was cut short.
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: return decompression_fault(kUnexpectedEnd);
        case BROTLI_DECODER_RESULT_ERROR: return decompression_fault(kInvalidData);
        }
    }
}

}  // namespace tovak::compressors::brotli
