// Tokenizer: grammar faults with their exact texts and indices, nesting limit,
// string decoding and the wrong-type messages.
#include <gtest/gtest.h>

#include <string>

#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/scan.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "exact_buffer.hpp"
#include "text_case.hpp"

using tovak::optimize::Tokenizer;

namespace {

using Case = TextCase;

// Puts inner under the given number of array levels, so the result is 2 × levels + inner.size()
// bytes long; nested(3, "1") is "[[[1]]]".
std::string nested(int levels, std::string_view inner) {
    return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

// Skips one value from the start and reports either "ok@" with the position reached or the error's
// message, so each case states its whole outcome in one string. The position stops right after the
// value: trailing whitespace or text is left unread, as the " [ ] tail" case shows with ok@4.
std::string skip_outcome(std::string_view text) {
    Tokenizer tok(text);
    auto r = tok.next_skip();
    return r ? "ok@" + std::to_string(tok.position()) : r.error().message();
}

}  // namespace

// Cases run through skip_outcome. Error indices point at the byte where reading stopped, or at the
// length on EOF: "[1, ]" reports its `]` at 4, past the space. On EOF after a comma, arrays report
// a missing value but objects a missing object. "truex" passes because the skip ends after the
// literal without looking at what follows.
class TokenizerSkipTest : public testing::TestWithParam<Case> {};

TEST_P(TokenizerSkipTest, Outcome) {
    const ExactBuffer input(GetParam().input);
    EXPECT_EQ(skip_outcome(input), GetParam().expected);
}

// The depth cases fix the limit at 200 levels that hold content. 200 brackets around 1 end at 200
// + 1 + 200 = 401, while a 201st level fails at index 201, just past its opening byte. An empty
// innermost container is not counted, so 201 levels ending in [] pass at 402. An integer part may
// have 4300 digits, followed by any fraction and exponent; the 4301st digit fails at its own
// index.
INSTANTIATE_TEST_SUITE_P(
    Grammar, TokenizerSkipTest,
    testing::Values(
        Case{"empty", "", "EOF while parsing a value at index 0"},
        Case{"whitespace_only", " \t\r\n", "EOF while parsing a value at index 4"},
        Case{"open_array", "[", "EOF while parsing a list at index 1"},
        Case{"array_after_element", "[1", "EOF while parsing a list at index 2"},
        Case{"array_after_comma", "[1,", "EOF while parsing a value at index 3"},
        Case{"array_trailing_comma", "[1, ]", "trailing comma at index 4"},
        Case{"array_missing_comma", "[1 2]", "expected `,` or `]` at index 3"},
        Case{"array_leading_comma", "[,1]", "expected value at index 1"},
        Case{"open_object", "{", "EOF while parsing an object at index 1"},
        Case{"object_after_name", "{\"a\"", "EOF while parsing an object at index 4"},
        Case{"object_missing_colon", "{\"a\" 1}", "expected `:` at index 5"},
        Case{"object_after_colon", "{\"a\":", "EOF while parsing a value at index 5"},
        Case{"object_after_value", "{\"a\":1", "EOF while parsing an object at index 6"},
        Case{"object_after_comma", "{\"a\":1,", "EOF while parsing an object at index 7"},
        Case{"object_trailing_comma", "{\"a\":1,}", "trailing comma at index 7"},
        Case{"object_missing_comma", "{\"a\":1 \"b\":2}", "expected `,` or `}` at index 7"},
        Case{"object_number_key", "{1:2}", "key must be a string at index 1"},
        Case{"object_second_key_not_string", "{\"a\":1,2:3}", "key must be a string at index 7"},
        Case{"string_unterminated", "\"abc", "EOF while parsing a string at index 4"},
        Case{"string_ends_in_escape", "\"a\\", "EOF while parsing a string at index 3"},
        Case{"string_bad_escape", "\"a\\x\"", "invalid escape at index 3"},
        Case{"string_bad_hex", "\"\\u12G4\"", "invalid escape at index 5"},
        Case{"string_short_hex", "\"\\u12", "EOF while parsing a string at index 5"},
        Case{"string_control_byte", "\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at index 2"},
        Case{"string_raw_newline", "[\"a\nb\"]", "control character (\\u0000-\\u001F) found while parsing a string at index 3"},
        Case{"literal_cut", "tru", "EOF while parsing a value at index 3"},
        Case{"literal_wrong", "trUe", "expected ident at index 2"},
        Case{"null_cut", "[nul", "EOF while parsing a value at index 4"},
        Case{"nan", "NaN", "expected value at index 0"},
        Case{"infinity", "[Infinity]", "expected value at index 1"},
        Case{"plus_sign", "+1", "expected value at index 0"},
        Case{"closing_bracket", "]", "expected value at index 0"},
        Case{"minus_alone", "-", "EOF while parsing a value at index 1"},
        Case{"minus_letter", "-a", "invalid number at index 1"},
        Case{"leading_zero", "01", "invalid number at index 1"},
        Case{"negative_leading_zero", "[-01]", "invalid number at index 3"},
        Case{"point_at_end", "1.", "EOF while parsing a value at index 2"},
        Case{"point_without_digits", "1.e3", "invalid number at index 2"},
        Case{"exponent_at_end", "1e", "EOF while parsing a value at index 2"},
        Case{"exponent_sign_at_end", "1e-", "EOF while parsing a value at index 3"},
        Case{"exponent_without_digits", "1e+x", "invalid number at index 3"},
        Case{"depth_201", nested(201, "1"), "recursion limit exceeded at index 201"},
        Case{"depth_201_objects", std::string(200, '[') + "{\"a\":1}" + std::string(200, ']'),
             "recursion limit exceeded at index 201"},
        Case{"integer_4301_digits", "[" + std::string(4301, '7') + "]", "number out of range at index 4301"},
        Case{"depth_200", nested(200, "1"), "ok@401"},
        Case{"empty_containers_do_not_count", nested(201, ""), "ok@402"},
        Case{"integer_4300_digits", std::string(4300, '9') + ".5e999", "ok@4306"},
        Case{"numbers", "[0,-0,12.5e+3,-1E-2,0.0]", "ok@24"},
        Case{"escapes_and_lone_surrogate", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\uD800\\udc00x\"", "ok@31"},
        Case{"invalid_utf8_is_not_checked_when_skipping", "\"\xFF\xC0\"", "ok@4"},
        Case{"stops_after_value", " [ ] tail", "ok@4"},
        Case{"literal_followed_by_letters", "truex", "ok@4"},
        Case{"spaced_object", "{ \"a\" : [ 1 , { } ] , \"b\" : null }", "ok@34"}),
    case_name<Case>);

// Decodes one string with next_str; a leading "=" keeps a decoded text apart from an error
// message, since the expected column holds both.
class TokenizerStringTest : public testing::TestWithParam<Case> {};

TEST_P(TokenizerStringTest, Decodes) {
    const ExactBuffer input(GetParam().input);
    Tokenizer tok(input);
    auto r = tok.next_str();
    EXPECT_EQ(r ? "=" + std::string(*r) : r.error().message(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Decoding, TokenizerStringTest,
    testing::Values(
        Case{"plain", " \"abc\"", "=abc"},
        Case{"simple_escapes", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "=\"\\/\b\f\n\r\t"},
        Case{"two_byte", "\"a\\u00e9\"", "=a\xC3\xA9"},
        Case{"upper_hex", "\"\\u00E9\"", "=\xC3\xA9"},
        Case{"nul_escape", "\"\\u0000\"", std::string("=\0", 2)},
        Case{"surrogate_pair", "\"\\ud83d\\ude00\"", "=\xF0\x9F\x98\x80"},
        Case{"raw_utf8_kept", "\"\xE2\x82\xAC\"", "=\xE2\x82\xAC"},
        Case{"high_then_quote", "\"\\ud800\"", "unexpected end of hex escape at index 7"},
        Case{"high_then_char", "\"\\ud800x\"", "unexpected end of hex escape at index 7"},
        Case{"high_then_other_escape", "\"\\ud800\\n\"", "unexpected end of hex escape at index 8"},
        Case{"high_then_non_low", "\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at index 7"},
        Case{"low_alone", "\"x\\udc00\"", "lone leading surrogate in hex escape at index 2"},
        Case{"high_at_eof", "\"\\ud800", "EOF while parsing a string at index 7"},
        Case{"invalid_byte", "\"a\xFF\"", "invalid unicode code point at index 2"},
        Case{"truncated_sequence", "\"\xC3\"", "invalid unicode code point at index 1"},
        Case{"overlong", "\"\xC0\x80\"", "invalid unicode code point at index 1"},
        Case{"encoded_surrogate", "\"\xED\xA0\x80\"", "invalid unicode code point at index 1"},
        Case{"above_max", "\"\xF4\x90\x80\x80\"", "invalid unicode code point at index 1"},
        Case{"invalid_after_escape", "\"\\n\xFF\"", "invalid unicode code point at index 3"},
        Case{"long_clean_run", "\"" + std::string(100, 'x') + "\"", "=" + std::string(100, 'x')},
        Case{"wrong_type_int", "12", "expected string but found int at index 0"},
        Case{"wrong_type_float", " 1.5", "expected string but found float at index 1"},
        Case{"wrong_type_array", "[1]", "expected string but found array at index 0"},
        Case{"wrong_type_bad_number", "01", "invalid number at index 1"},
        Case{"wrong_type_no_value", "x", "expected value at index 0"}),
    case_name<Case>);

// Each call reads the wrong kind of value from the start; the lambda turns any success into "ok",
// so the expectations show only error texts. next_number_bytes names the wanted type float, and a
// literal with a wrong byte is reported at that byte, index 3 in "nulL".
TEST(TokenizerTest, WrongTypeMessagesNameWantedAndFound) {
    auto message = [](auto&& op, std::string_view text) {
        Tokenizer tok(text);
        auto r = op(tok);
        return r ? std::string("ok") : r.error().message();
    };
    EXPECT_EQ(message([](Tokenizer& t) { return t.next_object(); }, "null"), "expected object but found null at index 0");
    EXPECT_EQ(message([](Tokenizer& t) { return t.next_array(); }, " true"), "expected array but found bool at index 1");
    EXPECT_EQ(message([](Tokenizer& t) { return t.next_null(); }, "\"x\""), "expected null but found string at index 0");
    EXPECT_EQ(message([](Tokenizer& t) { return t.next_number_bytes(); }, "{}"), "expected float but found object at index 0");
    EXPECT_EQ(message([](Tokenizer& t) { return t.next_null(); }, "nulL"), "expected ident at index 3");
}

// next_object and next_key return the next decoded name, or none at the closing brace, leaving the
// tokenizer at the value. next_array and array_step return the first byte of the next element
// without consuming it, or none at the closing bracket, so the caller picks the reader by that
// byte. An element's bytes come from slice_to_current with a saved start. At the end the position
// sits just past the closing brace, one byte before the trailing space.
TEST(TokenizerTest, SteppingThroughObjectsAndArrays) {
    const ExactBuffer text(R"( { "a" : [ 1 , "x" ] , "b\u0021" : -2.5e3 , "c" : null } )");
    Tokenizer tok(text);
    auto name = tok.next_object();
    ASSERT_TRUE(name && *name);
    EXPECT_EQ(**name, "a");
    auto first = tok.next_array();
    ASSERT_TRUE(first && *first);
    EXPECT_EQ(**first, '1');
    const std::size_t start = tok.position();
    ASSERT_TRUE(tok.known_skip());
    EXPECT_EQ(tok.slice_to_current(start), "1");
    auto second = tok.array_step();
    ASSERT_TRUE(second && *second);
    EXPECT_EQ(**second, '"');
    EXPECT_EQ(*tok.next_str(), "x");
    EXPECT_EQ(*tok.array_step(), std::nullopt);
    name = tok.next_key();
    EXPECT_EQ(**name, "b!");
    EXPECT_EQ(*tok.next_number_bytes(), "-2.5e3");
    name = tok.next_key();
    EXPECT_EQ(**name, "c");
    EXPECT_TRUE(tok.next_null());
    EXPECT_EQ(*tok.next_key(), std::nullopt);
    EXPECT_EQ(tok.position(), text.view().size() - 1);
}

// An empty container yields no first member, and the array's position ends just past `]`, at 3.
// The raw readers return only whether a member follows. known_object_raw stops right after the
// colon, at 6 before the space, and next_skip then reads that whitespace and the value. The
// decoding reader rejects the same text at the name's invalid byte.
TEST(TokenizerTest, EmptyContainersAndRawNames) {
    Tokenizer empty_object("{ }");
    EXPECT_EQ(*empty_object.known_object(), std::nullopt);
    Tokenizer empty_array("[ ]");
    EXPECT_EQ(*empty_array.known_array(), std::nullopt);
    EXPECT_EQ(empty_array.position(), 3u);

    // Raw stepping checks names but does not decode them: invalid UTF-8 passes.
    const ExactBuffer text("{\"\xFF\" : 1 , \"b\":2}");
    Tokenizer tok(text);
    EXPECT_EQ(*tok.known_object_raw(), true);
    EXPECT_EQ(tok.position(), 6u);
    ASSERT_TRUE(tok.next_skip());
    EXPECT_EQ(*tok.next_key_raw(), true);
    ASSERT_TRUE(tok.next_skip());
    EXPECT_EQ(*tok.next_key_raw(), false);
    Tokenizer decoding(text);
    EXPECT_EQ(decoding.known_object().error().message(), "invalid unicode code point at index 2");
}

// The fast skip must accept exactly what the exact skip accepts, ending at the
// same byte: compare them on mutations of valid documents.
TEST(TokenizerTest, FastSkipAgreesWithExactSkip) {
    const std::string seeds[] = {
        R"({"a": [1, -2.5e+3, true, false, null, "x\"\u00e9\\"], "b": {"c": {}}, "d": []})",
        "[\n    {\"k\": 0.0, \"v\": \"\\ud800\"},\n    [[[]]], 12345678901234567890, -0, 1E5\n]",
        R"("just a string with \/ \b \f \n \r \t")",
        std::string(60, '[') + "1" + std::string(60, ']'),
        "[1,null,-2,0,3.5e-1,null,10,\n 7 ,null,[4,null],\"x\",12]",
    };
    // Edit bytes: grammar bytes and the letters of the three literals, so edits can complete or
    // break them, plus a control byte and a UTF-8 lead byte.
    const std::string alphabet = "{}[],:\"\\ \n0123456789-+.eEtrufalsnx\x01\xC3";
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    // A fixed xorshift step keeps the rounds repeatable. bound is never zero: it is the seed
    // count, text.size() + 1, 3 or the alphabet's size.
    auto next = [&](std::uint64_t bound) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return state % bound;
    };
    int accepted = 0;
    for (int round = 0; round < 40000; ++round) {
        std::string text = seeds[next(std::size(seeds))];
        // One to three edits per round: insert a byte, delete one when at is inside the text, or
        // cut the text at at, which leaves it whole when at equals its size.
        for (int edits = static_cast<int>(next(3)); edits >= 0; --edits) {
            const std::size_t at = next(text.size() + 1);
            switch (next(3)) {
            case 0: text.insert(at, 1, alphabet[next(alphabet.size())]); break;
            case 1: if (at < text.size()) text.erase(at, 1); break;
            default: text = text.substr(0, at);
            }
        }
        const ExactBuffer buffer(text);
        const std::string_view view = buffer.view();
        // The fast skip answers with the end of the value, or null on rejection. known_skip_exact
        // is the reference; the two must agree on acceptance and, when accepted, on the end byte.
        const char* fast_end = tovak::optimize::fast::skip_value(view.data(), view.data() + view.size());
        Tokenizer exact(view);
        const bool exact_ok = exact.known_skip_exact().has_value();
        ASSERT_EQ(fast_end != nullptr, exact_ok) << text;
        if (exact_ok) {
            ++accepted;
            ASSERT_EQ(static_cast<std::size_t>(fast_end - view.data()), exact.position()) << text;
        }
    }
    EXPECT_GT(accepted, 1000);  // the mutations keep enough documents valid to compare ends
}

// The one-load test for plain ASCII names, against the byte-by-byte rule, with
// the quote, a high byte or a special byte at every place around the vector's
// width and the buffer's end.
TEST(ScanTest, PlainAsciiEndAgreesWithByteRule) {
    namespace scan = tovak::optimize::scan;
    // The slow rule: the index of the closing quote when only plain ASCII bytes precede it,
    // otherwise size, which stands for no plain end. A backslash, a control byte or a byte of 0x80
    // and up ends the search.
    const auto by_bytes = [](std::string_view s) -> std::size_t {
        for (std::size_t i = 0; i < s.size(); ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c == '"') return i;
            if (c == '\\' || c < 0x20 || c >= 0x80) return s.size();
        }
        return s.size();
    };
    // Sizes up to 40 place the quote and the second byte on either side of 16 and 32 bytes. quote
    // == size leaves out the quote, and at == size or a '\0' leaves out the second byte. A second
    // '"' tests which quote wins.
    for (std::size_t size = 0; size <= 40; ++size) {
        for (std::size_t quote = 0; quote <= size; ++quote) {
            for (const char other : {'\0', '\\', '\n', '\xC3', '"'}) {
                for (std::size_t at = 0; at <= size; ++at) {
                    std::string text(size, 'a');
                    if (quote < size) text[quote] = '"';
                    if (other != '\0' && at < size) text[at] = other;
                    const ExactBuffer buffer(text);
                    const char* const begin = buffer.view().data();
                    const char* const end = begin + buffer.view().size();
                    // It may leave a name past the first vector to the long way, but answers right or not at all.
                    const auto found = static_cast<std::size_t>(scan::find_plain_ascii_end(begin, end) - begin);
                    const std::size_t expected = by_bytes(text);
                    // find_plain_ascii_end may answer size to hand the name to the slower path,
                    // but any other answer must be exact, and a name ending inside the first 16
                    // bytes must be found. For size 20 with the quote at 5, found must be 5; with
                    // the quote at 18, either 18 or 20 passes.
                    if (found != size || (expected < 16 && expected != size))
                        ASSERT_EQ(found, expected) << size << " " << quote << " " << at << " " << static_cast<int>(other);
                }
            }
        }
    }
}
