// Codec front end: round trips, the fixed gzip framing, and one table per fault class over the codecs that share it.
#include <gtest/gtest.h>

#define ZLIB_CONST
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "compressors/mod.hpp"
#include "exact_buffer.hpp"
#include "text_case.hpp"

using tovak::Bytes;
using tovak::BytesView;
using tovak::CodecError;
using tovak::CodecResult;
using tovak::compressors::Compression;

namespace {

using namespace std::string_literals;

// ---- inputs ------------------------------------------------------------------

Bytes random_bytes(std::size_t size, std::uint32_t seed) {
    // A fixed seed makes each sample the same on every run; each byte is the low 8 bits of one
    // draw.
    std::mt19937 rng(seed);
    Bytes out(size, '\0');
    for (char& c : out) c = static_cast<char>(rng());
    return out;
}

// Words drawn from a small vocabulary: compresses a few times, like prose.
Bytes text(std::size_t size) {
    // "papa\n" puts a newline into the text now and then.
    static const char* const kWords[] = {"alpha", "bravo",  "charlie", "delta", "echo",   "foxtrot", "golf",
                                         "hotel", "india",  "juliett", "kilo",  "lima",   "mike",    "november",
                                         "oscar", "papa\n", "quebec",  "romeo", "sierra", "tango"};
    // The seed is always 7, so text(a) is a prefix of text(b) whenever a <= b.
    std::mt19937 rng(7);
    Bytes out;
    while (out.size() < size) {
        out += kWords[rng() % std::size(kWords)];
        out += ' ';
    }
    // Cuts the last word, or its trailing space, so the result is exactly size bytes.
    out.resize(size);
    return out;
}

Bytes json_records(std::size_t count) {
    std::mt19937 rng(11);
    Bytes out = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += ',';
        // Each record has a numeric id, a path string, a timestamp-like string and a boolean, so
        // the sample mixes the shapes that the rewrite strategies look at.
        out += R"({"id":)" + std::to_string(rng() % 100000) + R"(,"path":"/srv/data/)" + std::to_string(rng() % 40) +
               "/file" + std::to_string(rng() % 1000) + R"(.bin","created":"2024-03-)" + std::to_string(10 + rng() % 18) +
               R"(T08:15:00Z","ok":)" + (rng() % 2 ? "true" : "false") + "}";
    }
    return out + "]";
}

// Rows of numbers: JSON that no Optimize rewrite targets.
Bytes json_number_rows(std::size_t count) {
    std::mt19937 rng(13);
    Bytes out = "[";
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? ",[" : "[") + std::to_string(rng() % 1000) + "," + std::to_string(rng() % 100000) + "," +
               std::to_string(rng() % 10) + "]";
    return out + "]";
}

// One random kilobyte over and over: expands about a hundredfold when decoded.
Bytes repeated_block(std::size_t size) {
    // The block is 997 bytes of random data, repeated and then cut to size.
    const Bytes block = random_bytes(997, 3);
    Bytes out;
    while (out.size() < size) out += block;
    out.resize(size);
    return out;
}

struct Sample {
    const char* name;
    Bytes data;
    // JSON that an Optimize rewrite may restore as an equivalent but different text.
    bool rewritable = false;
};

// Empty, tiny, and larger than the 32 KiB deflate window and the 4 KiB Brotli buffers;
// the last two expand far past a first output buffer of a few times the input.
const std::vector<Sample>& samples() {
    // Built once, on first use. Test parameters hold indices into this vector, so the order of
    // entries fixes the test names.
    static const std::vector<Sample> all = {
        {"empty", ""},
        {"one_byte", "x"},
        {"nul_bytes", "\0\0\0"s},
        {"text_100k", text(100 * 1024)},
        {"random_100k", random_bytes(100 * 1024, 1)},
        {"json_records_300k", json_records(3000), true},
        {"json_number_rows_200k", json_number_rows(10000)},
        {"repeated_block_300k", repeated_block(300 * 1024)},
        {"zeros_3m", Bytes(3 * 1024 * 1024, '\0')},
    };
    return all;
}

// ---- helpers -----------------------------------------------------------------

const char* method_name(Compression method) {
    // Used for test names and failure messages; "Unknown" covers a value outside the four
    // enumerators.
    switch (method) {
    case Compression::Gzip: return "Gzip";
    case Compression::Brotli: return "Brotli";
    case Compression::Deflate: return "Deflate";
    case Compression::Optimize: return "Optimize";
    }
    return "Unknown";
}

// The message prefix of a wrapper's decompression faults.
std::string decompression_prefix(Compression method) {
    switch (method) {
    case Compression::Gzip: return "gzip decompression failed: ";
    case Compression::Brotli: return "brotli decompression failed: ";
    case Compression::Deflate: return "deflate decompression failed: ";
    // Optimize failures carry the pipeline's own text with no wrapper prefix, as
    // PipelineErrorsKeepBothPrefixes shows with "Invalid format: Data too short".
    case Compression::Optimize: return "";
    }
    return "";
}

Bytes compress_ok(BytesView data, Compression method) {
    const ExactBuffer input(data);
    auto packed = tovak::compressors::compress(input, method);
    // Records a non-fatal failure and returns no bytes, so a calling test goes on and fails later
    // on an empty stream.
    if (!packed) {
        ADD_FAILURE() << method_name(method) << " compression failed: " << packed.error().display();
        return {};
    }
    return *std::move(packed);
}

CodecResult<Bytes> decompress_exact(BytesView data, Compression method) {
    const ExactBuffer input(data);
    return tovak::compressors::decompress(input, method);
}

// The display text of a failed call, or a note saying it did not fail.
std::string failure_text(const CodecResult<Bytes>& result) {
    if (result) return "<no error; " + std::to_string(result->size()) + " bytes decoded>";
    return result.error().display();
}

std::string le32(std::uint32_t value) {
    // Little-endian, with each cast to char keeping the low 8 bits. 0x01020304 becomes the bytes
    // 04 03 02 01.
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

std::uint32_t zlib_crc(BytesView data) {
    // A CRC-32 started from 0 over the whole input, the value gzip puts in its trailer.
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// A gzip member built by hand around our raw deflate body, with zlib's CRC-32:
// the optional fields are present when set.
struct MemberFields {
    // 0x01 is the gzip text flag, which names no field of its own.
    std::uint8_t extra_flags = 0;  // set beside the flags the fields imply
    std::optional<Bytes> extra = std::nullopt;
    std::optional<Bytes> name = std::nullopt;     // without its terminating zero
    std::optional<Bytes> comment = std::nullopt;  // without its terminating zero
    bool header_crc = false;
};

Bytes gzip_header(const MemberFields& fields) {
    // The gzip flag bits: 0x02 header CRC, 0x04 extra, 0x08 name, 0x10 comment, ORed over
    // extra_flags.
    std::uint8_t flags = fields.extra_flags;
    if (fields.header_crc) flags |= 0x02;
    if (fields.extra) flags |= 0x04;
    if (fields.name) flags |= 0x08;
    if (fields.comment) flags |= 0x10;
    // Magic 1F 8B, method 8 (deflate), the flags, a zero four-byte time, extra flags 0 and OS
    // 0xFF.
    Bytes header = "\x1F\x8B\x08"s + static_cast<char>(flags) + "\0\0\0\0\0\xFF"s;
    // The extra length is two little-endian bytes, the low half of le32, so an extra field here
    // must stay within 65535 bytes.
    if (fields.extra) header += le32(static_cast<std::uint32_t>(fields.extra->size())).substr(0, 2) + *fields.extra;
    if (fields.name) header += *fields.name + '\0';
    if (fields.comment) header += *fields.comment + '\0';
    // The header CRC is the low 16 bits of the CRC-32 over every header byte written before it,
    // optional fields included.
    if (fields.header_crc) header += le32(zlib_crc(header)).substr(0, 2);
    return header;
}

Bytes gzip_member(BytesView data, const MemberFields& fields) {
    // The body comes from the Deflate method, which ZlibWrittenStreams shows reads raw deflate.
    // The size trailer is the length modulo 2^32.
    return gzip_header(fields) + compress_ok(data, Compression::Deflate) + le32(zlib_crc(data)) +
           le32(static_cast<std::uint32_t>(data.size()));
}

// The methods whose faults share the "<name> decompression failed: " form; Optimize is left out of
// these tables.
const Compression kStreamMethods[] = {Compression::Gzip, Compression::Brotli, Compression::Deflate};

std::string method_param_name(const testing::TestParamInfo<Compression>& info) { return method_name(info.param); }

// ---- round trips -------------------------------------------------------------

class CodecRoundTrip : public testing::TestWithParam<std::tuple<Compression, std::size_t>> {};

TEST_P(CodecRoundTrip, RestoresTheInputExactly) {
    const auto [method, sample_index] = GetParam();
    const Bytes& data = samples()[sample_index].data;
    const Bytes packed = compress_ok(data, method);
    const auto restored = decompress_exact(packed, method);
    // Using ASSERT stops the test before *restored is read when decoding failed.
    ASSERT_TRUE(restored) << restored.error().display();
    EXPECT_EQ(restored->size(), data.size());
    EXPECT_TRUE(*restored == data);
}

// Every method over every sample, except rewritable JSON through Optimize.
std::vector<std::tuple<Compression, std::size_t>> round_trip_cases() {
    std::vector<std::tuple<Compression, std::size_t>> cases;
    for (const Compression method : {Compression::Gzip, Compression::Brotli, Compression::Deflate, Compression::Optimize})
        for (std::size_t i = 0; i < samples().size(); ++i)
            if (method != Compression::Optimize || !samples()[i].rewritable) cases.emplace_back(method, i);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllMethods, CodecRoundTrip, testing::ValuesIn(round_trip_cases()),
                         [](const auto& info) {
                             return std::string(method_name(std::get<0>(info.param))) + "_" +
                                    samples()[std::get<1>(info.param)].name;
                         });

// A stream that opens with a stored block, then expands a thousandfold: the
// output buffer, first sized for incompressible data, has to grow many times.
TEST(DeflateOutputGrowth, StoredOpeningThenLongRunsDecodesFully) {
    const Bytes head = random_bytes(1000, 21);
    const Bytes tail(4 * 1024 * 1024, 'z');
    z_stream encoder{};
    // Window bits of -15 give raw deflate with no zlib wrapper, and level 0 makes the head stored.
    ASSERT_EQ(deflateInit2(&encoder, 0, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes stream(2 * 1024 * 1024, '\0');
    encoder.next_out = reinterpret_cast<Bytef*>(stream.data());
    encoder.avail_out = static_cast<uInt>(stream.size());
    encoder.next_in = reinterpret_cast<const Bytef*>(head.data());
    encoder.avail_in = static_cast<uInt>(head.size());
    // The full flush ends the stored part on a byte boundary, before deflateParams switches to
    // level 9 for the 4 MiB run of 'z'.
    ASSERT_EQ(deflate(&encoder, Z_FULL_FLUSH), Z_OK);
    ASSERT_EQ(deflateParams(&encoder, 9, Z_DEFAULT_STRATEGY), Z_OK);
    encoder.next_in = reinterpret_cast<const Bytef*>(tail.data());
    encoder.avail_in = static_cast<uInt>(tail.size());
    ASSERT_EQ(deflate(&encoder, Z_FINISH), Z_STREAM_END);
    // The 2 MiB buffer is far above what level 9 makes of a single repeated byte, so Z_FINISH
    // completes in one call.
    stream.resize(encoder.total_out);
    deflateEnd(&encoder);
    // Bit 0 of the first byte is the final-block flag; bits 1 and 2 are the block type, where 0
    // means stored.
    ASSERT_EQ(static_cast<unsigned char>(stream[0]) >> 1 & 3, 0) << "the stream should open with a stored block";

    const auto restored = decompress_exact(stream, Compression::Deflate);
    ASSERT_TRUE(restored) << restored.error().display();
    EXPECT_TRUE(*restored == head + tail);
}

// ---- streams from another encoder ---------------------------------------------

// A raw deflate stream written by zlib, whose choices (block types, code shapes,
// the bit where the final block ends) differ from our encoder's.
Bytes zlib_raw_deflate(BytesView data, int level, int strategy) {
    z_stream encoder{};
    // EXPECT rather than ASSERT, because an ASSERT cannot sit in a function that returns a value.
    EXPECT_EQ(deflateInit2(&encoder, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    // deflateBound sizes the output so that one Z_FINISH call can end the stream, which is why
    // Z_STREAM_END is expected.
    Bytes stream(deflateBound(&encoder, data.size()), '\0');
    encoder.next_in = reinterpret_cast<const Bytef*>(data.data());
    encoder.avail_in = static_cast<uInt>(data.size());
    encoder.next_out = reinterpret_cast<Bytef*>(stream.data());
    encoder.avail_out = static_cast<uInt>(stream.size());
    EXPECT_EQ(deflate(&encoder, Z_FINISH), Z_STREAM_END);
    stream.resize(encoder.total_out);
    deflateEnd(&encoder);
    return stream;
}

struct EncoderCase {
    const char* name;
    int level;
    int strategy;
};

class ZlibWrittenStreams : public testing::TestWithParam<EncoderCase> {};

TEST_P(ZlibWrittenStreams, DecodeExactlyAndEndWhereTheStreamEnds) {
    for (const Bytes& data : {text(100 * 1024), repeated_block(300 * 1024), json_records(2000)}) {
        const Bytes stream = zlib_raw_deflate(data, GetParam().level, GetParam().strategy);
        // The bytes after the stream must be ignored, not decoded or rejected.
        const auto raw = decompress_exact(stream + "trailing bytes", Compression::Deflate);
        ASSERT_TRUE(raw) << raw.error().display();
        EXPECT_TRUE(*raw == data);
        // In a gzip member the trailer starts at the byte after the stream's last bit.
        const Bytes member = gzip_header({}) + stream + le32(zlib_crc(data)) +
                             le32(static_cast<std::uint32_t>(data.size())) + "trailing bytes";
        const auto gzip = decompress_exact(member, Compression::Gzip);
        ASSERT_TRUE(gzip) << gzip.error().display();
        EXPECT_TRUE(*gzip == data);
    }
}

TEST_P(ZlibWrittenStreams, EveryProperPrefixIsAnUnexpectedEnd) {
    const Bytes stream = zlib_raw_deflate(text(3000), GetParam().level, GetParam().strategy);
    // Each cut from 0 to one short of the full length, the empty input included, must give the
    // same end-of-file fault.
    for (std::size_t cut = 0; cut < stream.size(); ++cut)
        ASSERT_EQ(failure_text(decompress_exact(BytesView(stream).substr(0, cut), Compression::Deflate)),
                  "Decompression error: deflate decompression failed: unexpected end of file")
            << "cut at " << cut;
}

// Each zlib strategy makes different block types: stored, fixed codes, Huffman only, or run
// lengths.
INSTANTIATE_TEST_SUITE_P(Encoders, ZlibWrittenStreams,
                         testing::Values(EncoderCase{"stored", 0, Z_DEFAULT_STRATEGY},
                                         EncoderCase{"fastest", 1, Z_DEFAULT_STRATEGY},
                                         EncoderCase{"best", 9, Z_DEFAULT_STRATEGY},
                                         EncoderCase{"fixed_codes", 6, Z_FIXED},
                                         EncoderCase{"huffman_only", 6, Z_HUFFMAN_ONLY},
                                         EncoderCase{"run_lengths", 6, Z_RLE}),
                         case_name<EncoderCase>);

// ---- fixed gzip framing ------------------------------------------------------

TEST(GzipFormat, EveryMemberStartsWithTheFixedHeaderAndEndsWithZlibsCrcAndSize) {
    // Flags, time and extra flags are zero and the OS byte is 0xFF; the last 8 bytes are CRC-32
    // then size.
    const Bytes header = "\x1F\x8B\x08\0\0\0\0\0\0\xFF"s;
    for (const Sample& sample : samples()) {
        SCOPED_TRACE(sample.name);
        const Bytes member = compress_ok(sample.data, Compression::Gzip);
        ASSERT_GE(member.size(), header.size() + 8);
        EXPECT_EQ(member.substr(0, header.size()), header);
        EXPECT_EQ(member.substr(member.size() - 8),
                  le32(zlib_crc(sample.data)) + le32(static_cast<std::uint32_t>(sample.data.size())));
    }
}

TEST(GzipFormat, EmptyInputGivesAZeroTrailer) {
    const Bytes member = compress_ok("", Compression::Gzip);
    // 10 header bytes plus 8 trailer bytes is 18, and even an empty deflate body takes at least
    // one byte.
    ASSERT_GT(member.size(), 18u);
    // The CRC-32 of no bytes is 0 and the size is 0, so the trailer is eight zero bytes.
    EXPECT_EQ(member.substr(member.size() - 8), Bytes(8, '\0'));
}

TEST(GzipFormat, OnlyTheFirstMemberIsRead) {
    const Bytes first = text(50 * 1024);
    // The second member follows the first directly and must be treated as trailing bytes.
    const Bytes two_members = compress_ok(first, Compression::Gzip) + compress_ok("second member", Compression::Gzip);
    const auto restored = decompress_exact(two_members, Compression::Gzip);
    ASSERT_TRUE(restored) << restored.error().display();
    EXPECT_TRUE(*restored == first);
}

// ---- gzip header fields ------------------------------------------------------

struct HeaderCase {
    const char* name;
    MemberFields fields;
};

class GzipHeaderFields : public testing::TestWithParam<HeaderCase> {};

TEST_P(GzipHeaderFields, AreSkippedAndTheBodyDecoded) {
    const Bytes data = text(40 * 1024);
    const auto restored = decompress_exact(gzip_member(data, GetParam().fields), Compression::Gzip);
    ASSERT_TRUE(restored) << restored.error().display();
    EXPECT_TRUE(*restored == data);
}

// The cuts run up to header.size() inclusive: a complete header with no body is still an
// unexpected end.
TEST_P(GzipHeaderFields, CutAnywhereInTheHeaderIsAnUnexpectedEnd) {
    const Bytes header = gzip_header(GetParam().fields);
    const Bytes member = gzip_member("payload", GetParam().fields);
    for (std::size_t cut = 0; cut <= header.size(); ++cut) {
        // Long fields are cut at a sample of places; each cut costs a scan of the field.
        if (cut > 64 && cut + 64 < header.size() && cut % 4099 != 0) continue;
        EXPECT_EQ(failure_text(decompress_exact(BytesView(member).substr(0, cut), Compression::Gzip)),
                  "Decompression error: gzip decompression failed: unexpected end of file")
            << "cut at " << cut;
    }
}

// A name or comment of 65535 bytes decodes, while the fault table shows 65536 failing with "gzip
// header field too long". "ab\0cd" shows the extra field is read by its length, not up to a zero.
INSTANTIATE_TEST_SUITE_P(
    Fields, GzipHeaderFields,
    testing::Values(HeaderCase{"text_flag", {.extra_flags = 0x01}},
                    HeaderCase{"extra", {.extra = "ab\0cd"s}},
                    HeaderCase{"empty_extra", {.extra = ""}},
                    HeaderCase{"name", {.name = "report.json"}},
                    HeaderCase{"empty_name", {.name = ""}},
                    HeaderCase{"comment", {.comment = "made by hand"}},
                    HeaderCase{"header_crc", {.header_crc = true}},
                    HeaderCase{"all_fields", {.extra_flags = 0x01, .extra = "xy", .name = "n", .comment = "c", .header_crc = true}},
                    HeaderCase{"name_at_limit", {.name = Bytes(65535, 'n')}},
                    HeaderCase{"comment_at_limit", {.name = "n", .comment = Bytes(65535, 'c')}},
                    HeaderCase{"largest_extra", {.extra = Bytes(65535, '\0'), .name = "after extra"}}),
    case_name<HeaderCase>);

// ---- truncated streams -------------------------------------------------------

class CodecTruncation : public testing::TestWithParam<Compression> {};

TEST_P(CodecTruncation, EveryProperPrefixIsAnUnexpectedEnd) {
    const Compression method = GetParam();
    const Bytes packed = compress_ok(text(6 * 1024), method);
    const std::string expected = "Decompression error: " + decompression_prefix(method) + "unexpected end of file";
    // Any prefix, header cuts and trailer cuts alike, gives one message for each method.
    for (std::size_t cut = 0; cut < packed.size(); ++cut)
        ASSERT_EQ(failure_text(decompress_exact(BytesView(packed).substr(0, cut), method)), expected) << "cut at " << cut;
}

TEST_P(CodecTruncation, LargeStreamsCutShortReturnNoPartialOutput) {
    const Compression method = GetParam();
    for (const Bytes& data : {json_records(4000), repeated_block(400 * 1024), random_bytes(200 * 1024, 5)}) {
        const Bytes packed = compress_ok(data, method);
        const std::string expected = "Decompression error: " + decompression_prefix(method) + "unexpected end of file";
        // For gzip, size - 9 drops the last body byte and size - 1 drops the last size byte. A
        // message instead of a byte count shows nothing partial came back.
        for (const std::size_t cut : {packed.size() / 3, packed.size() / 2, packed.size() - 9, packed.size() - 1})
            EXPECT_EQ(failure_text(decompress_exact(BytesView(packed).substr(0, cut), method)), expected)
                << "cut at " << cut << " of " << packed.size();
    }
}

INSTANTIATE_TEST_SUITE_P(StreamMethods, CodecTruncation, testing::ValuesIn(kStreamMethods), method_param_name);

// ---- trailing bytes ----------------------------------------------------------

struct TrailingCase {
    const char* name;
    // A function of the method, so that second_stream can append a stream of the same method.
    Bytes (*trailer)(Compression);
};

class CodecTrailingBytes : public testing::TestWithParam<std::tuple<Compression, TrailingCase>> {};

TEST_P(CodecTrailingBytes, AreIgnoredAfterACompleteStream) {
    const auto& [method, trailing] = GetParam();
    const Bytes data = json_records(500);
    const auto restored = decompress_exact(compress_ok(data, method) + trailing.trailer(method), method);
    ASSERT_TRUE(restored) << restored.error().display();
    EXPECT_TRUE(*restored == data);
}

INSTANTIATE_TEST_SUITE_P(
    StreamMethods, CodecTrailingBytes,
    testing::Combine(testing::ValuesIn(kStreamMethods),
                     testing::Values(TrailingCase{"second_stream", [](Compression m) { return compress_ok("more data", m); }},
                                     TrailingCase{"random_bytes", [](Compression) { return random_bytes(300, 9); }},
                                     TrailingCase{"one_zero_byte", [](Compression) { return "\0"s; }})),
    [](const auto& info) {
        return std::string(method_name(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

// ---- invalid streams and limits ----------------------------------------------

struct FaultCase {
    const char* name;
    Compression method;
    Bytes (*input)();
    // It is joined to the method's prefix, so every Optimize case would need a message in that
    // arm's own form.
    const char* message;  // after the method's decompression prefix
};

class CodecInvalidStream : public testing::TestWithParam<FaultCase> {};

TEST_P(CodecInvalidStream, FailsWithItsMessage) {
    const FaultCase& fault = GetParam();
    EXPECT_EQ(failure_text(decompress_exact(fault.input(), fault.method)),
              "Decompression error: " + decompression_prefix(fault.method) + fault.message);
}

// Recompressed on each call; each fault starts from a fresh copy.
Bytes gzip_of_text() { return compress_ok(text(20 * 1024), Compression::Gzip); }

Bytes with_byte(Bytes data, std::size_t pos, char value) {
    data[pos] = value;
    return data;
}

Bytes flip_byte_from_end(Bytes data, std::size_t back) {
    // XOR with 0x55 always changes the byte. A back of 8 hits the first CRC byte, and a back of 1
    // hits the last size byte.
    data[data.size() - back] ^= 0x55;
    return data;
}

constexpr const char* kUnexpectedEnd = "unexpected end of file";
constexpr const char* kInvalidHeader = "invalid gzip header";
constexpr const char* kCorruptDeflate = "corrupt deflate stream";
constexpr const char* kChecksum = "corrupt gzip stream does not have a matching checksum";
constexpr const char* kFieldTooLong = "gzip header field too long";

// Byte 0x07 after a header has the final flag set and block type 3, which is reserved.
// "\x01\x05\x00\x00\x00hello" is a final stored block with length 5 but a complement of 0 instead
// of 0xFFFA. Bytes of 0xFF, and a gzip member's 0x1F fed to raw deflate, also start with block
// type 3.
INSTANTIATE_TEST_SUITE_P(
    Faults, CodecInvalidStream,
    testing::Values(
        // Gzip: anything shorter than a header is cut short, whatever it holds.
        FaultCase{"gzip_empty", Compression::Gzip, [] { return Bytes(); }, kUnexpectedEnd},
        FaultCase{"gzip_short_not_gzip", Compression::Gzip, [] { return "abc"s; }, kUnexpectedEnd},
        FaultCase{"gzip_nine_header_bytes", Compression::Gzip, [] { return gzip_of_text().substr(0, 9); }, kUnexpectedEnd},
        FaultCase{"gzip_plain_text", Compression::Gzip, [] { return "this is not a gzip member"s; }, kInvalidHeader},
        FaultCase{"gzip_bad_first_magic", Compression::Gzip, [] { return with_byte(gzip_of_text(), 0, 0x1E); }, kInvalidHeader},
        FaultCase{"gzip_bad_second_magic", Compression::Gzip, [] { return with_byte(gzip_of_text(), 1, 0x0B); }, kInvalidHeader},
        FaultCase{"gzip_method_not_deflate", Compression::Gzip, [] { return with_byte(gzip_of_text(), 2, 0x07); }, kInvalidHeader},
        FaultCase{"gzip_reserved_flag_20", Compression::Gzip, [] { return with_byte(gzip_of_text(), 3, 0x20); }, kInvalidHeader},
        FaultCase{"gzip_reserved_flag_40", Compression::Gzip, [] { return with_byte(gzip_of_text(), 3, 0x40); }, kInvalidHeader},
        FaultCase{"gzip_reserved_flag_80", Compression::Gzip, [] { return with_byte(gzip_of_text(), 3, char(0x80)); }, kInvalidHeader},
        FaultCase{"gzip_ten_zero_bytes", Compression::Gzip, [] { return Bytes(10, '\0'); }, kInvalidHeader},
        FaultCase{"gzip_name_too_long", Compression::Gzip,
                  [] { return gzip_member("x", {.name = Bytes(65536, 'n')}); }, kFieldTooLong},
        FaultCase{"gzip_comment_too_long", Compression::Gzip,
                  [] { return gzip_member("x", {.comment = Bytes(100000, 'c')}); }, kFieldTooLong},
        FaultCase{"gzip_unterminated_name_past_limit", Compression::Gzip,
                  [] { return gzip_header({}).replace(3, 1, "\x08") + Bytes(65536, 'n'); }, kFieldTooLong},
        FaultCase{"gzip_reserved_block_type", Compression::Gzip,
                  [] { return gzip_header({}) + "\x07" + Bytes(20, '\0'); }, kCorruptDeflate},
        FaultCase{"gzip_stored_length_mismatch", Compression::Gzip,
                  [] { return gzip_header({}) + "\x01\x05\x00\x00\x00hello"s + Bytes(8, '\0'); }, kCorruptDeflate},
        FaultCase{"gzip_crc_altered", Compression::Gzip, [] { return flip_byte_from_end(gzip_of_text(), 8); }, kChecksum},
        FaultCase{"gzip_size_altered", Compression::Gzip, [] { return flip_byte_from_end(gzip_of_text(), 1); }, kChecksum},
        // A size trailer that lies must neither be trusted for the buffer nor hide the fault.
        FaultCase{"gzip_size_claims_4g", Compression::Gzip,
                  [] { Bytes m = gzip_of_text(); return m.replace(m.size() - 4, 4, "\xFF\xFF\xFF\xFF"); }, kChecksum},
        FaultCase{"gzip_size_claims_1_byte", Compression::Gzip,
                  [] { Bytes m = compress_ok(repeated_block(300 * 1024), Compression::Gzip);
                       // The trailer claims 1 byte where 300 KiB decode, so a decoder that sized
                       // its output from the trailer would cut short.
                       return m.replace(m.size() - 4, 4, le32(1)); }, kChecksum},
        // Deflate
        FaultCase{"deflate_empty", Compression::Deflate, [] { return Bytes(); }, kUnexpectedEnd},
        FaultCase{"deflate_reserved_block_type", Compression::Deflate, [] { return "\x07\x00\x00\x00"s; }, kCorruptDeflate},
        FaultCase{"deflate_all_ones", Compression::Deflate, [] { return Bytes(64, '\xFF'); }, kCorruptDeflate},
        FaultCase{"deflate_stored_length_mismatch", Compression::Deflate, [] { return "\x01\x05\x00\x00\x00hello"s; }, kCorruptDeflate},
        FaultCase{"deflate_gzip_member", Compression::Deflate, [] { return gzip_of_text(); }, kCorruptDeflate},
        // Brotli: a window-size code that is reserved, and foreign formats.
        FaultCase{"brotli_empty", Compression::Brotli, [] { return Bytes(); }, kUnexpectedEnd},
        FaultCase{"brotli_reserved_window_bits", Compression::Brotli, [] { return "\x11\x00\x00\x00"s; }, "Invalid Data"},
        FaultCase{"brotli_gzip_member", Compression::Brotli, [] { return gzip_of_text(); }, "Invalid Data"},
        FaultCase{"brotli_all_ones", Compression::Brotli, [] { return Bytes(64, '\xFF'); }, "Invalid Data"}),
    case_name<FaultCase>);

// ---- the Optimize arm --------------------------------------------------------

TEST(CodecOptimizeArm, WritesTheContainer) {
    const Bytes packed = compress_ok(json_records(10), Compression::Optimize);
    // The Optimize arm's output opens with these five fixed bytes.
    EXPECT_EQ(packed.substr(0, 5), "XKQB\x03");
}

TEST(CodecOptimizeArm, PipelineErrorsKeepBothPrefixes) {
    // Eight bytes are too short for the container, and the error keeps both the codec's prefix and
    // the pipeline's own prefix.
    EXPECT_EQ(failure_text(decompress_exact("12345678", Compression::Optimize)),
              "Decompression error: Invalid format: Data too short");
}

TEST(CodecErrorText, IsThePrefixAndTheMessage) {
    // display is the kind's prefix, then ": ", then the message as given.
    EXPECT_EQ(CodecError::compression("m").display(), "Compression error: m");
    EXPECT_EQ(CodecError::decompression("m").display(), "Decompression error: m");
    EXPECT_EQ(CodecError::compression("m").kind(), CodecError::Kind::CompressionError);
    EXPECT_EQ(CodecError::decompression("m").kind(), CodecError::Kind::DecompressionError);
}

}  // namespace
