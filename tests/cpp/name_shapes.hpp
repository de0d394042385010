// Member names as they stand between the quotes in a JSON text, for the
// generators of the differential and round-trip tests: the empty name, names
// written with escapes, one name spelled two ways ("a" beside "\u0061", "é"
// beside "\u00e9") and the names the rewritten forms give their own members.
// Repeating a name in one object is left to the generators.
#pragma once

#include <random>
#include <string_view>

namespace name_shapes {

inline constexpr std::string_view kNames[] = {
    "",                                                                       // empty
    "a", "\\u0061", "\xC3\xA9", "\\u00e9", "_t", "\\u005ft",                  // spelled two ways
    "\\n", "\\\"", "a\\\"b", "\\ud83d\\ude00",                                // escaped
    "_a", "_f", "_m", "_p", "_k", "_y", "_e", "_s", "_r", "_n", "_c", "_d",   // the forms' own members
};

// One of them, drawn with `rng`.
template <class Rng>
std::string_view pick(Rng& rng) {
    return kNames[std::uniform_int_distribution<std::size_t>(0, std::size(kNames) - 1)(rng)];
}

}  // namespace name_shapes
