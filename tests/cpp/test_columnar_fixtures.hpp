// Shared fixtures of the columnar tests: runners that render every outcome as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "compressors/optimize/strategies/columnar/array_compress.hpp"
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/columnar/rebuild.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "exact_buffer.hpp"
#include "strategy_outcome.hpp"

namespace columnar_test {

using tovak::optimize::ColumnarStrategy;
namespace columnar = tovak::optimize::columnar;

inline const ColumnarStrategy kStrategy;

// A bound no block reaches: the block's layout whatever its length.
inline constexpr std::size_t kNoBound = SIZE_MAX / 8;

template <class R>
std::string outcome(const R& result) {
    if (!result) return "error: " + result.error().display();
    if (!*result) return "decline";
    if constexpr (requires { (*result)->bytes; }) return (*result)->bytes;
    else return **result;
}

// "decline", "error: " and the error's text, or the rewritten text.
inline std::string compressed(std::string_view input) {
    const ExactBuffer text(input);
    return outcome(kStrategy.try_compress(text.view()));
}

// The block of a whole-text array, or of a whole-text object of objects, kept whatever its length.
inline std::string array_layout(std::string_view input) {
    const ExactBuffer text(input);
    return outcome(columnar::try_compress_array(columnar::ArraySource{text.view(), 0, kNoBound, true},
                                                columnar::Placement{1, 1}));
}
inline std::string object_layout(std::string_view input) {
    const ExactBuffer text(input);
    return outcome(columnar::try_compress_object(text.view(), tovak::optimize::skip_json_space(text.view(), 0), kNoBound));
}

inline std::string decompressed(std::string_view input) {
    const ExactBuffer text(input);
    auto result = kStrategy.decompress(text.view());
    if (!result) return "error: " + result.error().display();
    return std::move(*result);
}

inline std::string by_passes(std::string_view input) {
    const ExactBuffer text(input);
    auto result = columnar::decode_by_passes(text.view());
    if (!result) return "error: " + result.error().display();
    return std::move(*result);
}

// The one-walk reading, or "gave up".
inline std::string in_one_walk(std::string_view input) {
    const ExactBuffer text(input);
    auto result = columnar::decode_in_one_walk(text.view());
    return result ? std::move(*result) : "gave up";
}

}  // namespace columnar_test
