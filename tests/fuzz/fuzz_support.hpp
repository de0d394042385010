// Helpers shared by the fuzz targets: the input as a view, and failing loudly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bytes.hpp"

namespace fuzz {

inline tovak::BytesView as_view(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Ends the run as a finding: the driver saves the input.
[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
    std::fprintf(stderr, "\n==fuzz== oracle failed: %.*s\n%.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(std::min<std::size_t>(detail.size(), 2000)), detail.data());
    std::abort();
}

inline void check(bool ok, std::string_view what, std::string_view detail = {}) {
    if (!ok) fail(what, detail);
}

// Outputs larger than this are only decoded, not checked further: a small
// input may legitimately expand to gigabytes.
inline constexpr std::size_t kMaxCheckedOutput = std::size_t{1} << 26;

}  // namespace fuzz
