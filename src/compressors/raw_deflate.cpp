// Raw DEFLATE engine: libdeflate encodes in one call and decodes small streams in one call; ISA-L's streaming inflater
// decodes the others in one pass into output that grows.
#include "compressors/raw_deflate.hpp"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "huge_pages.hpp"

namespace tovak::compressors::raw_deflate {
namespace {

constexpr int kLevel = 6;

// No stream can expand more than this: a 258-byte match costs at least two bits.
constexpr std::size_t kMaxExpansion = 1032;
// Streams whose largest possible output fits in this many bytes are decoded in
// one call into a buffer of that size: the fastest decoding for small streams,
// never started over. The allocator reuses blocks of this size from call to call.
constexpr std::size_t kOneCallBuffer = std::size_t{32} << 20;
constexpr std::size_t kOneCallLimit = kOneCallBuffer / kMaxExpansion;
// First output buffer without a size hint: JSON at level 6, repetitive logs
// included, mostly fits. Capacity that is never written costs address space
// only, yet a first buffer reserves at most this multiple of the input or
// kMaxGuess, whichever is larger, so that a small machine can still reserve it.
constexpr std::size_t kGuessExpansion = 32;
constexpr std::size_t kMaxGuess = std::size_t{256} << 20;
constexpr std::size_t kMinCapacity = 16 * 1024;
// A full buffer is replaced by one this many times larger, and by one twice
// as large from kSlowGrowth on: few copies, bounded unused capacity.
constexpr std::size_t kGrowth = 4;
constexpr std::size_t kSlowGrowth = std::size_t{1} << 30;
// The decoder's counters are 32-bit.
constexpr std::size_t kMaxChunk = std::numeric_limits<std::uint32_t>::max();
// The decoder checks each match distance against its 32-bit output count,
// which would wrap after 4 GiB and reject valid matches. Once past the
// 32 KiB window the count only has to stay larger than any distance.
constexpr std::uint32_t kOutputCountCeiling = std::uint32_t{1} << 31;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One compressor and one decompressor per thread, kept between calls: setting
// them up costs more than compressing a small input.
libdeflate_compressor* thread_compressor() {
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor;
    if (!compressor) compressor.reset(libdeflate_alloc_compressor(kLevel));
    if (!compressor) throw std::bad_alloc();
    return compressor.get();
}

libdeflate_decompressor* thread_decompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor;
    if (!decompressor) decompressor.reset(libdeflate_alloc_decompressor());
    if (!decompressor) throw std::bad_alloc();
    return decompressor.get();
}

std::size_t saturating_multiple(std::size_t size, std::size_t factor) {
    return size > std::numeric_limits<std::size_t>::max() / factor ? std::numeric_limits<std::size_t>::max()
                                                                    : size * factor;
}

// An encoder stores a block verbatim when it cannot shrink it, so a stream
// that opens with a stored block is most likely about as long as its output.
bool opens_with_stored_block(BytesView stream) {
    constexpr unsigned kBlockTypeStored = 0;
    return !stream.empty() && ((static_cast<unsigned char>(stream[0]) >> 1) & 3) == kBlockTypeStored;
}

// A hint is believed up to what a stream of this size could expand to, and
// as far as a guess may reach.
std::size_t first_capacity(BytesView stream, std::optional<std::uint32_t> hint) {
    const std::size_t guess = saturating_multiple(stream.size(), kGuessExpansion);
    std::size_t capacity = 0;
    if (hint)
        capacity = std::min({std::size_t{*hint}, saturating_multiple(stream.size(), kMaxExpansion),
                             std::max(guess, kMaxGuess)});
    else if (opens_with_stored_block(stream))
        capacity = stream.size();
    else
        capacity = std::min(guess, std::max(kMaxGuess, stream.size()));
    return std::max(capacity, kMinCapacity);
}

std::size_t next_capacity(std::size_t current) {
    const std::size_t factor = current < kSlowGrowth ? kGrowth : 2;
    if (current > std::numeric_limits<std::size_t>::max() / factor) throw std::bad_alloc();
    return current * factor;
}

// A buffer of `capacity` usable bytes (its size) that starts with the first `keep` bytes of `old`.
Bytes regrow(const Bytes& old, std::size_t keep, std::size_t capacity) {
    Bytes next;
    next.resize_and_overwrite(capacity, [&](char* buf, std::size_t) {
        advise_huge_pages(buf, capacity);
        std::memcpy(buf, old.data(), keep);
        return capacity;
    });
    return next;
}

// A stream of at most kOneCallLimit bytes, whole, or nothing when libdeflate rejects it.
std::optional<Inflated> decode_in_one_call(BytesView stream, Checksum checksum) {
    libdeflate_decompressor* const decompressor = thread_decompressor();
    libdeflate_result result = LIBDEFLATE_BAD_DATA;
    std::size_t consumed = 0;
    Bytes out;
    out.resize_and_overwrite(stream.size() * kMaxExpansion, [&](char* buf, std::size_t size) {
        std::size_t produced = 0;
        result = libdeflate_deflate_decompress_ex(decompressor, stream.data(), stream.size(), buf, size,
                                                  &consumed, &produced);
        return result == LIBDEFLATE_SUCCESS ? produced : 0;
    });
    if (result != LIBDEFLATE_SUCCESS) return std::nullopt;
    const std::uint32_t crc = checksum == Checksum::Crc32 ? libdeflate_crc32(0, out.data(), out.size()) : 0;
    return Inflated{std::move(out), consumed, crc};
}

std::expected<Inflated, Fault> decode_streaming(BytesView stream, std::optional<std::uint32_t> size_hint,
                                                Checksum checksum) {
    // Default-initialised: isal_inflate_init sets what it needs of its 85 KiB.
    const std::unique_ptr<inflate_state> state(new inflate_state);
    isal_inflate_init(state.get());
    // Gzip's CRC-32, computed by the decoder over each piece of output it writes.
    state->crc_flag = checksum == Checksum::Crc32 ? ISAL_GZIP_NO_HDR : ISAL_DEFLATE;

    // The decoder only reads through next_in; the field is not const.
    auto* const input = reinterpret_cast<std::uint8_t*>(const_cast<char*>(stream.data()));
    std::size_t fed = 0;  // input bytes handed to the decoder so far
    Bytes out = regrow(Bytes(), 0, first_capacity(stream, size_hint));
    std::size_t produced = 0;
    for (;;) {
        if (state->avail_in == 0 && fed < stream.size()) {
            const std::size_t chunk = std::min(stream.size() - fed, kMaxChunk);
            state->next_in = input + fed;
            state->avail_in = static_cast<std::uint32_t>(chunk);
            fed += chunk;
        }
        if (produced == out.size()) out = regrow(out, produced, next_capacity(out.size()));
        const std::size_t room = std::min(out.size() - produced, kMaxChunk);
        state->next_out = reinterpret_cast<std::uint8_t*>(out.data() + produced);
        state->avail_out = static_cast<std::uint32_t>(room);
        state->total_out = std::min(state->total_out, kOutputCountCeiling);
        const std::uint32_t avail_in_before = state->avail_in;

        const int status = isal_inflate(state.get());
        produced += room - state->avail_out;
        if (status != ISAL_DECOMP_OK) {
            // Past the end of its input the decoder reads zero bits, and it may
            // reject those before it notices the end: then the stream was cut short.
            const bool read_past_end = fed == stream.size() && state->read_in_length < 0;
            return std::unexpected(read_past_end ? Fault::UnexpectedEnd : Fault::Corrupt);
        }
        if (state->block_state == ISAL_BLOCK_FINISH) break;
        if (state->avail_out != 0) {
            // Room was left, so the decoder stopped for want of input.
            if (fed == stream.size() && state->avail_in == 0) return std::unexpected(Fault::UnexpectedEnd);
            // Neither ran out and nothing moved: never let that loop forever.
            if (state->avail_in == avail_in_before && state->avail_out == room) return std::unexpected(Fault::Corrupt);
        }
    }
    out.resize(produced);
    // The decoder reads ahead into a bit buffer and keeps there what it did not use.
    const std::size_t consumed = fed - state->avail_in - static_cast<std::size_t>(state->read_in_length / 8);
    return Inflated{std::move(out), consumed, checksum == Checksum::Crc32 ? state->crc : 0};
}

}  // namespace

std::size_t compressed_bound(std::size_t size) { return libdeflate_deflate_compress_bound(nullptr, size); }

std::expected<void, std::string_view> append_compressed(BytesView data, Bytes& out) {
    libdeflate_compressor* const compressor = thread_compressor();
    const std::size_t start = out.size();
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor, data.size());
    std::size_t written = 0;
    out.resize_and_overwrite(start + bound, [&](char* buf, std::size_t) {
        written = libdeflate_deflate_compress(compressor, data.data(), data.size(), buf + start, bound);
        return start + written;
    });
    if (written == 0) return std::unexpected("failed to write whole buffer");
    return {};
}

std::expected<Inflated, Fault> decompress(BytesView stream, std::optional<std::uint32_t> size_hint,
                                          Checksum checksum) {
    if (stream.size() <= kOneCallLimit) {
        if (auto whole = decode_in_one_call(stream, checksum)) return *std::move(whole);
        // Rejected: the streaming decoder has the last word, and names the fault.
    }
    return decode_streaming(stream, size_hint, checksum);
}

}  // namespace tovak::compressors::raw_deflate
