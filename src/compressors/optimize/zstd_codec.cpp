// Zstandard payload codec; contexts are reused per thread to spare their setup cost.
#include "compressors/optimize/zstd_codec.hpp"

#include <zstd.h>

#include <algorithm>
#include <memory>

#include "compressors/optimize/container.hpp"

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

// First output reservation: the frame's declared size is only a hint, capped
// by a multiple of the input so that a tiny forged frame cannot reserve gigabytes.
std::size_t initial_capacity(BytesView payload) {
    const std::size_t cap = payload.size() * 32 + (1u << 16);
    const unsigned long long declared = ZSTD_getFrameContentSize(payload.data(), payload.size());
    if (declared == ZSTD_CONTENTSIZE_UNKNOWN || declared == ZSTD_CONTENTSIZE_ERROR) return payload.size() * 4 + 4096;
    return static_cast<std::size_t>(std::min<unsigned long long>(declared, cap));
}

}  // namespace

std::size_t zstd_compress_bound(std::size_t n) { return ZSTD_compressBound(n); }

Result<void> zstd_compress_into(BytesView data, Bytes& out) {
    ZSTD_CCtx* cctx = thread_cctx();
    if (cctx == nullptr) return std::unexpected(OptimizeError::compression_failed("zstd: Allocation error : not enough memory"));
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
    ZSTD_DCtx* dctx = thread_dctx();
    if (dctx == nullptr) return std::unexpected(OptimizeError::decompression_failed("zstd: Allocation error : not enough memory"));
    ZSTD_DCtx_reset(dctx, ZSTD_reset_session_only);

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

}  // namespace tovak::optimize
