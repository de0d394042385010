// Byte texts: owned buffers are std::string, borrowed ones std::string_view.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovak {

using Bytes = std::string;
using BytesView = std::string_view;

// Grows `buf` by `n` bytes whose contents the caller overwrites next, without
// zero-filling them first. Returns a pointer to the first new byte.
inline char* append_uninitialized(Bytes& buf, std::size_t n) {
    const std::size_t old = buf.size();
    buf.resize_and_overwrite(old + n, [](char*, std::size_t len) { return len; });
    return buf.data() + old;
}

}  // namespace tovak
