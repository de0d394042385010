// Freed heap memory handed back to the system before a large allocation of fresh pages.
#pragma once

#include <cstddef>

namespace tovak {

// The allocator keeps what a call frees for its later allocations, but a large
// block (the payload codec's context) comes from fresh pages, so that memory
// would stay resident beside it for the rest of the call. Before such a block
// is taken for a text of `text_size` bytes, the free pages are returned when
// the text is large enough for the faults of their reuse not to count; below
// that, or where the allocator cannot, nothing happens.
void release_freed_memory(std::size_t text_size);

}  // namespace tovak
