// Date and time helpers: the temporal formats, the date shape test, day and second counts from 1970-01-01, and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "compressors/optimize/shared/json_writer.hpp"

namespace tovak::optimize {

// The forms in which temporal values appear; the value is the format's number.
enum class TimeFormat : std::uint8_t {
    DateTimeSpace = 0,  // "dts": YYYY-MM-DD hh:mm:ss, counted in seconds
    DateTimeIso = 1,    // "dti": YYYY-MM-DDThh:mm:ss, counted in seconds
    DateOnly = 2,       // "d": YYYY-MM-DD, counted in days
    EpochSeconds = 3,   // "ts": an integer of seconds
    EpochMillis = 4,    // "tm": an integer of milliseconds
};

// Proleptic Gregorian calendar, no time zones, no leap seconds. Counts are
// signed and run from 1970-01-01 (00:00:00). Nothing here fails.
namespace date_utils {

// The format's id as a temporal header writes it ("dts", "dti", "d", "ts", "tm").
std::string_view id(TimeFormat format);
// Exact, case-sensitive match against the five ids.
std::optional<TimeFormat> from_id(std::string_view id);

// DateOnly, DateTimeSpace or DateTimeIso for a text of that exact shape (ASCII
// digits and separators, fields not range-checked); none otherwise.
std::optional<TimeFormat> detect_string_format(std::string_view text);

// Days since 1970-01-01 of a 10-byte date. Fields may carry a sign; months and
// days outside the calendar run on into the neighbouring months. Bytes 4 and 7
// are not examined.
std::optional<std::int64_t> parse_date_to_days(std::string_view text);
// Seconds since 1970-01-01 00:00:00 of a 19-byte date-time, fields as above;
// bytes 10, 13 and 16 are not examined.
std::optional<std::int64_t> parse_datetime_to_seconds(std::string_view text);
// The count of a text in a string format; none for the epoch formats.
std::optional<std::int64_t> parse_str_to_units(std::string_view text, TimeFormat format);

// parse_str_to_units for a text that detect_string_format accepts (its fields
// all digits), read without the signed field reader.
std::int64_t shaped_units(std::string_view text, TimeFormat format);

// Whether a text that detect_string_format accepts names a real date (and
// time): month 01-12, a day of that month, hour 00-23, minute and second 00-59.
// Exactly these texts come back byte for byte from their count.
bool is_calendar_exact(std::string_view text, TimeFormat format);

// The year (at least four characters, zero-padded, a minus sign counting
// towards the four), "-", the month and the day. Every count gives a text.
std::string format_days_to_date(std::int64_t days);
// The date and the time (hh:mm:ss) of a count of seconds.
std::pair<std::string, std::string> format_seconds_to_datetime(std::int64_t seconds);

// Room for any value's JSON text: a quoted date-time with a 17-digit year, or an integer.
inline constexpr std::size_t kMaxUnitsText = 48;
// The JSON text of `value` in `format` (a quoted string for the string
// formats, the integer for the epoch ones) into `out`; returns its length.
std::size_t format_units_json(char (&out)[kMaxUnitsText], std::int64_t value, TimeFormat format);

// The date text of the day formatted last: values in a run often fall on one day.
class DateMemo {
public:
    // Writes the date of `days` at `p`; returns the end.
    char* write(char* p, std::int64_t days);

private:
    static constexpr std::size_t kMaxDate = 24;  // a 17-digit year with its sign, month and day
    std::int64_t days_ = 0;
    std::size_t length_ = 0;  // 0 until the first date
    char text_[kMaxDate];
};
// format_units_json, the date taken from `memo` when it is the same day.
std::size_t format_units_json(char (&out)[kMaxUnitsText], std::int64_t value, TimeFormat format, DateMemo& memo);

// Writes that one value through the writer, with its comma rule.
void write_format_units(JsonWriter& writer, std::int64_t value, TimeFormat format);

}  // namespace date_utils

}  // namespace tovak::optimize
