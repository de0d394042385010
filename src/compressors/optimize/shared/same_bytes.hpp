// Equality of two short byte runs, such as member names, without a library call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tovak::optimize {

namespace detail {

template <class Word>
inline Word load_word(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

}  // namespace detail

// Whether the n bytes at x and at y are the same. Names are short: compared a
// word at a time (two overlapping words cover 4 to 16 bytes), a longer run by
// the library; nothing outside either run is read.
inline bool same_bytes(const char* x, const char* y, std::size_t n) {
    using detail::load_word;
    if (n >= 8) {
        if (n > 16) return std::memcmp(x, y, n) == 0;
        return load_word<std::uint64_t>(x) == load_word<std::uint64_t>(y) &&
               load_word<std::uint64_t>(x + n - 8) == load_word<std::uint64_t>(y + n - 8);
    }
    if (n >= 4)
        return load_word<std::uint32_t>(x) == load_word<std::uint32_t>(y) &&
               load_word<std::uint32_t>(x + n - 4) == load_word<std::uint32_t>(y + n - 4);
    for (std::size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

}  // namespace tovak::optimize
