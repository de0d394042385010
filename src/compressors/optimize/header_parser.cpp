// Container header parser over the pull tokenizer, with line/column positions.
#include "compressors/optimize/header_parser.hpp"

#include <algorithm>
#include <vector>

#include "compressors/optimize/shared/int_parse.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "try.hpp"

namespace tovak::optimize {

namespace {

OptimizeError located(BytesView text, std::string description, std::size_t index) {
    const BytesView before = text.substr(0, std::min(index, text.size()));
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t line_start = before.rfind('\n') == BytesView::npos ? 0 : before.rfind('\n') + 1;
    const std::size_t column = index - line_start + 1;
    return OptimizeError::deserialization_failed(std::move(description) + " at line " + std::to_string(line) +
                                                 " column " + std::to_string(column));
}

// Gives a tokenizer fault the same line and column form, using the fault's own description and
// byte index.
OptimizeError located(BytesView text, const TokenError& error) {
    return located(text, error.description(), error.index);
}

// Needs a local `text` in scope. It is only for calls that yield tokenizer errors; calls that
// already yield an OptimizeError, such as read_value, go through TOVAK_TRY instead.
#define TOVAK_TRY_HEADER(expr)                                                 \
    do {                                                                       \
        if (auto tovak_h_r_ = (expr); !tovak_h_r_)                             \
            return std::unexpected(located(text, tovak_h_r_.error()));         \
    } while (0)

// Reads one whole value at the tokenizer, decoding every member name and string
// in it: the header is one JSON document, and a string that a skip would pass
// unread (invalid UTF-8, a lone surrogate) makes it no document.
Result<void> read_value(BytesView text, Tokenizer& tok) {
    // True for an object and false for an array. An empty container is read whole by known_object
    // or known_array and is never pushed, so this stack only holds containers that still expect a
    // closing step.
    std::vector<bool> in_object;  // one per open non-empty container
    for (;;) {
        // The peek leaves the tokenizer at the next value's first byte, which is then read
        // directly from the text.
        TOVAK_TRY_HEADER(tok.peek());
        const char c = text[tok.position()];
        bool value_done = true;
        if (c == '{' || c == '[') {
            if (c == '{') {
                auto name = tok.known_object();
                if (!name) return std::unexpected(located(text, name.error()));
                // known_object gives the first member name, or none for "{}", which is then
                // already a complete value.
                value_done = !*name;
            } else {
                auto first = tok.known_array();
                if (!first) return std::unexpected(located(text, first.error()));
                value_done = !*first;
            }
            if (!value_done) {
                // The depth is checked before pushing, so nesting past kMaxDepth fails at the
                // opening byte with RecursionLimitExceeded.
                if (in_object.size() == static_cast<std::size_t>(Tokenizer::kMaxDepth))
                    return std::unexpected(
                        located(text, TokenError{TokenErrorKind::RecursionLimitExceeded, tok.position()}));
                in_object.push_back(c == '{');
            }
        } else if (c == '"') {
            // The decoded string is thrown away; only whether decoding fails matters.
            TOVAK_TRY_HEADER(tok.next_str());
        } else {
            // Numbers and literals have nothing to decode, so skipping them is enough.
            TOVAK_TRY_HEADER(tok.known_skip());
        }
        if (!value_done) continue;
        // After a complete value: close containers until another value is due.
        for (;;) {
            if (in_object.empty()) return {};
            bool more;
            if (in_object.back()) {
                auto name = tok.next_key();
                if (!name) return std::unexpected(located(text, name.error()));
                // next_key gives the next member name, or none at the closing "}".
                more = name->has_value();
            } else {
                // array_step gives the next element's first byte, or none at the closing "]".
                auto next = tok.array_step();
                if (!next) return std::unexpected(located(text, next.error()));
                more = next->has_value();
            }
            // Another value is due in the innermost container, so the outer loop reads it. For
            // example, "[1,[2]]" pushes twice and then pops twice before returning here.
            if (more) break;
            // This container is closed, so the loop goes on to step the one around it. When the
            // stack empties, the tokenizer stands just past the whole value.
            in_object.pop_back();
        }
    }
}

// A value that cannot start a number is read in full and gives no version, not an error.
Result<std::optional<std::uint64_t>> read_version(BytesView text, Tokenizer& tok, char first) {
    if (first != '-' && (first < '0' || first > '9')) {
        TOVAK_TRY(read_value(text, tok));
        return std::nullopt;
    }
    auto digits = tok.next_number_bytes();
    if (!digits) return std::unexpected(located(text, digits.error()));
    // A plain non-negative integer below 2^64: no sign, fraction or exponent.
    const auto version = int_parse::parse_u64(*digits);
    // A number that parse_u64 rejects, for example "-1" or "1.5", also gives no version while the
    // header still parses.
    return version ? std::optional<std::uint64_t>(*version) : std::nullopt;
}

// For an array, its string elements are decoded in order and any other elements are read and
// dropped, so ["a",1,"b"] gives {"a","b"}. An empty array gives an empty list, which is different
// from none.
Result<std::optional<std::vector<std::string>>> read_strategies(BytesView text, Tokenizer& tok, char first) {
    if (first != '[') {
        TOVAK_TRY(read_value(text, tok));
        return std::nullopt;
    }
    std::vector<std::string> names;
    auto next = tok.known_array();
    while (true) {
        // This one check covers the faults of both known_array and array_step.
        if (!next) return std::unexpected(located(text, next.error()));
        if (!*next) break;
        if (**next == '"') {
            auto name = tok.next_str();
            if (!name) return std::unexpected(located(text, name.error()));
            names.emplace_back(*name);
        } else {
            TOVAK_TRY(read_value(text, tok));  // read in full, then ignored
        }
        next = tok.array_step();
    }
    return names;
}

}  // namespace

// Only a top-level object is walked member by member; any other value is read whole and leaves
// is_object false. Repeated members overwrite earlier ones, even with none:
// {"version":1,"version":"x"} ends with no version. Empty text fails at the first peek.
Result<HeaderDocument> parse_header(BytesView text) {
    HeaderDocument doc;
    Tokenizer tok(text);
    auto first = tok.peek();
    if (!first) return std::unexpected(located(text, first.error()));
    if (*first == '{') {
        doc.is_object = true;
        auto name = tok.known_object();
        while (true) {
            if (!name) return std::unexpected(located(text, name.error()));
            if (!*name) break;
            const std::string member(**name);
            auto c = tok.peek();
            if (!c) return std::unexpected(located(text, c.error()));
            if (member == "version") {
                auto version = read_version(text, tok, *c);
                if (!version) return std::unexpected(std::move(version).error());
                doc.version = *version;
            } else if (member == "strategies") {
                auto strategies = read_strategies(text, tok, *c);
                if (!strategies) return std::unexpected(std::move(strategies).error());
                doc.strategies = std::move(*strategies);
            } else {
                TOVAK_TRY(read_value(text, tok));
            }
            // next_key gives none at the closing "}". Its faults are checked at the top of the
            // loop.
            name = tok.next_key();
        }
    } else {
        TOVAK_TRY(read_value(text, tok));
    }
    const std::size_t end = skip_json_space(text, tok.position());
    if (end != text.size()) return std::unexpected(located(text, "trailing characters", end));
    return doc;
}

}  // namespace tovak::optimize
