// JsonReader: member and element loops, raw slices, error conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compressors/optimize/shared/reader.hpp"
#include "exact_buffer.hpp"

using tovak::optimize::JsonReader;
using tovak::optimize::OptimizeError;
using tovak::optimize::Result;

namespace {

// Member names with the slice each value gives; `peek` first or not.
Result<std::vector<std::string>> fields(std::string_view text, bool peek) {
    // For each member the helper collects "name=slice". The name arrives decoded, and the slice is
    // the raw text that skip_and_slice consumed for the value.
    JsonReader reader(text);
    std::vector<std::string> seen;
    auto r = reader.for_each_field([&](std::string_view name, JsonReader& r) -> Result<void> {
        // Peeking first makes the tokenizer pass the whitespace after the colon, so the slice then
        // starts at the value itself. Without the peek, the slice keeps that whitespace.
        if (peek) TOVAK_TRY_JSON(r.tokenizer().peek());
        TOVAK_TRY_ASSIGN(std::string_view value, r.skip_and_slice());
        seen.push_back(std::string(name) + "=" + std::string(value));
        return {};
    });
    // The callback's Result<void> error is passed on unchanged as the helper's error.
    if (!r) return std::unexpected(r.error());
    return seen;
}

// Each element slice is handed to the callback as it stands in the text.
Result<std::vector<std::string>> elements(std::string_view text) {
    JsonReader reader(text);
    std::vector<std::string> seen;
    auto r = reader.for_each_element([&](std::string_view element) -> Result<void> {
        seen.emplace_back(element);
        return {};
    });
    if (!r) return std::unexpected(r.error());
    return seen;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(JsonReaderTest, FieldLoopHandsOutDecodedNamesAndSlices) {
    EXPECT_EQ(*fields("{\"a\": 1}", false), Strings{"a= 1"});
    EXPECT_EQ(*fields("{\"a\": 1}", true), Strings{"a=1"});
    const ExactBuffer text(R"({"a\u00e9" : {"x" : [1]}, "q\"" :"s"})");
    EXPECT_EQ(*fields(text, true), (Strings{"a\xC3\xA9={\"x\" : [1]}", "q\"=\"s\""}));
    EXPECT_EQ(*fields("{}", false), Strings{});
    EXPECT_EQ(*fields("{ }", false), Strings{});
}

// Element slices exclude the whitespace and commas around them, even without a peek, while spacing
// inside a nested value such as "[ ]" is kept.
TEST(JsonReaderTest, ElementLoopHandsOutExactElements) {
    EXPECT_EQ(*elements("[ 1 , \"x\" ]"), (Strings{"1", "\"x\""}));
    EXPECT_EQ(*elements("[ {\"a\" : 1} ,[ ]]"), (Strings{"{\"a\" : 1}", "[ ]"}));
    EXPECT_EQ(*elements("[]"), Strings{});
    EXPECT_EQ(*elements("[ ]"), Strings{});
}

// Parse faults are reported as "Deserialization failed: " plus the message and a byte index. In
// "{\"a\":1,}" the '}' sits at index 7. In "{\"a\":1 \"b\":2}" index 7 is the second name's
// opening quote. In "[1,2" the end of the text is index 4.
TEST(JsonReaderTest, ParseFaultsBecomeDeserializationFailed) {
    EXPECT_EQ(elements(ExactBuffer("[1,2")).error().display(),
              "Deserialization failed: EOF while parsing a list at index 4");
    EXPECT_EQ(fields(ExactBuffer("{1:2}"), false).error().display(),
              "Deserialization failed: key must be a string at index 1");
    EXPECT_EQ(fields(ExactBuffer("{\"a\":1,}"), false).error().display(),
              "Deserialization failed: trailing comma at index 7");
    EXPECT_EQ(fields(ExactBuffer("{\"a\":1 \"b\":2}"), false).error().display(),
              "Deserialization failed: expected `,` or `}` at index 7");
    // An empty text fails at index 0 when a value is asked for.
    JsonReader empty("");
    EXPECT_EQ(empty.skip_and_slice().error().display(), "Deserialization failed: EOF while parsing a value at index 0");
}

// An error returned by the callback ends the loop at once and is returned as it is, without the
// "Deserialization failed" wrapping. Two calls prove the third element was never visited.
TEST(JsonReaderTest, CallbackErrorsPassThroughUnwrapped) {
    JsonReader reader("[1,2,3]");
    int calls = 0;
    auto r = reader.for_each_element([&](std::string_view) -> Result<void> {
        if (++calls == 2) return std::unexpected(OptimizeError::invalid_format("stop"));
        return {};
    });
    EXPECT_EQ(r.error(), OptimizeError::invalid_format("stop"));
    EXPECT_EQ(calls, 2);
}
