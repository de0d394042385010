// Zstandard frames for tests: with or without a declared size and a checksum, and
// frames whose declared size is rewritten to lie.
#pragma once

#include <zstd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zstd_frames {

struct Options {
    int level = 3;
    bool declare_size = true;  // false: the size field is left out, as a streaming writer does
    bool checksum = false;
    int window_log = 0;  // non-zero: a window this small, so that a larger content is no single segment
};

inline std::string frame(std::string_view data, Options options = {}) {
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, options.level);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, options.declare_size ? 1 : 0);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, options.checksum ? 1 : 0);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, options.window_log);
    std::string out(ZSTD_compressBound(data.size()), '\0');
    const std::size_t written = ZSTD_compress2(cctx, out.data(), out.size(), data.data(), data.size());
    ZSTD_freeCCtx(cctx);
    out.resize(ZSTD_isError(written) ? 0 : written);
    return out;
}

// A frame that the streaming API wrote: no declared size.
inline std::string stream_frame(std::string_view data) { return frame(data, {.declare_size = false}); }

// A skippable frame holding `data`.
inline std::string skippable_frame(std::string_view data) {
    std::string out("\x50\x2A\x4D\x18", 4);
    for (int shift : {0, 8, 16, 24}) out.push_back(static_cast<char>(data.size() >> shift));
    return out.append(data);
}

// `frame` with its declared content size replaced by `size`; nullopt when the
// frame declares none or its size field is too narrow for `size`.
inline std::optional<std::string> declaring(std::string frame, std::uint64_t size) {
    if (frame.size() < 6) return std::nullopt;
    const auto descriptor = static_cast<unsigned char>(frame[4]);
    const unsigned size_flag = descriptor >> 6;
    const bool single_segment = (descriptor >> 5) & 1;
    const std::size_t dict_id_bytes[] = {0, 1, 2, 4};
    const std::size_t at = 5 + (single_segment ? 0 : 1) + dict_id_bytes[descriptor & 3];
    const std::size_t width = size_flag == 0 ? (single_segment ? 1 : 0) : std::size_t{1} << size_flag;
    if (width == 0 || frame.size() < at + width) return std::nullopt;
    // A two-byte field holds the size less 256.
    if (width == 2 && (size < 256 || size - 256 > 0xFFFF)) return std::nullopt;
    const std::uint64_t stored = width == 2 ? size - 256 : size;
    if (width < 8 && stored >> (8 * width) != 0) return std::nullopt;
    for (std::size_t i = 0; i < width; ++i) frame[at + i] = static_cast<char>(stored >> (8 * i));
    return frame;
}

}  // namespace zstd_frames
