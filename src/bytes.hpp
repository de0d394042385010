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
    const std::size_t size = old + n;
    // The callback may be handed the grown capacity, not `size`: never return what it is given.
    buf.resize_and_overwrite(size, [size](char*, std::size_t) { return size; });
    return buf.data() + old;
}

}  // namespace tovak
