// Tokenizer results as pipeline results: the error turned into DeserializationFailed by reader::jerr.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"

namespace tovak::optimize::pathtree {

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

}  // namespace tovak::optimize::pathtree
