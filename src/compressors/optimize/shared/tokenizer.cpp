// JSON pull tokenizer: grammar checks, iterative skipping, string decoding.
#include "compressors/optimize/shared/tokenizer.hpp"

#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/scan.hpp"

namespace tovak::optimize {

namespace {

// Each kind has a fixed text. InvalidType gets none here because description() builds that message
// from the wanted and found types. The final return covers a value outside the listed kinds.
std::string_view kind_text(TokenErrorKind kind) {
    switch (kind) {
    case TokenErrorKind::EofWhileParsingValue: return "EOF while parsing a value";
    case TokenErrorKind::EofWhileParsingList: return "EOF while parsing a list";
    case TokenErrorKind::EofWhileParsingObject: return "EOF while parsing an object";
    case TokenErrorKind::EofWhileParsingString: return "EOF while parsing a string";
    case TokenErrorKind::ExpectedColon: return "expected `:`";
    case TokenErrorKind::ExpectedListCommaOrEnd: return "expected `,` or `]`";
    case TokenErrorKind::ExpectedObjectCommaOrEnd: return "expected `,` or `}`";
    case TokenErrorKind::ExpectedIdent: return "expected ident";
    case TokenErrorKind::ExpectedValue: return "expected value";
    case TokenErrorKind::InvalidEscape: return "invalid escape";
    case TokenErrorKind::InvalidNumber: return "invalid number";
    case TokenErrorKind::NumberOutOfRange: return "number out of range";
    case TokenErrorKind::InvalidUnicodeCodePoint: return "invalid unicode code point";
    case TokenErrorKind::ControlCharacterWhileParsingString:
        return "control character (\\u0000-\\u001F) found while parsing a string";
    case TokenErrorKind::KeyMustBeAString: return "key must be a string";
    case TokenErrorKind::LoneLeadingSurrogateInHexEscape: return "lone leading surrogate in hex escape";
    case TokenErrorKind::TrailingComma: return "trailing comma";
    case TokenErrorKind::UnexpectedEndOfHexEscape: return "unexpected end of hex escape";
    case TokenErrorKind::RecursionLimitExceeded: return "recursion limit exceeded";
    case TokenErrorKind::InvalidType: return "";
    }
    return "";
}

std::string_view type_name(JsonType type) {
    switch (type) {
    case JsonType::Null: return "null";
    case JsonType::Bool: return "bool";
    case JsonType::Int: return "int";
    case JsonType::Float: return "float";
    case JsonType::String: return "string";
    case JsonType::Array: return "array";
    case JsonType::Object: return "object";
    }
    return "";
}

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a byte that is not a hex digit, so callers test for a negative result. Both
// letter cases are accepted.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code point's range picks 1 to 4 bytes. For example, 0xE9 is below 0x800 and gives 0xC3 0xA9:
// 0xC0|(0xE9>>6) and 0x80|(0xE9&0x3F). decode_escape passes only non-surrogate values or combined
// pairs, so the input never exceeds 0x10FFFF.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        const char b[2] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(b, 2);
    } else if (cp < 0x10000) {
        const char b[3] = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(b, 3);
    } else {
        const char b[4] = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                           static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(b, 4);
    }
}

}  // namespace

// A type mismatch reads, for example, "expected string but found int". Every other kind uses its
// fixed text.
std::string TokenError::description() const {
    std::string text;
    if (kind == TokenErrorKind::InvalidType) {
        text.append("expected ").append(type_name(wanted)).append(" but found ").append(type_name(found));
    } else {
        text.append(kind_text(kind));
    }
    return text;
}

// Appends the byte index to the description, as in "expected `:` at index 12".
std::string TokenError::message() const { return description() + " at index " + std::to_string(index); }

// Turns the pointer returned by fast::skip_space back into an index into `text`.
std::size_t skip_json_space(std::string_view text, std::size_t pos) {
    const char* const data = text.data();
    return static_cast<std::size_t>(fast::skip_space(data + pos, data + text.size()) - data);
}

// Moves pos_ past whitespace, so the index stays on the value's first byte, and returns that byte
// without consuming it. At the end of the text it reports EOF at the text's size.
TokResult<char> Tokenizer::peek() {
    pos_ = skip_json_space(text_, pos_);
    if (pos_ >= text_.size()) return std::unexpected(error(TokenErrorKind::EofWhileParsingValue, text_.size()));
    return text_[pos_];
}

// --- scalars -------------------------------------------------------------

TokResult<void> Tokenizer::skip_string() {
    // Runs from the opening quote at pos_ to just past the closing quote. It checks escape syntax
    // and control bytes but decodes nothing.
    const char* const s = text_.data();
    const char* const end = s + text_.size();
    const char* p = s + pos_ + 1;
    for (;;) {
        p = scan::find_string_special(p, end);
        if (p == end) return std::unexpected(error(TokenErrorKind::EofWhileParsingString, text_.size()));
        const char c = *p;
        if (c == '"') {
            pos_ = static_cast<std::size_t>(p + 1 - s);
            return {};
        }
        // find_string_special stops only at a quote, a backslash or a byte below 0x20, so anything
        // reaching this line is a control byte.
        if (c != '\\') return std::unexpected(error(TokenErrorKind::ControlCharacterWhileParsingString, p - s));
        if (++p == end) return std::unexpected(error(TokenErrorKind::EofWhileParsingString, text_.size()));
        switch (*p) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
            ++p;
            break;
        case 'u':
            // p is on the 'u', so the four hex digits are p[1] to p[4]. end - p <= k means p[k]
            // lies past the text.
            for (int k = 1; k <= 4; ++k) {
                if (end - p <= k) return std::unexpected(error(TokenErrorKind::EofWhileParsingString, text_.size()));
                if (hex_value(p[k]) < 0) return std::unexpected(error(TokenErrorKind::InvalidEscape, p + k - s));
            }
            // Skips the 'u' and its four digits.
            p += 5;
            break;
        default:
            return std::unexpected(error(TokenErrorKind::InvalidEscape, p - s));
        }
    }
}

// Decodes one \u escape whose 'u' is at text_[i]; leaves i after its hex digits.
static TokResult<std::uint32_t> read_hex4(std::string_view text, std::size_t& i) {
    std::uint32_t value = 0;
    for (int k = 1; k <= 4; ++k) {
        if (text.size() - i <= static_cast<std::size_t>(k))
            return std::unexpected(TokenError{TokenErrorKind::EofWhileParsingString, text.size()});
        const int h = hex_value(text[i + k]);
        if (h < 0) return std::unexpected(TokenError{TokenErrorKind::InvalidEscape, i + k});
        value = value * 16 + static_cast<std::uint32_t>(h);
    }
    i += 5;
    return value;
}

// At the byte after a backslash; appends the decoded character to scratch_.
TokResult<void> Tokenizer::decode_escape(std::size_t& i) {
    const std::size_t n = text_.size();
    if (i >= n) return std::unexpected(error(TokenErrorKind::EofWhileParsingString, n));
    char simple = 0;
    switch (text_[i]) {
    case '"': simple = '"'; break;
    case '\\': simple = '\\'; break;
    case '/': simple = '/'; break;
    case 'b': simple = '\b'; break;
    case 'f': simple = '\f'; break;
    case 'n': simple = '\n'; break;
    case 'r': simple = '\r'; break;
    case 't': simple = '\t'; break;
    case 'u': break;
    default: return std::unexpected(error(TokenErrorKind::InvalidEscape, i));
    }
    if (simple != 0) {
        scratch_.push_back(simple);
        ++i;
        return {};
    }
    // The backslash's index, reported when the first escape is a low surrogate.
    const std::size_t escape_start = i - 1;
    auto first = read_hex4(text_, i);
    if (!first) return std::unexpected(first.error());
    std::uint32_t cp = *first;
    // A low surrogate without a high one before it is rejected.
    if (cp >= 0xDC00 && cp <= 0xDFFF)
        return std::unexpected(error(TokenErrorKind::LoneLeadingSurrogateInHexEscape, escape_start));
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        // A high surrogate must be followed at once by a \u escape of a low one.
        if (i >= n) return std::unexpected(error(TokenErrorKind::EofWhileParsingString, n));
        if (text_[i] != '\\') return std::unexpected(error(TokenErrorKind::UnexpectedEndOfHexEscape, i));
        if (i + 1 >= n) return std::unexpected(error(TokenErrorKind::EofWhileParsingString, n));
        if (text_[i + 1] != 'u') return std::unexpected(error(TokenErrorKind::UnexpectedEndOfHexEscape, i + 1));
        const std::size_t second_start = i;
        ++i;
        auto second = read_hex4(text_, i);
        if (!second) return std::unexpected(second.error());
        if (*second < 0xDC00 || *second > 0xDFFF)
            return std::unexpected(error(TokenErrorKind::LoneLeadingSurrogateInHexEscape, second_start));
        cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
    }
    append_utf8(scratch_, cp);
    return {};
}

// pos_ is on the opening quote. The result is a slice of text_ when the string has no escape.
// Otherwise it is a view of scratch_, which the next decoding overwrites. Either way pos_ ends
// past the closing quote.
TokResult<std::string_view> Tokenizer::read_string() {
    const char* const s = text_.data();
    const char* const end = s + text_.size();
    const std::size_t start = pos_ + 1;
    const char* p = scan::find_string_special(s + start, end);
    // Fast path: no escape, so the decoded text is a slice of the input.
    if (p != end && *p == '"') {
        // The byte count between the quotes.
        const std::size_t len = static_cast<std::size_t>(p - s) - start;
        if (const std::size_t bad = scan::find_invalid_utf8(s + start, len); bad != len)
            return std::unexpected(error(TokenErrorKind::InvalidUnicodeCodePoint, start + bad));
        pos_ = static_cast<std::size_t>(p + 1 - s);
        return text_.substr(start, len);
    }
    // Slow path: each unescaped run is UTF-8 checked and copied into scratch_, and each escape is
    // decoded after it. Decoded escapes come from append_utf8, so they are not re-checked.
    scratch_.clear();
    // Start of the unescaped run now being copied.
    std::size_t run = start;
    for (;;) {
        if (p == end) return std::unexpected(error(TokenErrorKind::EofWhileParsingString, text_.size()));
        const std::size_t at = static_cast<std::size_t>(p - s);
        const std::size_t len = at - run;
        if (const std::size_t bad = scan::find_invalid_utf8(s + run, len); bad != len)
            return std::unexpected(error(TokenErrorKind::InvalidUnicodeCodePoint, run + bad));
        scratch_.append(s + run, len);
        if (*p == '"') {
            pos_ = at + 1;
            return std::string_view(scratch_);
        }
        if (*p != '\\') return std::unexpected(error(TokenErrorKind::ControlCharacterWhileParsingString, at));
        std::size_t i = at + 1;
        if (auto r = decode_escape(i); !r) return std::unexpected(r.error());
        run = i;
        // The next run starts after the escape; scanning resumes there.
        p = scan::find_string_special(s + i, end);
    }
}

// The caller must have seen a '-' or digit at pos_, since s[pos_] is read unchecked. Returns true
// when the number has neither a fraction nor an exponent, and leaves pos_ on the first byte that
// cannot continue it. The byte after the number is not checked here.
TokResult<bool> Tokenizer::skip_number() {
    const char* const s = text_.data();
    const std::size_t n = text_.size();
    std::size_t i = pos_;
    if (s[i] == '-') ++i;
    // A lone "-" at the end of the text is an EOF.
    if (i >= n) return std::unexpected(error(TokenErrorKind::EofWhileParsingValue, n));
    if (s[i] == '0') {
        ++i;
        // A leading zero may not be followed by a digit: "012" fails at the '1'.
        if (i < n && is_digit(s[i])) return std::unexpected(error(TokenErrorKind::InvalidNumber, i));
    } else if (is_digit(s[i])) {
        const std::size_t first_digit = i;
        while (i < n && is_digit(s[i])) ++i;
        // The error points at the first digit beyond kMaxIntegerDigits. Only the integer part is
        // counted.
        if (i - first_digit > kMaxIntegerDigits)
            return std::unexpected(error(TokenErrorKind::NumberOutOfRange, first_digit + kMaxIntegerDigits));
    } else {
        return std::unexpected(error(TokenErrorKind::InvalidNumber, i));
    }
    bool is_int = true;
    if (i < n && s[i] == '.') {
        is_int = false;
        // A fraction needs at least one digit: "1." at the end is an EOF, and "1.e5" fails at the
        // 'e'.
        if (++i >= n) return std::unexpected(error(TokenErrorKind::EofWhileParsingValue, n));
        if (!is_digit(s[i])) return std::unexpected(error(TokenErrorKind::InvalidNumber, i));
        while (i < n && is_digit(s[i])) ++i;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        is_int = false;
        // The exponent's sign is optional, but a digit must follow: "1e+" at the end is an EOF.
        if (++i < n && (s[i] == '+' || s[i] == '-')) ++i;
        if (i >= n) return std::unexpected(error(TokenErrorKind::EofWhileParsingValue, n));
        if (!is_digit(s[i])) return std::unexpected(error(TokenErrorKind::InvalidNumber, i));
        while (i < n && is_digit(s[i])) ++i;
    }
    pos_ = i;
    return is_int;
}

// The caller dispatched on the first byte, so comparing starts at word[1]. "nul" at the end is an
// EOF, and "nulL" fails with ExpectedIdent at the 'L'.
TokResult<void> Tokenizer::skip_literal(std::string_view word) {
    const std::size_t n = text_.size();
    for (std::size_t k = 1; k < word.size(); ++k) {
        if (pos_ + k >= n) return std::unexpected(error(TokenErrorKind::EofWhileParsingValue, n));
        if (text_[pos_ + k] != word[k]) return std::unexpected(error(TokenErrorKind::ExpectedIdent, pos_ + k));
    }
    pos_ += word.size();
    return {};
}

// c must be text_[pos_]; the first byte alone chooses the scalar's grammar.
TokResult<void> Tokenizer::skip_scalar(char c) {
    switch (c) {
    case '"': return skip_string();
    case 't': return skip_literal("true");
    case 'f': return skip_literal("false");
    case 'n': return skip_literal("null");
    default:
        if (c == '-' || is_digit(c)) {
            if (auto r = skip_number(); !r) return std::unexpected(r.error());
            return {};
        }
        return std::unexpected(error(TokenErrorKind::ExpectedValue, pos_));
    }
}

// Names the kind of value found by its first byte. A number is probed with a separate Tokenizer
// over the same text, so pos_ is left unchanged and the probe tells Int from Float.
TokenError Tokenizer::wrong_type(JsonType wanted, std::size_t index) {
    const char c = text_[index];
    JsonType found;
    switch (c) {
    case 'n': found = JsonType::Null; break;
    case 't': case 'f': found = JsonType::Bool; break;
    case '"': found = JsonType::String; break;
    case '[': found = JsonType::Array; break;
    case '{': found = JsonType::Object; break;
    default: {
        if (c != '-' && !is_digit(c)) return error(TokenErrorKind::ExpectedValue, index);
        // A malformed number reports its own fault rather than a type mismatch.
        Tokenizer probe(text_, index);
        auto is_int = probe.skip_number();
        if (!is_int) return is_int.error();
        found = *is_int ? JsonType::Int : JsonType::Float;
    }
    }
    return TokenError{TokenErrorKind::InvalidType, index, wanted, found};
}

// --- structure -----------------------------------------------------------

TokResult<std::string_view> Tokenizer::read_key_and_colon() {
    // pos_ must be on the name's first byte, with whitespace already skipped. The returned name
    // may live in scratch_ and leaves pos_ just after the colon, before any whitespace.
    if (text_[pos_] != '"') return std::unexpected(error(TokenErrorKind::KeyMustBeAString, pos_));
    auto name = read_string();
    if (!name) return name;
    pos_ = skip_json_space(text_, pos_);
    if (pos_ >= text_.size()) return std::unexpected(error(TokenErrorKind::EofWhileParsingObject, text_.size()));
    if (text_[pos_] != ':') return std::unexpected(error(TokenErrorKind::ExpectedColon, pos_));
    ++pos_;
    return name;
}

TokResult<std::optional<std::string_view>> Tokenizer::next_object() {
    auto c = peek();
    if (!c) return std::unexpected(c.error());
    // Anything but '{' becomes a type error naming what was found.
    if (*c != '{') return std::unexpected(wrong_type(JsonType::Object, pos_));
    return known_object();
}

// Like read_key_and_colon, but the name is only skipped, never decoded.
TokResult<void> Tokenizer::skip_key_and_colon() {
    if (text_[pos_] != '"') return std::unexpected(error(TokenErrorKind::KeyMustBeAString, pos_));
    if (auto r = skip_string(); !r) return r;
    pos_ = skip_json_space(text_, pos_);
    if (pos_ >= text_.size()) return std::unexpected(error(TokenErrorKind::EofWhileParsingObject, text_.size()));
    if (text_[pos_] != ':') return std::unexpected(error(TokenErrorKind::ExpectedColon, pos_));
    ++pos_;
    return {};
}

// Leaves the index on the name's opening quote when a member follows.
TokResult<bool> Tokenizer::after_object_open() {
    // pos_ is on the '{'. Returns false and consumes "}" for an empty object.
    pos_ = skip_json_space(text_, pos_ + 1);
    if (pos_ >= text_.size()) return std::unexpected(error(TokenErrorKind::EofWhileParsingObject, text_.size()));
    if (text_[pos_] == '}') {
        ++pos_;
        return false;
    }
    return true;
}

// Called after a member's value. "}" ends the object, and a comma must be followed by another
// member: "{"a":1,}" fails with TrailingComma at the '}'.
TokResult<bool> Tokenizer::after_member_value() {
    const std::size_t n = text_.size();
    pos_ = skip_json_space(text_, pos_);
    if (pos_ >= n) return std::unexpected(error(TokenErrorKind::EofWhileParsingObject, n));
    const char c = text_[pos_];
    if (c == '}') {
        ++pos_;
        return false;
    }
    if (c != ',') return std::unexpected(error(TokenErrorKind::ExpectedObjectCommaOrEnd, pos_));
    pos_ = skip_json_space(text_, pos_ + 1);
    if (pos_ >= n) return std::unexpected(error(TokenErrorKind::EofWhileParsingObject, n));
    if (text_[pos_] == '}') return std::unexpected(error(TokenErrorKind::TrailingComma, pos_));
    return true;
}

// The caller has already seen '{' at pos_. For "{}" this returns no name; otherwise it returns the
// first name, with pos_ after its colon.
TokResult<std::optional<std::string_view>> Tokenizer::known_object() {
    auto more = after_object_open();
    if (!more) return std::unexpected(more.error());
    if (!*more) return std::nullopt;
    return read_key_and_colon();
}

// Between members: returns the next name, or no value once '}' is consumed.
TokResult<std::optional<std::string_view>> Tokenizer::next_key() {
    auto more = after_member_value();
    if (!more) return std::unexpected(more.error());
    if (!*more) return std::nullopt;
    return read_key_and_colon();
}

// The name-skipping forms of known_object and next_key: true means pos_ is just after a member's
// colon.
TokResult<bool> Tokenizer::known_object_raw() {
    auto more = after_object_open();
    if (!more || !*more) return more;
    if (auto r = skip_key_and_colon(); !r) return std::unexpected(r.error());
    return true;
}

TokResult<bool> Tokenizer::next_key_raw() {
    auto more = after_member_value();
    if (!more || !*more) return more;
    if (auto r = skip_key_and_colon(); !r) return std::unexpected(r.error());
    return true;
}

// pos_ is on the '['. Returns the first element's first byte without consuming it, or no value
// after consuming "[]".
TokResult<std::optional<char>> Tokenizer::known_array() {
    pos_ = skip_json_space(text_, pos_ + 1);
    if (pos_ >= text_.size()) return std::unexpected(error(TokenErrorKind::EofWhileParsingList, text_.size()));
    if (text_[pos_] == ']') {
        ++pos_;
        return std::nullopt;
    }
    return text_[pos_];
}

TokResult<std::optional<char>> Tokenizer::next_array() {
    auto c = peek();
    if (!c) return std::unexpected(c.error());
    if (*c != '[') return std::unexpected(wrong_type(JsonType::Array, pos_));
    return known_array();
}

// After an element: returns the next element's first byte with pos_ on it, or no value once ']' is
// consumed. An EOF after a comma is reported as EofWhileParsingValue.
TokResult<std::optional<char>> Tokenizer::array_step() {
    const std::size_t n = text_.size();
    pos_ = skip_json_space(text_, pos_);
    if (pos_ >= n) return std::unexpected(error(TokenErrorKind::EofWhileParsingList, n));
    const char c = text_[pos_];
    if (c == ']') {
        ++pos_;
        return std::nullopt;
    }
    if (c != ',') return std::unexpected(error(TokenErrorKind::ExpectedListCommaOrEnd, pos_));
    pos_ = skip_json_space(text_, pos_ + 1);
    if (pos_ >= n) return std::unexpected(error(TokenErrorKind::EofWhileParsingValue, n));
    if (text_[pos_] == ']') return std::unexpected(error(TokenErrorKind::TrailingComma, pos_));
    return text_[pos_];
}

TokResult<void> Tokenizer::next_skip() {
    auto c = peek();
    if (!c) return std::unexpected(c.error());
    return known_skip();
}

// A null result from fast::skip_value sends the same value to known_skip_exact, which walks it
// byte by byte and gives the error, if any.
TokResult<void> Tokenizer::known_skip() {
    const char* const data = text_.data();
    if (const char* end = fast::skip_value(data + pos_, data + text_.size())) {
        pos_ = static_cast<std::size_t>(end - data);
        return {};
    }
    return known_skip_exact();
}

// Iterative: an explicit stack of container kinds, so no input can exhaust
// the call stack. Only non-empty containers count towards the depth limit.
TokResult<void> Tokenizer::known_skip_exact() {
    const std::size_t n = text_.size();
    // Container kinds by depth, true for an object; its size is the depth limit.
    bool in_object[kMaxDepth];
    int depth = 0;

    // Where a member name is due: past it, its colon and the whitespace before the value.
    auto member_name = [&]() -> TokResult<void> {
        if (auto r = skip_key_and_colon(); !r) return r;
        pos_ = skip_json_space(text_, pos_);
        return {};
    };

    for (;;) {
        // At the first byte of a value.
        if (pos_ >= n) return std::unexpected(error(TokenErrorKind::EofWhileParsingValue, n));
        const char c = text_[pos_];
        if (c == '{' || c == '[') {
            const bool object = c == '{';
            pos_ = skip_json_space(text_, pos_ + 1);
            if (pos_ >= n)
                return std::unexpected(error(object ? TokenErrorKind::EofWhileParsingObject : TokenErrorKind::EofWhileParsingList, n));
            // A non-empty container is pushed. An empty one is consumed at once and never counts
            // towards depth.
            if (text_[pos_] != (object ? '}' : ']')) {
                if (depth == kMaxDepth) return std::unexpected(error(TokenErrorKind::RecursionLimitExceeded, pos_));
                in_object[depth++] = object;
                if (object) {
                    // An object's first name and colon are consumed here, so the loop comes back
                    // at a value's first byte.
                    if (auto r = member_name(); !r) return r;
                }
                continue;
            }
            ++pos_;  // an empty container
        } else if (auto r = skip_scalar(c); !r) {
            return r;
        }

        // After a complete value: close containers until the next value is due.
        for (;;) {
            // Depth 0 means the outermost value is complete. pos_ is just past it, and any
            // whitespace after it is left for the caller.
            if (depth == 0) return {};
            pos_ = skip_json_space(text_, pos_);
            const bool object = in_object[depth - 1];
            if (pos_ >= n)
                return std::unexpected(error(object ? TokenErrorKind::EofWhileParsingObject : TokenErrorKind::EofWhileParsingList, n));
            const char sep = text_[pos_];
            // Closing a container completes the value it was, so closing continues in the outer
            // one. For "[1,{}]": '[' is pushed, then 1 is skipped and the comma breaks back to the
            // outer loop. "{}" is consumed as empty, then ']' pops to depth 0 and the skip
            // returns.
            if (sep == (object ? '}' : ']')) {
                ++pos_;
                --depth;
                continue;
            }
            if (sep != ',')
                return std::unexpected(error(object ? TokenErrorKind::ExpectedObjectCommaOrEnd : TokenErrorKind::ExpectedListCommaOrEnd, pos_));
            pos_ = skip_json_space(text_, pos_ + 1);
            // At the end of the text an object reports EOF in the object, while an array reports
            // EOF where its value was due.
            if (pos_ >= n)
                return std::unexpected(error(object ? TokenErrorKind::EofWhileParsingObject : TokenErrorKind::EofWhileParsingValue, n));
            if (text_[pos_] == (object ? '}' : ']')) return std::unexpected(error(TokenErrorKind::TrailingComma, pos_));
            if (object) {
                if (auto r = member_name(); !r) return r;
            }
            // Back to the outer loop, at the next value's first byte.
            break;
        }
    }
}

// The string's decoded text, with the lifetime described at read_string.
TokResult<std::string_view> Tokenizer::next_str() {
    auto c = peek();
    if (!c) return std::unexpected(c.error());
    if (*c != '"') return std::unexpected(wrong_type(JsonType::String, pos_));
    return read_string();
}

TokResult<std::string_view> Tokenizer::next_number_bytes() {
    auto c = peek();
    if (!c) return std::unexpected(c.error());
    // A non-number is reported as a type error wanting Float.
    if (*c != '-' && !is_digit(*c)) return std::unexpected(wrong_type(JsonType::Float, pos_));
    const std::size_t start = pos_;
    if (auto r = skip_number(); !r) return std::unexpected(r.error());
    // The exact bytes of the number as written, such as "-1.5e3", with pos_ just past them.
    return slice_to_current(start);
}

TokResult<void> Tokenizer::next_null() {
    auto c = peek();
    if (!c) return std::unexpected(c.error());
    // Only the first byte decides the type error; skip_literal checks the rest of "null".
    if (*c != 'n') return std::unexpected(wrong_type(JsonType::Null, pos_));
    return skip_literal("null");
}

}  // namespace tovak::optimize
