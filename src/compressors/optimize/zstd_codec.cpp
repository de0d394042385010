// Zstandard payload codec; contexts are reused per thread to spare their setup cost.
#include "compressors/optimize/zstd_codec.hpp"

#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "heap_release.hpp"
#include "try.hpp"

namespace tovak::optimize {

namespace {

struct CCtxDeleter {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DCtxDeleter {
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

ZSTD_CCtx* thread_cctx() {
    thread_local std::unique_ptr<ZSTD_CCtx, CCtxDeleter> cctx(ZSTD_createCCtx());
    return cctx.get();
}

ZSTD_DCtx* thread_dctx() {
    thread_local std::unique_ptr<ZSTD_DCtx, DCtxDeleter> dctx(ZSTD_createDCtx());
    return dctx.get();
}

// First output reservation of the streaming path: the declared size when believable.
std::size_t initial_capacity(BytesView payload) {
    const unsigned long long declared = ZSTD_getFrameContentSize(payload.data(), payload.size());
    if (declared == ZSTD_CONTENTSIZE_UNKNOWN || declared == ZSTD_CONTENTSIZE_ERROR) return payload.size() * 4 + 4096;
    return static_cast<std::size_t>(std::min<unsigned long long>(declared, zstd_believable_size(payload.size())));
}

constexpr BytesView kFrameMagic("\x28\xB5\x2F\xFD", 4);

// The content size a payload declares when it is exactly one whole regular frame.
std::optional<std::size_t> one_frame_size(BytesView payload) {
    if (!payload.starts_with(kFrameMagic)) return std::nullopt;  // skippable frames decode another way
    const unsigned long long declared = ZSTD_getFrameContentSize(payload.data(), payload.size());
    if (declared == ZSTD_CONTENTSIZE_UNKNOWN || declared == ZSTD_CONTENTSIZE_ERROR ||
        declared > static_cast<unsigned long long>(std::numeric_limits<std::ptrdiff_t>::max()))
        return std::nullopt;
    // Reads the block headers only: rules out a cut frame and anything after the frame.
    if (ZSTD_findFrameCompressedSize(payload.data(), payload.size()) != payload.size()) return std::nullopt;
    return static_cast<std::size_t>(declared);
}

// Decodes the frame's start, dropping the output, until the output so far makes
// `declared` believable; false when the frame fails or ends first (then it lied).
bool output_backs(ZSTD_DCtx* dctx, BytesView payload, std::size_t declared) {
    constexpr std::size_t kDropSize = std::size_t{1} << 16;
    const auto drop = std::make_unique_for_overwrite<char[]>(kDropSize);
    ZSTD_DCtx_reset(dctx, ZSTD_reset_session_only);
    ZSTD_inBuffer in{payload.data(), payload.size(), 0};
    std::size_t produced = 0;
    for (;;) {
        ZSTD_outBuffer o{drop.get(), kDropSize, 0};
        const std::size_t left = ZSTD_decompressStream(dctx, &o, &in);
        if (ZSTD_isError(left)) return false;
        produced += o.pos;
        if (zstd_believable_size(produced) >= declared) return true;
        if (left == 0 || (o.pos == 0 && in.pos == in.size)) return false;
    }
}

// One decoder call with room for the whole content: zstd then decodes the frame
// in one pass, as the streaming path's first call does when its first reservation
// holds the frame. True only when it produced exactly `size` bytes from all of `payload`.
bool decode_in_one_pass(ZSTD_DCtx* dctx, BytesView payload, char* out, std::size_t size) {
    ZSTD_DCtx_reset(dctx, ZSTD_reset_session_only);
    ZSTD_inBuffer in{payload.data(), payload.size(), 0};
    ZSTD_outBuffer o{out, size, 0};
    return ZSTD_decompressStream(dctx, &o, &in) == 0 && in.pos == in.size && o.pos == size;
}

}  // namespace

// A frame's declared size is believed up to this multiple of the bytes that back
// it: the payload, or output already decoded from the frame.
std::size_t zstd_believable_size(std::size_t backing) {
    constexpr std::size_t kRatio = 32;
    constexpr std::size_t kSlack = std::size_t{1} << 16;
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    return backing > (kMax - kSlack) / kRatio ? kMax : backing * kRatio + kSlack;
}

Result<void> zstd_compress_into(BytesView data, Bytes& out) {
    ZSTD_CCtx* cctx = thread_cctx();
    if (cctx == nullptr) return std::unexpected(OptimizeError::compression_failed("zstd: Allocation error : not enough memory"));
    // The context's tables grow to the largest text it has compressed and are
    // kept for later calls. New ones come from fresh pages, so what the call
    // freed before is handed back first rather than staying resident beside them.
    thread_local std::size_t largest_compressed = 0;
    if (grows(largest_compressed, data.size())) release_freed_memory(data.size());
    const std::size_t bound = ZSTD_compressBound(data.size());
    const std::size_t start = out.size();
    char* dst = append_uninitialized(out, bound);
    const std::size_t written = ZSTD_compressCCtx(cctx, dst, bound, data.data(), data.size(), kZstdLevel);
    if (ZSTD_isError(written)) {
        out.resize(start);
        return std::unexpected(OptimizeError::compression_failed(std::string("zstd: ") + ZSTD_getErrorName(written)));
    }
    out.resize(start + written);
    return {};
}

Result<Bytes> zstd_decompress(BytesView payload) {
    // A fresh context, not the thread's: a streaming decoder keeps the buffers of
    // the largest frame it has read, and how far a corrupt block gets before it
    // fails, so which error it reports, depends on their size. Errors must follow
    // the payload alone, not what the thread decoded before.
    const std::unique_ptr<ZSTD_DCtx, DCtxDeleter> context(ZSTD_createDCtx());
    ZSTD_DCtx* const dctx = context.get();
    if (dctx == nullptr) return std::unexpected(OptimizeError::decompression_failed("zstd: Allocation error : not enough memory"));

    Bytes out;
    std::size_t produced = 0;
    std::size_t capacity = std::max<std::size_t>(initial_capacity(payload), 256);
    ZSTD_inBuffer in{payload.data(), payload.size(), 0};
    std::size_t pending = 0;  // non-zero while the current frame is unfinished
    for (;;) {
        if (produced == out.size()) {
            out.resize_and_overwrite(capacity, [capacity](char*, std::size_t) { return capacity; });
            capacity *= 2;
        }
        ZSTD_outBuffer o{out.data(), out.size(), produced};
        pending = ZSTD_decompressStream(dctx, &o, &in);
        produced = o.pos;
        if (ZSTD_isError(pending)) {
            return std::unexpected(OptimizeError::decompression_failed(std::string("zstd: ") + ZSTD_getErrorName(pending)));
        }
        // Done once all input is consumed and either the last frame ended or the
        // decoder had room to flush (then a non-zero `pending` means a cut frame).
        // Calling again after a frame ended would ask for the next frame's header.
        if (in.pos == in.size && (pending == 0 || produced < out.size())) break;
    }
    if (pending != 0) return std::unexpected(OptimizeError::decompression_failed("zstd: incomplete frame"));
    out.resize(produced);
    return out;
}

Result<void> zstd_decompress_into(BytesView payload, OutputSink& out) {
    ZSTD_DCtx* dctx = thread_dctx();
    const std::optional<std::size_t> declared = dctx != nullptr ? one_frame_size(payload) : std::nullopt;
    if (declared) {
        // Past the payload's multiple, a short streaming start must back the size
        // before it is reserved; the frame is then decoded again in one pass.
        const bool believed = *declared <= zstd_believable_size(payload.size()) || output_backs(dctx, payload, *declared);
        if (believed && decode_in_one_pass(dctx, payload, out.reserve(*declared), *declared)) return {};
    }
    TOVAK_TRY_ASSIGN(Bytes whole, zstd_decompress(payload));
    put_releasing(out, std::move(whole));
    return {};
}

}  // namespace tovak::optimize
