// date_utils: format ids, the shape test, day and second counts in both directions, extreme counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "compressors/optimize/shared/date_utils.hpp"
#include "exact_buffer.hpp"

using namespace tovak::optimize;
namespace du = tovak::optimize::date_utils;

namespace {

// The int64 extremes show that formatting and writing never overflow at either end of the range.
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();

// Writes one value into a fresh writer and returns its bytes. Date formats come out as quoted
// strings; the two epoch formats come out as bare numbers.
std::string written(std::int64_t value, TimeFormat format) {
    JsonWriter w = JsonWriter::with_capacity(0);
    du::write_format_units(w, value, format);
    return std::move(w).into_bytes();
}

std::string datetime(std::int64_t seconds) {
    const auto [date, time] = du::format_seconds_to_datetime(seconds);
    return date + " " + time;
}

}  // namespace

TEST(DateUtilsTest, FormatIds) {
    const std::pair<const char*, TimeFormat> known[] = {{"dts", TimeFormat::DateTimeSpace},
                                                        {"dti", TimeFormat::DateTimeIso},
                                                        {"d", TimeFormat::DateOnly},
                                                        {"ts", TimeFormat::EpochSeconds},
                                                        {"tm", TimeFormat::EpochMillis}};
    for (const auto& [id, format] : known) {
        EXPECT_EQ(du::from_id(id), format) << id;
        EXPECT_EQ(du::id(format), id);
    }
    EXPECT_EQ(static_cast<int>(TimeFormat::DateTimeSpace), 0);
    EXPECT_EQ(static_cast<int>(TimeFormat::EpochMillis), 4);
    // from_id matches ids exactly: upper case, a prefix, a longer id, the empty id and a trailing
    // space all give no value.
    for (const char* id : {"DTS", "D", "dt", "dtsx", "", "d "}) EXPECT_EQ(du::from_id(id), std::nullopt) << id;
}

TEST(DateUtilsTest, ShapeTest) {
    // The shape test looks at layout alone: ASCII digits in fixed places, '-' between date fields,
    // and a space or capital 'T' before the time. So out-of-range fields such as 9999-99-99 pass,
    // while a lower-case 't', a 'Z' suffix, a short field or a full-width digit do not.
    const std::pair<const char*, std::optional<TimeFormat>> cases[] = {
        {"2024-01-15", TimeFormat::DateOnly},
        {"2024-01-15 10:30:00", TimeFormat::DateTimeSpace},
        {"2024-01-15T10:30:00", TimeFormat::DateTimeIso},
        {"2024-01-15t10:30:00", std::nullopt},
        {"2024/01/15", std::nullopt},
        {"+024-01-15", std::nullopt},
        {"2024-1-15", std::nullopt},
        {"2024-01-15T10:30:00Z", std::nullopt},
        {"9999-99-99", TimeFormat::DateOnly},
        {"0000-00-00 99:99:99", TimeFormat::DateTimeSpace},
        {"2024-01-15 10:30-00", std::nullopt},
        {"２024-01-15", std::nullopt},  // a non-ASCII digit
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(du::detect_string_format(ExactBuffer(text)), expected) << text;
}

TEST(DateUtilsTest, Parsers) {
    // The parser is looser than the shape test. Any character separates fields, fields may carry a
    // sign, and out-of-range months and days roll over, so 2024-02-30 lands on 2024-03-01, day
    // 19783. Worked count: 2000-01-01 is 30 years of 365 days plus 7 leap days, 10957. The text
    // must still be exactly ten characters with numeric fields.
    const std::pair<const char*, std::optional<std::int64_t>> days[] = {
        {"1970-01-01", 0},
        {"1969-12-31", -1},
        {"2000-01-01", 10957},
        {"2024-02-30", 19783},
        {"2024-03-01", 19783},
        {"2024x01y01", 19723},
        {"+123-01-01", -674603},
        {"2024--1-01", 19662},  // month -1: November of the year before
        {"2023-11-01", 19662},
        {"2024-+1-+1", 19723},
        {"-999--9--9", -1084721},
        {"9999-99-99", 2935627},
        {"2024-01-1 ", std::nullopt},
        {"2024-0a-01", std::nullopt},
        {"2024-01-01 ", std::nullopt},
        {"2024-1-1", std::nullopt},
    };
    for (const auto& [text, expected] : days) {
        EXPECT_EQ(du::parse_date_to_days(ExactBuffer(text)), expected) << text;
        EXPECT_EQ(du::parse_str_to_units(ExactBuffer(text), TimeFormat::DateOnly), expected) << text;
    }
    // Hours roll over too: 24:00:00 on 2024-01-01, which is day 19723, gives the first second of
    // day 19724. 10:00:00 that day is 19723 × 86400 + 36000 = 1704103200, whatever character sits
    // between the date and the time.
    const std::pair<const char*, std::optional<std::int64_t>> seconds[] = {
        {"1970-01-01 00:00:00", 0},
        {"1969-12-31 23:59:59", -1},
        {"2024-01-01 24:00:00", 19724LL * 86400},
        {"2024-01-01X10:00:00", 1704103200},
        {"2024-01-01T10:00:00", 1704103200},
        {"2024-01-01 1x:00:00", std::nullopt},
        {"2024-01-01 10:00", std::nullopt},
        {"2024-01-01", std::nullopt},
    };
    for (const auto& [text, expected] : seconds) {
        EXPECT_EQ(du::parse_datetime_to_seconds(ExactBuffer(text)), expected) << text;
        // Either separator is read in either date-time format.
        EXPECT_EQ(du::parse_str_to_units(ExactBuffer(text), TimeFormat::DateTimeSpace), expected) << text;
        EXPECT_EQ(du::parse_str_to_units(ExactBuffer(text), TimeFormat::DateTimeIso), expected) << text;
    }
    // Epoch formats are not read from text: parse_str_to_units gives no value for them.
    EXPECT_EQ(du::parse_str_to_units("1700000000", TimeFormat::EpochSeconds), std::nullopt);
    EXPECT_EQ(du::parse_str_to_units("1700000000", TimeFormat::EpochMillis), std::nullopt);
}

TEST(DateUtilsTest, Formatters) {
    // Years 0 to 9999 print as four zero-padded digits. Earlier years print a minus sign and three
    // digits, and later ones use as many digits as needed. Day -719528 is 0000-01-01, so counts
    // below it fall in negative years.
    const std::pair<std::int64_t, const char*> days[] = {
        {0, "1970-01-01"},         {-1, "1969-12-31"},        {-719528, "0000-01-01"},
        {-719893, "-001-01-01"},   {2932896, "9999-12-31"},   {2932897, "10000-01-01"},
        {-674603, "0123-01-01"},   {-1084721, "-1000-02-19"}, {19783, "2024-03-01"},
    };
    for (const auto& [count, text] : days) EXPECT_EQ(du::format_days_to_date(count), text) << count;
    using DateTime = std::pair<std::string, std::string>;
    // Negative seconds count back from the epoch: -1 is the last second of 1969-12-31, not a time
    // on 1970-01-01.
    EXPECT_EQ(du::format_seconds_to_datetime(0), DateTime("1970-01-01", "00:00:00"));
    EXPECT_EQ(datetime(-1), "1969-12-31 23:59:59");
    EXPECT_EQ(datetime(86400), "1970-01-02 00:00:00");
    EXPECT_EQ(datetime(1700000000), "2023-11-14 22:13:20");
    EXPECT_EQ(datetime(-86400), "1969-12-31 00:00:00");
}

// Day counts at either end of int64 still yield a date, with a 17-digit year. Seconds at the ends
// give years near 292 billion. Every date format writes something for all four extreme values, and
// EpochMillis writes the minimum as it is.
TEST(DateUtilsTest, EveryCountFormatsWithoutOverflow) {
    EXPECT_EQ(du::format_days_to_date(kMax), "25252734927768524-07-27");
    EXPECT_EQ(du::format_days_to_date(kMin), "-25252734927764585-06-07");
    EXPECT_EQ(du::format_days_to_date(kMax - 719468), "25252734927766554-09-25");
    EXPECT_EQ(datetime(kMax), "292277026596-12-04 15:30:07");
    EXPECT_EQ(datetime(kMin), "-292277022657-01-27 08:29:52");
    EXPECT_EQ(datetime(kMin + 86399), "-292277022657-01-28 08:29:51");
    for (const TimeFormat format : {TimeFormat::DateTimeSpace, TimeFormat::DateTimeIso, TimeFormat::DateOnly})
        for (const std::int64_t v : {kMin, kMin + 1, kMax, kMax - 1})
            EXPECT_FALSE(written(v, format).empty());
    EXPECT_EQ(written(kMin, TimeFormat::EpochMillis), "-9223372036854775808");
}

TEST(DateUtilsTest, WriteFormatUnits) {
    EXPECT_EQ(written(0, TimeFormat::DateTimeIso), "\"1970-01-01T00:00:00\"");
    EXPECT_EQ(written(0, TimeFormat::DateTimeSpace), "\"1970-01-01 00:00:00\"");
    EXPECT_EQ(written(0, TimeFormat::DateOnly), "\"1970-01-01\"");
    // Both epoch formats write the stored count unchanged; EpochMillis does not scale 1700000000.
    EXPECT_EQ(written(1700000000, TimeFormat::EpochSeconds), "1700000000");
    EXPECT_EQ(written(1700000000, TimeFormat::EpochMillis), "1700000000");
    // The writer's comma rule applies.
    JsonWriter w = JsonWriter::with_capacity(0);
    w.begin_array();
    du::write_format_units(w, -1, TimeFormat::DateOnly);
    du::write_format_units(w, 5, TimeFormat::EpochSeconds);
    w.end_array();
    EXPECT_EQ(w.buffer(), "[\"1969-12-31\",5]");
}

TEST(DateUtilsTest, CalendarExactTextsAreTheOnesThatComeBack) {
    // Real dates and times of 0000 to 9999 come back byte for byte; everything else the shape test lets through is normalised.
    const std::pair<const char*, bool> cases[] = {
        {"2024-02-29", true},          {"2023-02-29", false},          {"2000-02-29", true},
        {"1900-02-29", false},         {"2024-02-30", false},          {"2023-13-01", false},
        {"0000-00-00", false},         {"0000-01-01", true},           {"9999-12-31", true},
        {"2024-04-31", false},         {"2024-01-00", false},          {"2024-01-31 23:59:59", true},
        {"2024-01-01 24:00:00", false}, {"2024-01-01T23:59:60", false}, {"2024-01-01 23:60:00", false},
    };
    // For each text that passes the shape test, the parsed count must equal shaped_units. Writing
    // that count back reproduces the text exactly only when is_calendar_exact says so. For
    // example, 2023-02-29 rolls over and comes back as 2023-03-01, and 24:00:00 comes back as the
    // next day's midnight.
    for (const auto& [text, exact] : cases) {
        const auto format = du::detect_string_format(text);
        ASSERT_TRUE(format) << text;
        EXPECT_EQ(du::is_calendar_exact(text, *format), exact) << text;
        const std::int64_t count = *du::parse_str_to_units(text, *format);
        EXPECT_EQ(du::shaped_units(text, *format), count) << text;
        EXPECT_EQ(written(count, *format) == "\"" + std::string(text) + "\"", exact) << text;
    }
    // Every day of four centuries, leap rules included.
    for (std::int64_t days = -719528; days < -719528 + 146097; days += 1) {
        // 146097 days make one full 400-year Gregorian cycle starting at 0000-01-01. Each
        // formatted date must be exact and parse back to its count, and shaped_units must agree
        // with the full parser once a late time is appended.
        const std::string text = du::format_days_to_date(days);
        ASSERT_TRUE(du::is_calendar_exact(text, TimeFormat::DateOnly)) << text;
        ASSERT_EQ(du::parse_date_to_days(text), days) << text;
        ASSERT_EQ(du::shaped_units(text, TimeFormat::DateOnly), days) << text;
        const std::string moment = text + "T23:59:58";
        ASSERT_EQ(du::shaped_units(moment, TimeFormat::DateTimeIso), du::parse_str_to_units(moment, TimeFormat::DateTimeIso));
    }
}
