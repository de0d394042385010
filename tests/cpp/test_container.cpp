// Optimized container: layout, every reading check in order, zstd payloads.
#include <gtest/gtest.h>

#include <zstd.h>

#include <string>

#include "compressors/optimize/container.hpp"
#include "exact_buffer.hpp"
#include "text_case.hpp"
#include "zstd_frames.hpp"

using tovak::Bytes;
using tovak::optimize::CompressedOutput;
using tovak::optimize::CompressMeta;
using zstd_frames::frame;
using zstd_frames::stream_frame;

namespace {

// Lays the container out by hand: the four magic bytes, one version byte, the header's length as
// four big-endian bytes, the header, then the payload exactly as given. A 29-byte header thus
// follows the length bytes 00 00 00 1D and sits at offsets 9 to 37. The payload need not be zstd,
// which lets malformed cases be built.
Bytes container(std::string_view header, std::string_view payload, char version = 3) {
    Bytes out = "XKQB";
    out.push_back(version);
    const auto h = static_cast<std::uint32_t>(header.size());
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>(h >> shift));
    out.append(header);
    out.append(payload);
    return out;
}

// Folds success and failure into one string, either "v<version> [names;] data" or the error's
// display text, so each case is one comparison. ExactBuffer ends where the bytes do, so a read
// past the end shows.
std::string read_outcome(std::string_view bytes) {
    const ExactBuffer input(bytes);
    auto r = CompressedOutput::deserialize(input);
    if (!r) return r.error().display();
    std::string text = "v" + std::to_string(r->meta.version) + " [";
    for (const auto& name : r->meta.strategies) text += name + ";";
    return text + "] " + r->data;
}

using Case = TextCase;

// One zstd frame holding "hello"; cut and doubled copies of it build the truncation and
// multi-frame cases.
const Bytes kPayload = frame("hello");

}  // namespace

TEST(ContainerTest, WritesTheDocumentedLayout) {
    CompressedOutput output{CompressMeta{{"path_tree", "temporal"}, 3}, "[1,2,3]"};
    const Bytes bytes = *CompressedOutput::serialize(output);
    const std::string header = R"({"version":3,"strategies":["path_tree","temporal"]})";
    ASSERT_GT(bytes.size(), 9 + header.size());
    // The header here is 51 bytes, small enough that the length's first three bytes are zero and
    // the last one holds the whole size.
    EXPECT_EQ(bytes.substr(0, 9), std::string("XKQB\x03\x00\x00\x00", 8) + static_cast<char>(header.size()));
    EXPECT_EQ(bytes.substr(9, header.size()), header);
    const Bytes payload = bytes.substr(9 + header.size());
    // The frame records its content size, 7 for "[1,2,3]". The next check finds the frame ending
    // exactly at the payload's end, which shows nothing follows it.
    EXPECT_EQ(ZSTD_getFrameContentSize(payload.data(), payload.size()), 7u);
    EXPECT_EQ(ZSTD_findFrameCompressedSize(payload.data(), payload.size()), payload.size());  // one frame
    EXPECT_EQ(*CompressedOutput::deserialize(bytes), output);
}

TEST(ContainerTest, RoundTripsEmptyAndLargeData) {
    std::string large;
    for (int i = 0; i < 200000; ++i) large += std::to_string(i * 7919 % 100003) + ",";
    for (const std::string& data : {std::string(), large}) {
        CompressedOutput output{CompressMeta{{}, 3}, data};
        const Bytes bytes = *CompressedOutput::serialize(output);
        // With no strategies the compact header is exactly 29 bytes starting at offset 9, for
        // empty and large data alike.
        EXPECT_EQ(bytes.substr(9, 29), R"({"version":3,"strategies":[]})");
        auto restored = CompressedOutput::deserialize(ExactBuffer(bytes));
        ASSERT_TRUE(restored.has_value()) << restored.error().display();
        EXPECT_EQ(restored->meta, output.meta);
        EXPECT_TRUE(restored->data == output.data);
    }
}

// The nesting cases bound the reader's depth: an object holding 199 nested arrays is read, while
// one holding 201 fails with a recursion error at column 207, the first character past the opening
// brackets.
class ContainerReadTest : public testing::TestWithParam<Case> {};

// The length cases edit the prefix in place. Setting byte 8, the lowest length byte, to 3 claims
// one byte more than the two-byte "{}" header. Setting all four length bytes to FF claims more
// than any input here holds.
TEST_P(ContainerReadTest, Reads) { EXPECT_EQ(read_outcome(GetParam().input), GetParam().expected); }

// The checks run in the order listed: total length below the 9-byte prefix, magic before version,
// version byte 3 only, the declared header length against the bytes left, JSON syntax, member
// types, and last the zstd payload. The expectations also pin these rules: a version must be a
// non-negative 64-bit integer with no fraction or exponent, and it is kept modulo 256, so 300
// reads as 44. The last duplicate member wins, non-string strategy entries are skipped, and a
// wrongly typed member reads as missing.
INSTANTIATE_TEST_SUITE_P(
    Checks, ContainerReadTest,
    testing::Values(
        Case{"empty", "", "Invalid format: Data too short"},
        Case{"eight_bytes", std::string("XKQB\x03\x00\x00\x00", 8), "Invalid format: Data too short"},
        Case{"bad_magic_reported_before_version", container("{}", "", 2).replace(0, 1, "Y"), "Invalid format: Invalid magic bytes"},
        Case{"version_two", container("{}", "", 2), "Unsupported version: 2"},
        Case{"version_255", container("{}", "", '\xFF'), "Unsupported version: 255"},
        Case{"header_one_byte_too_long", container("{}", "").replace(8, 1, "\x03"), "Invalid format: Data too short for meta"},
        Case{"huge_header_length", container("{}", "").replace(5, 4, "\xFF\xFF\xFF\xFF"), "Invalid format: Data too short for meta"},
        Case{"empty_header", container("", ""), "Deserialization failed: EOF while parsing a value at line 1 column 1"},
        Case{"header_trailing_text", container(R"({"version":3,"strategies":[]} x)", ""),
             "Deserialization failed: trailing characters at line 1 column 31"},
        Case{"header_syntax_second_line", container("{\"version\":3,\n \"strategies\":[1,]}", ""),
             "Deserialization failed: trailing comma at line 2 column 18"},
        Case{"header_array", container("[1]", ""), "Deserialization failed: Expected object"},
        Case{"no_members", container("{}", ""), "Deserialization failed: Missing version"},
        Case{"no_strategies", container(R"({"version":3})", ""), "Deserialization failed: Missing strategies"},
        Case{"strategies_not_array", container(R"({"version":3,"strategies":"temporal"})", ""), "Deserialization failed: Missing strategies"},
        Case{"negative_version", container(R"({"version":-1,"strategies":[]})", ""), "Deserialization failed: Missing version"},
        Case{"fraction_version", container(R"({"version":3.0,"strategies":[]})", ""), "Deserialization failed: Missing version"},
        Case{"exponent_version", container(R"({"version":3e0,"strategies":[]})", ""), "Deserialization failed: Missing version"},
        Case{"string_version", container(R"({"version":"3","strategies":[]})", ""), "Deserialization failed: Missing version"},
        Case{"version_2_pow_64", container(R"({"version":18446744073709551616,"strategies":[]})", ""), "Deserialization failed: Missing version"},
        Case{"version_max_u64", container(R"({"version":18446744073709551615,"strategies":[]})", ""), "v255 [] "},
        Case{"version_300", container(R"({"version":300,"strategies":[]})", ""), "v44 [] "},
        Case{"last_duplicate_wins", container(R"({"version":"x","version":7,"strategies":[],"strategies":["a"]})", ""), "v7 [a;] "},
        Case{"non_strings_skipped", container(R"({"version":3,"strategies":["temporal",1,null,{"a":[]},"path_tree"]})", ""),
             "v3 [temporal;path_tree;] "},
        Case{"pretty_header_with_extras", container("\n { \"x\" : [ {} ] ,\n \"version\" : 3 , \"strategies\" : [ \"a\\u0062\" ] } \n", ""),
             "v3 [ab;] "},
        // The header is one JSON document: strings it does not use must be valid too.
        Case{"invalid_utf8_in_ignored_member", container("{\"x\":\"\xFF\",\"version\":3,\"strategies\":[]}", ""),
             "Deserialization failed: invalid unicode code point at line 1 column 7"},
        Case{"invalid_utf8_in_ignored_name", container("{\"\xC3\":1,\"version\":3,\"strategies\":[]}", ""),
             "Deserialization failed: invalid unicode code point at line 1 column 3"},
        Case{"lone_surrogate_in_strategies_element", container(R"({"version":3,"strategies":[["\ud800"]]})", ""),
             "Deserialization failed: unexpected end of hex escape at line 1 column 36"},
        Case{"lone_surrogate_in_ignored_version", container(R"({"version":{"a":"\udc00"},"version":3,"strategies":[]})", ""),
             "Deserialization failed: lone leading surrogate in hex escape at line 1 column 18"},
        Case{"invalid_root_string", container("\"\xFF\"", ""), "Deserialization failed: invalid unicode code point at line 1 column 2"},
        Case{"deep_ignored_member", container(R"({"x":)" + std::string(199, '[') + std::string(199, ']') +
                                                  R"(,"version":3,"strategies":[]})", ""), "v3 [] "},
        Case{"too_deep_ignored_member", container(R"({"x":)" + std::string(201, '[') + "1" + std::string(201, ']') +
                                                      R"(,"version":3,"strategies":[]})", ""),
             "Deserialization failed: recursion limit exceeded at line 1 column 207"},
        Case{"payload", container(R"({"version":3,"strategies":[]})", kPayload), "v3 [] hello"},
        Case{"two_frames", container(R"({"version":3,"strategies":[]})", kPayload + frame(" world")), "v3 [] hello world"},
        Case{"frame_without_size", container(R"({"version":3,"strategies":[]})", stream_frame(std::string(300000, 'z'))),
             "v3 [] " + std::string(300000, 'z')},
        Case{"cut_frame", container(R"({"version":3,"strategies":[]})", kPayload.substr(0, kPayload.size() - 1)),
             "Decompression failed: zstd: incomplete frame"},
        Case{"second_frame_cut", container(R"({"version":3,"strategies":[]})", kPayload + kPayload.substr(0, 6)),
             "Decompression failed: zstd: incomplete frame"},
        Case{"not_zstd", container(R"({"version":3,"strategies":[]})", "garbage!"),
             "Decompression failed: zstd: Unknown frame descriptor"}),
    case_name<Case>);

// The declared content size must not be reserved before decoding. The read must end in a zstd
// error, and only the message's prefix is checked because zstd's own wording follows it.
TEST(ContainerTest, ForgedContentSizeDoesNotReserveIt) {
    // A frame header claiming 2^40 bytes of content, with no blocks behind it.
    const Bytes forged = std::string("\x28\xB5\x2F\xFD\xE0", 5) + std::string("\x00\x00\x00\x00\x00\x01\x00\x00", 8);
    const std::string outcome = read_outcome(container(R"({"version":3,"strategies":[]})", forged));
    EXPECT_EQ(outcome.rfind("Decompression failed: zstd: ", 0), 0u) << outcome;
}
