// The byte screens against byte-by-byte readings of the same rules, with each
// telling piece placed at every offset around the 64-byte steps and in the tail.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "compressors/optimize/shared/byte_screen.hpp"
#include "compressors/optimize/shared/date_utils.hpp"
#include "compressors/optimize/strategies/pathtree/screen.hpp"
#include "compressors/optimize/strategies/temporal/screen.hpp"
#include "exact_buffer.hpp"

namespace {

using namespace tovak::optimize;

bool digit(char c) { return c >= '0' && c <= '9'; }
bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// may_hold_candidate's rule, read one byte at a time.
bool candidate_slowly(const std::string& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t.compare(i, 4, "\\u00") == 0 && i + 4 < t.size() && t[i + 4] >= '2' && t[i + 4] <= '5') return true;
        if (t[i] == '"') {
            // A quote, exactly 10 or 19 characters, then a quote. So "2024-01-31T10:11:12.5" fails
            // because the 20th character is a dot, not a quote, unless detect_string_format or
            // another rule accepts it.
            for (const std::size_t n : {10, 19})
                if (i + n + 1 < t.size() && t[i + n + 1] == '"' && date_utils::detect_string_format(t.substr(i + 1, n)))
                    return true;
        }
        // Only the first digit of a run is tested. The run then extends to the first non-digit, so
        // a run is never judged from its middle.
        if (digit(t[i]) && (i == 0 || !digit(t[i - 1]))) {
            std::size_t end = i;
            while (end < t.size() && digit(t[end])) ++end;
            const std::size_t n = end - i;
            // Skips whitespace back to the byte before the run. ":\n1700000000 " qualifies, while
            // ":-1700000000," fails because '-' sits between the colon and the digits.
            std::size_t before = i;
            while (before > 0 && space(t[before - 1])) --before;
            // The run must also end at the text's end, a comma, a closing brace or whitespace.
            // This rules out ":1700000000:" and ":1700000000.5,".
            const bool member = before > 0 && t[before - 1] == ':' &&
                                (end == t.size() || t[end] == ',' || t[end] == '}' || space(t[end]));
            // Only runs of 9, 10, 12 or 13 digits are parsed. An 11-digit run such as
            // ":17000000000," never counts, and an 80-digit run never reaches stoll, so it cannot
            // overflow.
            if (member && (n == 9 || n == 10 || n == 12 || n == 13)) {
                const long long v = std::stoll(t.substr(i, n));
                // Both bounds are inclusive: ":946684801," counts and ":946684800," is one below
                // the lower bound.
                if ((v >= 946684801 && v <= 4102444799) || (v >= 946684800001 && v <= 4102444799999)) return true;
            }
        }
    }
    return false;
}

// The path screen's rule, read one byte at a time.
bool path_slowly(const std::string& t) {
    // Past the end this yields NUL, which matches none of the characters tested below and fails
    // the '0'..'7' range.
    const auto at = [&t](std::size_t i) { return i < t.size() ? t[i] : '\0'; };
    for (std::size_t q = 0; q < t.size(); ++q) {
        if (t[q] != '"') continue;
        std::size_t backslashes = 0;
        while (backslashes < q && t[q - 1 - backslashes] == '\\') ++backslashes;
        // An odd count of backslashes escapes the quote. "\\\"/x" has one and is skipped,
        // "\\\\\"/x" has two and the quote starts a string, and three is skipped again.
        if (backslashes % 2 == 1) continue;
        if (at(q + 1) == '/') return true;
        if (at(q + 1) == '\\' && (at(q + 2) != 'u' || (at(q + 3) == '0' && at(q + 4) == '0' && at(q + 5) <= '7' && at(q + 5) >= '0')))
            return true;
        // One character, a colon, then a slash or backslash, as in "C:/ or "C:\\; "C:x fails.
        if (at(q + 2) == ':' && (at(q + 3) == '/' || at(q + 3) == '\\')) return true;
        // Reached only when q + 2 is inside the text, so q + 3 is at most the size and compare
        // cannot throw. The last letter may be either case.
        if (at(q + 2) == '\\' && (t.compare(q + 3, 5, "u003a") == 0 || t.compare(q + 3, 5, "u003A") == 0)) return true;
    }
    return false;
}

// Every range split the pipeline may make: 64-byte steps, then the rest. A
// screen carries what it has read across ranges (digit runs, the bytes before).
bool held_in_ranges(std::unique_ptr<TextScreen> screen, std::size_t size, std::size_t range) {
    // Hands the screen consecutive half-open ranges, the last one cut to the size, and stops at
    // the first range that is not clear. An empty text gives no range and reads as clear.
    for (std::size_t from = 0; from < size; from += range)
        if (!screen->clear(from, std::min(size, from + range))) return true;
    return false;
}
bool path_in_ranges(std::string_view text, std::size_t range) {
    // The screen is built over the whole text but told only one range at a time. So it must carry
    // state across range edges to agree with path_slowly.
    return held_in_ranges(pathtree::path_screen(text), text.size(), range);
}
bool candidate_in_ranges(std::string_view text, std::size_t range) {
    return held_in_ranges(temporal::candidate_screen(text), text.size(), range);
}

// One step, two steps, and a width larger than any text here, so a single whole-text range is
// compared too.
constexpr std::size_t kRanges[] = {64, 128, std::size_t{1} << 16};

TEST(ByteScreenTest, EveryPlacementAgreesWithTheByteByByteReading) {
    // Fillers whose digits, dashes, colons and quotes tell nothing alone; pieces that do, or nearly do.
    const std::string fillers[] = {std::string(200, 'a'), [] {
                                       // This filler holds near-misses: short digit runs, dashes,
                                       // colons and quoted bits. A pasted piece can combine with
                                       // them, and both readings must judge the combination alike.
                                       std::string f;
                                       while (f.size() < 200) f += "1-a-22-b:\"333x\"12345678:9,";
                                       return f;
                                   }()};
    const std::string pieces[] = {
        ":1700000000,", ": 1700000000}", ":\n1700000000 ", ":1700000000", ":1700000000000,", ":946684801,",
        ":946684800,", ":17000000000,", ":-1700000000,", ":1700000000:", "a1700000000,", ":1700000000.5,",
        "\"2024-01-31\"", "\"2024-01-31T10:11:12\"", "\"2024-01-31 10:11:12\"", "\"2024-01-31x\"",
        "\"12024-01-31\"", "2024-01-31\"", "\"2024-01-31T10:11:12.5\"", "\\u0032", "\\u005f", "\\u00e9",
        "\\u01", "\\", "/", "-", "0", "\"/a", "\"C:\\\\x", "\"C:/", "\"C:x", "\"\\\\srv", "\"\\u002f",
        "\"\\u00e9", "\"\\u043e", "\"C\\u003a\\\\", "\"C\\u003b", "\"\\/", "https://x", "\\\"/x", "\\\\\"/x", "\\\\\\\"/x"};
    int found = 0;
    int found_paths = 0;
    for (const std::string& filler : fillers) {
        for (const std::string& piece : pieces) {
            // The lengths sit on either side of 64 and 128. At length 0, and wherever a piece is
            // longer than the length, no placement runs.
            for (std::size_t length : {0, 5, 63, 64, 65, 127, 128, 129, 150}) {
                for (std::size_t at = 0; at + piece.size() <= length; ++at) {
                    std::string text = filler.substr(0, length);
                    // The piece overwrites filler bytes in place, so the text keeps the chosen
                    // length.
                    text.replace(at, piece.size(), piece);
                    const ExactBuffer buffer(text);
                    const bool expected = candidate_slowly(text);
                    found += expected;
                    ASSERT_EQ(temporal::may_hold_candidate(buffer.view()), expected) << text;
                    const bool path = path_slowly(text);
                    found_paths += path;
                    for (const std::size_t range : kRanges) {
                        ASSERT_EQ(path_in_ranges(buffer.view(), range), path) << range << " " << text;
                        ASSERT_EQ(candidate_in_ranges(buffer.view(), range), expected) << range << " " << text;
                    }
                }
            }
        }
    }
    // These guard against a pass that only shows both readings agreeing on false.
    EXPECT_GT(found, 5000);
    EXPECT_GT(found_paths, 5000);
}

// An epoch number whose digits cross a 64-byte step, or fill one and more.
TEST(ByteScreenTest, DigitRunsAcrossSteps) {
    // With these starts, the colon, digits and comma straddle the boundary at byte 64.
    for (std::size_t start = 40; start < 70; ++start) {
        for (const std::string& digits : {std::string("1700000000"), std::string(80, '1'), std::string("946684801")}) {
            std::string text(200, 'a');
            // Overwrites digits.size() + 2 bytes, the colon and the comma included, so the text
            // stays 200 bytes.
            text.replace(start, digits.size() + 2, ":" + digits + ",");
            const ExactBuffer buffer(text);
            EXPECT_EQ(temporal::may_hold_candidate(buffer.view()), candidate_slowly(text)) << text;
            for (const std::size_t range : kRanges)
                EXPECT_EQ(candidate_in_ranges(buffer.view(), range), candidate_slowly(text)) << range << " " << text;
            // The 10-digit and 9-digit runs are in range (the second is the lower bound itself),
            // while the 80-digit run is never a candidate.
            EXPECT_EQ(candidate_slowly(text), digits.size() < 80) << text;
        }
    }
}

}  // namespace
