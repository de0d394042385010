// Helpers shared by the fuzz targets: the input as a view, failing loudly, and inputs composed into long texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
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

// An input "#" followed by a digit d, a header line and a record, for targets
// that build a long text from a short input (16 << d copies of the record), so
// that headers and records mutate separately; none for any other input.
struct Composed {
    tovak::BytesView header;
    tovak::BytesView record;
    std::size_t copies;
};
inline std::optional<Composed> composed(tovak::BytesView text) {
    const std::size_t line = text.find('\n', 2);
    if (text.size() < 3 || text[0] != '#' || text[1] < '0' || text[1] > '9' || line == tovak::BytesView::npos)
        return std::nullopt;
    return Composed{text.substr(2, line - 2), text.substr(line + 1), std::size_t{16} << (text[1] - '0')};
}

}  // namespace fuzz
