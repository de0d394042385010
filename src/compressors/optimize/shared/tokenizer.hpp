// JSON pull tokenizer: steps through one borrowed text value by value, checks
// the grammar of what it skips and decodes strings only when asked.
// Errors are a (kind, index) pair, turned into text only by TokenError::message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tovak::optimize {

enum class JsonType : std::uint8_t { Null, Bool, Int, Float, String, Array, Object };

enum class TokenErrorKind : std::uint8_t {
    EofWhileParsingValue,
    EofWhileParsingList,
    EofWhileParsingObject,
    EofWhileParsingString,
    ExpectedColon,
    ExpectedListCommaOrEnd,
    ExpectedObjectCommaOrEnd,
    ExpectedIdent,
    ExpectedValue,
    InvalidEscape,
    InvalidNumber,
    NumberOutOfRange,
    InvalidUnicodeCodePoint,
    ControlCharacterWhileParsingString,
    KeyMustBeAString,
    LoneLeadingSurrogateInHexEscape,
    TrailingComma,
    UnexpectedEndOfHexEscape,
    RecursionLimitExceeded,
    InvalidType,  // uses `wanted` and `found`
};

struct TokenError {
    TokenErrorKind kind;
    std::size_t index;  // byte offset from the start of the tokenizer's text
    JsonType wanted = JsonType::Null;
    JsonType found = JsonType::Null;

    // The kind's text, e.g. "expected `:`" or "expected string but found int".
    std::string description() const;
    // description() followed by " at index " and the index.
    std::string message() const;

    friend bool operator==(const TokenError&, const TokenError&) = default;
};

template <class T>
using TokResult = std::expected<T, TokenError>;

// Whitespace of JSON: space, tab, line feed, carriage return; nothing else.
constexpr bool is_json_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Index of the first non-whitespace byte at or after `pos`, or text.size().
std::size_t skip_json_space(std::string_view text, std::size_t pos);

class Tokenizer {
public:
    static constexpr int kMaxDepth = 200;
    static constexpr std::size_t kMaxIntegerDigits = 4300;

    explicit Tokenizer(std::string_view text, std::size_t pos = 0) : text_(text), pos_(pos) {}

    std::string_view text() const { return text_; }
    std::size_t position() const { return pos_; }
    void set_position(std::size_t pos) { pos_ = pos; }

    // Skips whitespace and returns the next byte without consuming it.
    TokResult<char> peek();

    // Decoded member names and strings below are views that stay valid only
    // until the next string read of this tokenizer: copy them to keep them.

    // On an opening brace (not checked): the first member's decoded name, the
    // index left just after its colon; nullopt for an empty object.
    TokResult<std::optional<std::string_view>> known_object();
    // peek, then known_object if the value is an object; other values are a wrong-type error.
    TokResult<std::optional<std::string_view>> next_object();
    // Just after a member value: the next member's decoded name (index after its colon), or nullopt at "}".
    TokResult<std::optional<std::string_view>> next_key();

    // As known_object and next_key, but the member name is only checked, never
    // decoded: for passes that copy names as their exact bytes. True when a
    // member follows (index just after its colon), false at the end of the object.
    TokResult<bool> known_object_raw();
    TokResult<bool> next_key_raw();

    // On an opening bracket (not checked): the first element's first byte
    // (index left on it), or nullopt for an empty array.
    TokResult<std::optional<char>> known_array();
    TokResult<std::optional<char>> next_array();
    // Just after an element: the next element's first byte (index on it), or nullopt at "]".
    TokResult<std::optional<char>> array_step();

    // Skips whitespace, then one whole value, checking its grammar; nesting of
    // non-empty containers is limited to kMaxDepth levels.
    TokResult<void> next_skip();
    // Skips one whole value whose first byte is at the index (already peeked).
    TokResult<void> known_skip();
    // The same, byte by byte: known_skip runs a fast scan first and falls back
    // on this to name the fault of a value the scan rejects.
    TokResult<void> known_skip_exact();

    // peek, then read and decode a string.
    TokResult<std::string_view> next_str();
    // peek, then the exact bytes of a number (grammar checked, never converted).
    TokResult<std::string_view> next_number_bytes();
    // peek, then the literal null.
    TokResult<void> next_null();

    std::string_view slice_to_current(std::size_t start) const { return text_.substr(start, pos_ - start); }

private:
    TokenError error(TokenErrorKind kind, std::size_t index) const { return TokenError{kind, index}; }
    TokenError wrong_type(JsonType wanted, std::size_t index);
    TokResult<std::string_view> read_key_and_colon();  // at the opening quote of a name
    TokResult<void> skip_key_and_colon();               // the same without decoding
    TokResult<bool> after_object_open();                // past "{": true when a member follows
    TokResult<bool> after_member_value();               // past a value: true when a member follows
    TokResult<std::string_view> read_string();         // at the opening quote; decodes
    TokResult<void> skip_string();                      // at the opening quote; checks only
    TokResult<bool> skip_number();                      // at '-' or a digit; true when it is an int
    TokResult<void> skip_literal(std::string_view word);
    TokResult<void> skip_scalar(char c);
    TokResult<void> decode_escape(std::size_t& i);

    std::string_view text_;
    std::size_t pos_;
    std::string scratch_;
};

}  // namespace tovak::optimize
