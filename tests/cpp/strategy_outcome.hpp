// A strategy's outcome on an exact-size input, rendered as text for table tests:
// the rewritten or restored text, "decline", or "error: " and the error's text.
#pragma once

#include <string>
#include <string_view>

#include "compressors/optimize/shared/strategy.hpp"
#include "exact_buffer.hpp"

inline std::string compress_outcome(const tovak::optimize::SegmentStrategy& strategy, std::string_view input) {
    const ExactBuffer text(input);
    auto result = strategy.try_compress(text.view());
    if (!result) return "error: " + result.error().display();
    if (!*result) return "decline";
    return std::move(**result);
}

inline std::string decompress_outcome(const tovak::optimize::SegmentStrategy& strategy, std::string_view input) {
    const ExactBuffer text(input);
    auto result = strategy.decompress(text.view());
    if (!result) return "error: " + result.error().display();
    return std::move(*result);
}

// The rendered outcome of a tokenizer fault of `kind` at `index`.
inline std::string error_at(std::string_view kind, std::size_t index) {
    return "error: Deserialization failed: " + std::string(kind) + " at index " + std::to_string(index);
}
