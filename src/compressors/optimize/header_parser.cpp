// Container header parser over the pull tokenizer, with line/column positions.
#include "compressors/optimize/header_parser.hpp"

#include <algorithm>

#include "compressors/optimize/shared/tokenizer.hpp"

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

OptimizeError located(BytesView text, const TokenError& error) {
    return located(text, error.description(), error.index);
}

// A plain non-negative integer below 2^64 (no sign, fraction or exponent).
std::optional<std::uint64_t> parse_u64(BytesView digits) {
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

#define TOVAK_TRY_HEADER(expr)                                                 \
    do {                                                                       \
        if (auto tovak_h_r_ = (expr); !tovak_h_r_)                             \
            return std::unexpected(located(text, tovak_h_r_.error()));         \
    } while (0)

Result<std::optional<std::uint64_t>> read_version(BytesView text, Tokenizer& tok, char first) {
    if (first != '-' && (first < '0' || first > '9')) {
        TOVAK_TRY_HEADER(tok.known_skip());
        return std::nullopt;
    }
    auto digits = tok.next_number_bytes();
    if (!digits) return std::unexpected(located(text, digits.error()));
    return parse_u64(*digits);
}

Result<std::optional<std::vector<std::string>>> read_strategies(BytesView text, Tokenizer& tok, char first) {
    if (first != '[') {
        TOVAK_TRY_HEADER(tok.known_skip());
        return std::nullopt;
    }
    std::vector<std::string> names;
    auto next = tok.known_array();
    while (true) {
        if (!next) return std::unexpected(located(text, next.error()));
        if (!*next) break;
        if (**next == '"') {
            auto name = tok.next_str();
            if (!name) return std::unexpected(located(text, name.error()));
            names.emplace_back(*name);
        } else {
            TOVAK_TRY_HEADER(tok.known_skip());  // non-strings are ignored
        }
        next = tok.array_step();
    }
    return names;
}

}  // namespace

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
                TOVAK_TRY_HEADER(tok.known_skip());
            }
            name = tok.next_key();
        }
    } else {
        TOVAK_TRY_HEADER(tok.known_skip());
    }
    const std::size_t end = skip_json_space(text, tok.position());
    if (end != text.size()) return std::unexpected(located(text, "trailing characters", end));
    return doc;
}

}  // namespace tovak::optimize
