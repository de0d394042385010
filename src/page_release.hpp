// Giving back the memory of a buffer's dead range before the buffer is freed.
#pragma once

#include <cstddef>

namespace tovak {

// Hands the pages that hold bytes [from, to) of the live buffer [buffer,
// buffer + size) back to the system, for a caller that will read none of the
// buffer's bytes before `to` again: their contents are lost (they read as
// zeros when touched again) and they stop counting in the process's resident
// memory. The buffer stays the caller's to free; the pages that hold its
// first and last bytes, where allocators keep their bookkeeping, stay. Only
// advice: does nothing where the system offers none.
void release_pages(char* buffer, std::size_t size, std::size_t from, std::size_t to);

}  // namespace tovak
