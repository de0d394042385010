// Date and time helpers: shape test, civil-date arithmetic in both directions, formatting into JSON.
#include "compressors/optimize/shared/date_utils.hpp"

#include "compressors/optimize/shared/decimal.hpp"

#include <array>
#include <cstring>

namespace tovak::optimize::date_utils {

namespace {

// The id at index i belongs to the TimeFormat whose value is i; both id and from_id rely on this
// order.
constexpr std::array<std::string_view, 5> kIds = {"dts", "dti", "d", "ts", "tm"};

// Bytes below '0' wrap around to large unsigned values, so this single comparison tests for 0 to
// 9.
constexpr bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Division and remainder rounding towards minus infinity.
template <class Int>
constexpr Int floor_div(Int a, Int b) {
    // For example, floor_div(-1, 400): truncation gives 0, the remainder is nonzero and the signs
    // differ, so the result is -1.
    const Int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// A fixed run of bytes as a signed decimal: digits only, or a sign then digits.
std::optional<std::int64_t> read_field(std::string_view text, std::size_t pos, std::size_t len) {
    std::size_t i = pos;
    const bool negative = text[i] == '-';
    if (negative || text[i] == '+') ++i;
    std::int64_t value = 0;
    for (; i < pos + len; ++i) {
        if (!is_digit(text[i])) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// Days from a civil date; the fields lie within -999..9999 and -9..99, so
// nothing overflows.
std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
    // The year is counted from March, which puts the leap day at its end. Tracing 1970-01-01: y =
    // 1969, era = 4, yoe = 369, mp = 10, doy = 306, doe = 135080, and 146097*4 + 135080 - 719468 =
    // 0.
    const std::int64_t y = month < 3 ? year - 1 : year;
    const std::int64_t era = floor_div<std::int64_t>(y, 400);
    const std::int64_t yoe = y - 400 * era;
    const std::int64_t mp = month < 3 ? month + 9 : month - 3;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = 365 * yoe + yoe / 4 - yoe / 100 + doy;
    return 146097 * era + doe - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The civil date of a day count. The shift of the epoch to 0000-03-01 (719468
// days, 4 eras and 135080 days) is applied to the era and the day of the era
// apart, so every 64-bit count has a date (the year then needs up to 17 digits).
Civil civil_from_days(std::int64_t days) {
    constexpr std::int64_t kEraDays = 146097;
    constexpr std::int64_t kShiftEras = 719468 / kEraDays;
    constexpr std::int64_t kShiftDays = 719468 % kEraDays;
    // Adding the shift's whole eras and its leftover days separately, with a carry, avoids adding
    // 719468 to a count near the 64-bit limit.
    std::int64_t era = floor_div(days, kEraDays) + kShiftEras;
    std::int64_t doe = days % kEraDays;
    if (doe < 0) doe += kEraDays;
    doe += kShiftDays;
    if (doe >= kEraDays) {
        ++era;
        doe -= kEraDays;
    }
    // The subtracted and added terms take the leap days out of the day of the era; the /146096
    // term handles its final day. For day 0: doe = 135080, yoe = (135080 - 92 + 3 - 0) / 365 =
    // 369.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    // January and February end the March-based year, so they belong to the next civil year. Day 0
    // gives 369 + 1600 + 1 = 1970, month 1, day 1.
    return {yoe + 400 * era + (month <= 2 ? 1 : 0), month, day};
}

char* write_two(char* p, unsigned v) {
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
    return p + 2;
}

// The year zero-padded to four characters, a minus sign counting as one.
char* write_year(char* p, std::int64_t year) {
    // Negative years get three padded digits after the minus, so -5 is written "-005". Negating in
    // unsigned arithmetic works even for the lowest int64.
    if (year >= 0) return decimal::write_unsigned(p, static_cast<std::uint64_t>(year), 4);
    *p++ = '-';
    return decimal::write_unsigned(p, 0 - static_cast<std::uint64_t>(year), 3);
}

char* write_date(char* p, std::int64_t days) {
    const Civil c = civil_from_days(days);
    p = write_year(p, c.year);
    *p++ = '-';
    p = write_two(p, c.month);
    *p++ = '-';
    return write_two(p, c.day);
}

// Whole days and the seconds into the last one (0 to 86399); never overflows.
std::pair<std::int64_t, unsigned> split_seconds(std::int64_t seconds) {
    // For example, -1 second gives day -1 with 86399 seconds into it, which is 23:59:59 of the day
    // before.
    const std::int64_t days = floor_div<std::int64_t>(seconds, 86400);
    std::int64_t rest = seconds % 86400;
    if (rest < 0) rest += 86400;
    return {days, static_cast<unsigned>(rest)};
}

char* write_time(char* p, unsigned rest) {
    p = write_two(p, rest / 3600);
    *p++ = ':';
    p = write_two(p, rest % 3600 / 60);
    *p++ = ':';
    return write_two(p, rest % 60);
}

// Under this rule 1900 is not a leap year and 2000 is.
bool is_leap(unsigned year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Both bytes are taken to be digits without a check; the callers have already tested the shape.
unsigned digits2(std::string_view text, std::size_t pos) {
    return static_cast<unsigned>((text[pos] - '0') * 10 + (text[pos + 1] - '0'));
}

// Reads ten bytes, so the text must hold at least that many.
bool date_shape(std::string_view t) {
    return is_digit(t[0]) && is_digit(t[1]) && is_digit(t[2]) && is_digit(t[3]) && t[4] == '-' && is_digit(t[5]) &&
           is_digit(t[6]) && t[7] == '-' && is_digit(t[8]) && is_digit(t[9]);
}

}  // namespace

std::string_view id(TimeFormat format) { return kIds[static_cast<std::size_t>(format)]; }

std::optional<TimeFormat> from_id(std::string_view text) {
    for (std::size_t i = 0; i < kIds.size(); ++i)
        if (kIds[i] == text) return static_cast<TimeFormat>(i);
    return std::nullopt;
}

// Only the shape is tested, so "9999-99-99" counts as DateOnly; is_calendar_exact is what judges
// the values.
std::optional<TimeFormat> detect_string_format(std::string_view t) {
    if (t.size() == 10) return date_shape(t) ? std::optional(TimeFormat::DateOnly) : std::nullopt;
    if (t.size() != 19 || !date_shape(t) || (t[10] != ' ' && t[10] != 'T')) return std::nullopt;
    if (!is_digit(t[11]) || !is_digit(t[12]) || t[13] != ':' || !is_digit(t[14]) || !is_digit(t[15]) ||
        t[16] != ':' || !is_digit(t[17]) || !is_digit(t[18]))
        return std::nullopt;
    return t[10] == ' ' ? TimeFormat::DateTimeSpace : TimeFormat::DateTimeIso;
}

// Unlike shaped_units, a field here may carry a sign, and no range is checked. Month 13 lands in
// January of the next year, and day 40 runs into the following month.
std::optional<std::int64_t> parse_date_to_days(std::string_view text) {
    if (text.size() != 10) return std::nullopt;
    const auto year = read_field(text, 0, 4);
    const auto month = read_field(text, 5, 2);
    const auto day = read_field(text, 8, 2);
    if (!year || !month || !day) return std::nullopt;
    return days_from_civil(*year, *month, *day);
}

std::optional<std::int64_t> parse_datetime_to_seconds(std::string_view text) {
    if (text.size() != 19) return std::nullopt;
    const auto days = parse_date_to_days(text.substr(0, 10));
    const auto hours = read_field(text, 11, 2);
    const auto minutes = read_field(text, 14, 2);
    const auto seconds = read_field(text, 17, 2);
    if (!days || !hours || !minutes || !seconds) return std::nullopt;
    return *days * 86400 + *hours * 3600 + *minutes * 60 + *seconds;
}

// The epoch formats have no string form to parse here.
std::optional<std::int64_t> parse_str_to_units(std::string_view text, TimeFormat format) {
    switch (format) {
    case TimeFormat::DateTimeSpace:
    case TimeFormat::DateTimeIso: return parse_datetime_to_seconds(text);
    case TimeFormat::DateOnly: return parse_date_to_days(text);
    case TimeFormat::EpochSeconds:
    case TimeFormat::EpochMillis: return std::nullopt;
    }
    return std::nullopt;
}

// This expects a text that detect_string_format accepted, because it reads fixed positions as bare
// digits. The year is built from two digit pairs, so "2000-03-01" gives 20*100 + 0.
std::int64_t shaped_units(std::string_view text, TimeFormat format) {
    const auto field = [text](std::size_t pos) { return static_cast<std::int64_t>(digits2(text, pos)); };
    const std::int64_t days = days_from_civil(field(0) * 100 + field(2), field(5), field(8));
    if (format == TimeFormat::DateOnly) return days;
    return days * 86400 + field(11) * 3600 + field(14) * 60 + field(17);
}

// February gets its 29th day only in leap years. Hours must be below 24 and minutes and seconds
// below 60, so a 60th second is rejected.
bool is_calendar_exact(std::string_view text, TimeFormat format) {
    static constexpr unsigned kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (format == TimeFormat::EpochSeconds || format == TimeFormat::EpochMillis) return false;
    const unsigned year = digits2(text, 0) * 100 + digits2(text, 2);
    const unsigned month = digits2(text, 5);
    const unsigned day = digits2(text, 8);
    if (month < 1 || month > 12 || day < 1) return false;
    if (day > kMonthDays[month - 1] + (month == 2 && is_leap(year) ? 1 : 0)) return false;
    if (format == TimeFormat::DateOnly) return true;
    return digits2(text, 11) < 24 && digits2(text, 14) < 60 && digits2(text, 17) < 60;
}

std::string format_days_to_date(std::int64_t days) {
    char buf[kMaxUnitsText];
    return std::string(buf, write_date(buf, days));
}

// The time is exactly eight bytes, "HH:MM:SS", with no terminator.
std::pair<std::string, std::string> format_seconds_to_datetime(std::int64_t seconds) {
    const auto [days, rest] = split_seconds(seconds);
    char time[8];
    write_time(time, rest);
    return {format_days_to_date(days), std::string(time, sizeof time)};
}

namespace {

// Shared by both format_units_json overloads, which differ only in how the date part is written.
// The date formats are quoted, while the epoch formats are bare signed numbers. For example,
// DateTimeIso with 0 gives "1970-01-01T00:00:00" in quotes, 21 bytes.
template <class WriteDate>
std::size_t units_json(char* const out, std::int64_t value, TimeFormat format, WriteDate&& write_date_of) {
    char* p = out;
    switch (format) {
    case TimeFormat::DateTimeSpace:
    case TimeFormat::DateTimeIso: {
        const auto [days, rest] = split_seconds(value);
        *p++ = '"';
        p = write_date_of(p, days);
        *p++ = format == TimeFormat::DateTimeSpace ? ' ' : 'T';
        p = write_time(p, rest);
        *p++ = '"';
        break;
    }
    case TimeFormat::DateOnly:
        *p++ = '"';
        p = write_date_of(p, value);
        *p++ = '"';
        break;
    case TimeFormat::EpochSeconds:
    case TimeFormat::EpochMillis: p = decimal::write_signed(p, value); break;
    }
    return static_cast<std::size_t>(p - out);
}

}  // namespace

std::size_t format_units_json(char (&out)[kMaxUnitsText], std::int64_t value, TimeFormat format) {
    return units_json(out, value, format, write_date);
}

// Rewrites only when the day changes, so a run of times on the same day reuses the cached text. A
// length of 0 marks an empty memo, since a written date is never empty.
char* DateMemo::write(char* p, std::int64_t days) {
    if (length_ == 0 || days != days_) {
        days_ = days;
        length_ = static_cast<std::size_t>(write_date(text_, days) - text_);
    }
    std::memcpy(p, text_, length_);
    return p + length_;
}

std::size_t format_units_json(char (&out)[kMaxUnitsText], std::int64_t value, TimeFormat format, DateMemo& memo) {
    return units_json(out, value, format, [&memo](char* p, std::int64_t days) { return memo.write(p, days); });
}

// raw_value takes the text without any escaping.
void write_format_units(JsonWriter& writer, std::int64_t value, TimeFormat format) {
    char buf[kMaxUnitsText];
    // Dates and times hold no byte that needs escaping: the text goes in as it is.
    writer.raw_value(std::string_view(buf, format_units_json(buf, value, format)));
}

}  // namespace tovak::optimize::date_utils
