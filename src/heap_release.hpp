// Freed heap memory handed back to the system between stages of a large call.
#pragma once

#include <cstddef>

namespace tovak {

// The allocator keeps what a stage frees for later allocations, but a later
// stage's large blocks (the payload codec's context above all) come from fresh
// pages, so that memory would stay resident beside them for the rest of the
// call. After a stage that worked on `text_size` bytes, the free pages are
// returned when the text is large enough for the faults of their reuse not to
// count; below that, or where the allocator cannot, nothing happens.
void release_freed_memory(std::size_t text_size);

}  // namespace tovak
