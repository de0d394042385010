// JsonWriter: comma placement, escaping, integers and raw copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "compressors/optimize/shared/json_writer.hpp"

using tovak::optimize::JsonWriter;

TEST(JsonWriterTest, CommaRuleAcrossNestedContainers) {
    JsonWriter w = JsonWriter::with_capacity(0);
    w.begin_object();
    w.key("a");
    w.i64(1);
    w.key("b");
    w.begin_array();
    w.string("x");
    w.null();
    w.raw_value("{}");
    w.end_array();
    w.key("c");
    w.begin_object();
    w.end_object();
    w.raw_key_value("\"d\" :", " 5");
    w.end_object();
    EXPECT_EQ(w.buffer(), R"({"a":1,"b":["x",null,{}],"c":{},"d" : 5})");
}

TEST(JsonWriterTest, TopLevelValuesAreNotSeparated) {
    JsonWriter w = JsonWriter::with_capacity(4);
    w.i64(1);
    w.string("s");
    w.begin_array();
    w.end_array();
    w.end_object();  // unbalanced closes still write their character
    EXPECT_EQ(std::move(w).into_bytes(), "1\"s\"[]}");
}

TEST(JsonWriterTest, EscapesExactlyQuotesBackslashAndControlBytes) {
    JsonWriter w = JsonWriter::with_capacity(0);
    w.key(std::string_view("q\"b\\n\nz\0\x1F\x0B\b\f\r\t", 14));
    w.string("/\x7F\xC3\xA9 plain run");
    EXPECT_EQ(w.buffer(), "\"q\\\"b\\\\n\\nz\\u0000\\u001f\\u000b\\b\\f\\r\\t\":\"/\x7F\xC3\xA9 plain run\"");
}

TEST(JsonWriterTest, EscapingIntoABufferWritesWhatTheWriterWrites) {
    std::string every_byte;
    for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
    for (const std::string_view text : {std::string_view(), std::string_view("plain"), std::string_view(every_byte)}) {
        JsonWriter w = JsonWriter::with_capacity(0);
        w.write_escaped_str(text);
        std::string into(6 * text.size(), '\0');
        into.resize(static_cast<std::size_t>(JsonWriter::write_escaped(into.data(), text) - into.data()));
        EXPECT_EQ(into, w.buffer());
    }
}

TEST(JsonWriterTest, IntegersOverTheFullRange) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"}, {-1, "-1"}, {42, "42"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
    };
    for (const auto& [value, text] : cases) {
        JsonWriter w = JsonWriter::with_capacity(0);
        w.i64(value);
        EXPECT_EQ(w.buffer(), text);
    }
}
