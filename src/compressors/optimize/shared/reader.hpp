// JsonReader: member and element loops over the tokenizer, raw value slices,
// and the one conversion of tokenizer errors into OptimizeError (reader::jerr).
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "try.hpp"

namespace tovak::optimize {

namespace reader {
// DeserializationFailed carrying the tokenizer's message.
inline OptimizeError jerr(const TokenError& error) { return OptimizeError::deserialization_failed(error.message()); }
}  // namespace reader

// A tokenizer result as a pipeline result, its error through reader::jerr.
// `base` rebases the error's index onto a slice that starts there, for a reader
// that walks a nested value in place but reports as if it had its own tokenizer.
template <class T>
[[nodiscard]] Result<T> from_token(TokResult<T> result, std::size_t base = 0) {
    if (result) {
        if constexpr (std::is_void_v<T>) return {};
        else return std::move(*result);
    }
    TokenError error = result.error();
    error.index -= base;
    return std::unexpected(reader::jerr(error));
}

// Propagates a tokenizer error from a function returning Result<...>.
#define TOVAK_TRY_JSON(expr) TOVAK_TRY(::tovak::optimize::from_token(expr))

class JsonReader {
public:
    explicit JsonReader(std::string_view text, std::size_t pos = 0) : tok_(text, pos) {}

    Tokenizer& tokenizer() { return tok_; }

    // Positioned on "{": calls `callback(std::string_view name, JsonReader&)` per
    // member, the reader just after the member's colon. The callback consumes
    // exactly the member's value and returns Result<void>; its error ends the loop.
    template <class Callback>
    [[nodiscard]] Result<void> for_each_field(Callback&& callback);

    // Positioned on "[": calls `callback(std::string_view element)` with the exact
    // bytes of each element; returns the callback's first error.
    template <class Callback>
    [[nodiscard]] Result<void> for_each_element(Callback&& callback);

    // The bytes from the current index to the end of the next value (any
    // whitespace before the value included; peek first for the exact value).
    [[nodiscard]] Result<std::string_view> skip_and_slice() {
        const std::size_t start = tok_.position();
        TOVAK_TRY_JSON(tok_.next_skip());
        return tok_.slice_to_current(start);
    }

private:
    Tokenizer tok_;
};

template <class Callback>
Result<void> JsonReader::for_each_field(Callback&& callback) {
    auto first = tok_.known_object();
    if (!first) return std::unexpected(reader::jerr(first.error()));
    if (!*first) return {};
    // The callback's own reads reuse the tokenizer's scratch buffer: own the name.
    std::string name(**first);
    while (true) {
        TOVAK_TRY(callback(std::string_view(name), *this));
        auto next = tok_.next_key();
        if (!next) return std::unexpected(reader::jerr(next.error()));
        if (!*next) return {};
        name.assign(**next);
    }
}

template <class Callback>
Result<void> JsonReader::for_each_element(Callback&& callback) {
    auto first = tok_.known_array();
    if (!first) return std::unexpected(reader::jerr(first.error()));
    if (!*first) return {};
    while (true) {
        auto element = skip_and_slice();
        if (!element) return std::unexpected(std::move(element).error());
        TOVAK_TRY(callback(*element));
        auto next = tok_.array_step();
        if (!next) return std::unexpected(reader::jerr(next.error()));
        if (!*next) return {};
    }
}

}  // namespace tovak::optimize
