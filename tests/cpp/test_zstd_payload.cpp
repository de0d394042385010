// Payload decoding straight into the result, held against the streaming path:
// the same bytes and errors, one reservation of the final size when the frame
// is sure, and never a reservation that a forged size alone could inflate.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "compressors/optimize/zstd_codec.hpp"
#include "exact_buffer.hpp"
#include "recording_sink.hpp"
#include "zstd_frames.hpp"

using tovak::Bytes;
using tovak::optimize::zstd_believable_size;
using tovak::optimize::zstd_decompress;
using tovak::optimize::zstd_decompress_into;
using zstd_frames::declaring;
using zstd_frames::frame;

namespace {

Bytes repeated(std::string_view unit, std::size_t size) {
    Bytes out;
    while (out.size() < size) out += unit;
    out.resize(size);
    return out;
}

// Prose-like text that compresses a few times, well within the payload's multiple.
Bytes words(std::size_t size) {
    Bytes out;
    for (std::size_t i = 0; out.size() < size; ++i) out += std::to_string(i * 7919 % 100003) + (i % 9 ? " " : "\n");
    out.resize(size);
    return out;
}

// Expands hundreds of times: its size outgrows every multiple of the payload.
// Built on first use: each test runs in a process of its own.
const Bytes& repetitive() {
    static const Bytes text = repeated("{\"status\":\"ok\",\"latency_ms\":12},", 24 << 20);
    return text;
}

Bytes lying(const Bytes& original, std::uint64_t size) {
    auto forged = declaring(original, size);
    EXPECT_TRUE(forged.has_value()) << "no room for the size " << size;
    return forged.value_or(original);
}

struct PayloadCase {
    const char* name;
    std::function<Bytes()> payload;
    std::size_t content;  // bytes the frames really hold, whatever they declare
    bool direct;          // decoded in one pass into one reservation of the output's size
};

std::string case_name(const testing::TestParamInfo<PayloadCase>& info) { return info.param.name; }

class ZstdPayloadTest : public testing::TestWithParam<PayloadCase> {};

TEST_P(ZstdPayloadTest, MatchesTheStreamingPath) {
    const Bytes bytes = GetParam().payload();
    const ExactBuffer payload(bytes);
    const auto expected = zstd_decompress(payload);
    RecordingSink sink;
    const auto got = zstd_decompress_into(payload, sink);
    ASSERT_EQ(got.has_value(), expected.has_value())
        << (got ? expected.error().display() : got.error().display());
    if (expected) {
        EXPECT_TRUE(sink.bytes == *expected);
        ASSERT_FALSE(sink.sizes.empty());
        EXPECT_EQ(sink.sizes.back(), expected->size());
        if (GetParam().direct) EXPECT_EQ(sink.sizes.size(), 1u);
    } else {
        EXPECT_EQ(got.error(), expected.error());
    }
    const std::size_t limit = zstd_believable_size(std::max(bytes.size(), GetParam().content));
    for (const std::size_t size : sink.sizes) EXPECT_LE(size, limit);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ZstdPayloadTest,
    testing::Values(
        PayloadCase{"declared_size", [] { return frame(words(300000)); }, 300000, true},
        PayloadCase{"empty_content", [] { return frame(""); }, 0, true},
        PayloadCase{"checksummed", [] { return frame(words(5000), {.checksum = true}); }, 5000, true},
        PayloadCase{"outgrows_the_payload_multiple_by_far", [] { return frame(repetitive()); }, repetitive().size(), true},
        PayloadCase{"no_declared_size", [] { return zstd_frames::stream_frame(words(300000)); }, 300000, false},
        PayloadCase{"no_declared_size_outgrown", [] { return zstd_frames::stream_frame(repetitive()); },
                    repetitive().size(), false},
        PayloadCase{"two_frames", [] { return frame("hello") + frame(" world"); }, 11, false},
        PayloadCase{"skippable_then_frame", [] { return zstd_frames::skippable_frame("xyz") + frame("hello"); }, 5,
                    false},
        PayloadCase{"declares_one_more", [] { return lying(frame(words(300000)), 300001); }, 300000, false},
        PayloadCase{"declares_one_less", [] { return lying(frame(words(300000)), 299999); }, 300000, false},
        // A size declared for a single segment is its window too, which the streaming start refuses.
        PayloadCase{"declares_four_gigabytes_single_segment", [] { return lying(frame(words(300000)), 0xFFFFFFFF); },
                    300000, false},
        PayloadCase{"declares_four_gigabytes", [] { return lying(frame(words(300000), {.window_log = 12}), 0xFFFFFFFF); },
                    300000, false},
        PayloadCase{"outgrown_and_declares_a_gigabyte", [] { return lying(frame(repetitive()), 1 << 30); },
                    repetitive().size(), false},
        // Past the payload's multiple the frame's start backs the size, and then fails to fill it.
        PayloadCase{"outgrown_and_declares_double", [] { return lying(frame(repetitive()), 2 * repetitive().size()); },
                    repetitive().size(), false},
        PayloadCase{"outgrown_and_declares_less", [] { return lying(frame(repetitive()), repetitive().size() - 1); },
                    repetitive().size(), false},
        PayloadCase{"cut_frame", [] { const Bytes f = frame(words(300000)); return f.substr(0, f.size() - 1); },
                    300000, false},
        PayloadCase{"cut_outgrown_frame", [] { const Bytes f = frame(repetitive()); return f.substr(0, f.size() / 2); },
                    repetitive().size(), false},
        PayloadCase{"trailing_bytes", [] { return frame("hello") + "xyz"; }, 5, false},
        PayloadCase{"checksum_altered",
                    [] {
                        Bytes f = frame(words(5000), {.checksum = true});
                        f.back() = static_cast<char>(f.back() ^ 1);
                        return f;
                    },
                    5000, false},
        PayloadCase{"not_zstd", [] { return Bytes("garbage!"); }, 0, false}),
    case_name);

// A corrupt block whose error depends on how much room the decoder has: a
// decoder reused after a large streamed frame once said "Data corruption
// detected" for what a fresh one calls a too small destination.
TEST(ZstdPayloadErrors, DoNotDependOnEarlierDecodes) {
    const unsigned char corrupt[] = {0x28, 0xb5, 0x2f, 0xfd, 0xa0, 0xbb, 0x93, 0x04, 0x00, 0x54, 0x00,
                                     0x00, 0x10, 0x61, 0x62, 0x01, 0x00, 0xfb, 0xff, 0xe5, 0x0e, 0x0b,
                                     0x44, 0x00, 0x00, 0x00, 0x01, 0x00, 0xfd, 0xff, 0xe5, 0x0e, 0x08,
                                     0x45, 0x00, 0x00, 0x00, 0x01, 0x00, 0xdd, 0x93, 0x74, 0x07, 0x04};
    const ExactBuffer payload(Bytes(reinterpret_cast<const char*>(corrupt), sizeof corrupt));
    const auto error_text = [&] {
        RecordingSink sink;
        const auto got = zstd_decompress_into(payload, sink);
        return got ? std::string("decoded") : got.error().display();
    };
    const std::string first = error_text();
    EXPECT_NE(first.find("Destination buffer is too small"), std::string::npos) << first;
    const Bytes streamed = zstd_frames::stream_frame(repetitive());
    ASSERT_TRUE(zstd_decompress(ExactBuffer(streamed)).has_value());
    EXPECT_EQ(error_text(), first);
}

}  // namespace
