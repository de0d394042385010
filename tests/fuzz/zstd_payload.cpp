// Zstandard payloads built from the input, through the decoder that writes
// straight into the result and against the streaming one: frames with and
// without a declared size, sizes that lie, frames after frames, cut frames and
// outputs that outgrow every first reservation by far.
#include <cstring>
#include <limits>

#include "exact_buffer.hpp"
#include "payload_oracle.hpp"
#include "zstd_frames.hpp"

namespace {

// Input: flags, size exponent, four bytes for the lie, then the unit of content.
enum Flag : std::uint8_t {
    kDeclareSize = 1,
    kChecksum = 2,
    kTwoFrames = 4,
    kLie = 8,
    kCut = 16,
    kTrailing = 32,
    kSmallWindow = 64,
    kSkippableFirst = 128,
};
constexpr std::size_t kMaxContent = std::size_t{2} << 20;

std::uint64_t lie_about(std::uint64_t declared, const std::uint8_t* lie) {
    std::uint32_t raw;
    std::memcpy(&raw, lie, 4);
    switch (lie[0] & 3) {
    case 0: return declared + static_cast<std::int8_t>(lie[1]);
    case 1: return declared * (2 + (lie[1] & 15));
    case 2: return declared / 2;
    default: return raw;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    const std::uint8_t flags = data[0];
    const std::uint8_t* lie = data + 2;
    const std::string_view unit(reinterpret_cast<const char*>(data + 6), size - 6);
    std::size_t copies = std::size_t{1} << (data[1] % 20);
    if (!unit.empty()) copies = std::min(copies, std::max<std::size_t>(1, kMaxContent / unit.size()));
    std::string content;
    content.reserve(unit.size() * copies);
    for (std::size_t i = 0; i < copies; ++i) content.append(unit);

    const zstd_frames::Options options{.level = 1, .declare_size = (flags & kDeclareSize) != 0,
                                       .checksum = (flags & kChecksum) != 0,
                                       .window_log = (flags & kSmallWindow) ? 10 : 0};
    const std::size_t split = (flags & kTwoFrames) ? content.size() / 2 : content.size();
    std::string payload = zstd_frames::frame(std::string_view(content).substr(0, split), options);
    if (flags & kLie) {
        if (auto forged = zstd_frames::declaring(payload, lie_about(split, lie))) payload = std::move(*forged);
    }
    if (flags & kTwoFrames) payload += zstd_frames::frame(std::string_view(content).substr(split), options);
    if (flags & kCut) payload.resize(payload.size() - std::min<std::size_t>(payload.size(), 1 + lie[3] % 8));
    if (flags & kTrailing) payload.push_back(static_cast<char>(lie[2]));
    if (flags & kSkippableFirst) payload = zstd_frames::skippable_frame(unit.substr(0, 3)) + payload;
    if (payload.empty()) return 0;  // the container never hands over an empty payload

    fuzz::check_payload_paths(ExactBuffer(payload));
    return 0;
}
