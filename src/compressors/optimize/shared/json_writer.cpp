// JsonWriter escaping and integers.
#include "compressors/optimize/shared/json_writer.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "compressors/optimize/shared/decimal.hpp"
#include "compressors/optimize/shared/scan.hpp"

namespace tovak::optimize {

namespace {

// 0: copy; otherwise the short escape letter, or 'u' for \u00XX.
constexpr std::array<char, 256> kEscape = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = 'u';
    t['"'] = '"';
    t['\\'] = '\\';
    t['\b'] = 'b';
    t['\t'] = 't';
    t['\n'] = 'n';
    t['\f'] = 'f';
    t['\r'] = 'r';
    return t;
}();

// The escape of one byte that needs it into `out`; returns its length.
std::size_t escape_byte(char* out, unsigned char c) {
    const char e = kEscape[c];
    if (e == 'u') {
        static constexpr char kHex[] = "0123456789abcdef";
        const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        std::memcpy(out, esc, 6);
        return 6;
    }
    out[0] = '\\';
    out[1] = e;
    return 2;
}

}  // namespace

void JsonWriter::write_escaped_str(std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // The bytes that need escaping are exactly a string's special bytes.
    for (;;) {
        const char* special = scan::find_string_special(p, end);
        buf_.append(p, special);
        if (special == end) return;
        char esc[6];
        buf_.append(esc, escape_byte(esc, static_cast<unsigned char>(*special)));
        p = special + 1;
    }
}

char* JsonWriter::write_escaped(char* out, std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    for (;;) {
        const char* special = scan::find_string_special(p, end);
        out = std::copy(p, special, out);
        if (special == end) return out;
        out += escape_byte(out, static_cast<unsigned char>(*special));
        p = special + 1;
    }
}

void JsonWriter::i64(std::int64_t value) {
    comma_if_needed();
    char digits[decimal::kMaxText];
    buf_.append(digits, static_cast<std::size_t>(decimal::write_signed(digits, value) - digits));
    set_flag(true);
}

}  // namespace tovak::optimize
