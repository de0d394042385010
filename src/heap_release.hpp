// Heap memory handed back to the system where a large call would otherwise hold it twice.
#pragma once

#include <cstddef>

#include "bytes.hpp"
#include "output_sink.hpp"

namespace tovak {

// The allocator keeps what a call frees for its later allocations, but a large
// block (the payload codec's context) comes from fresh pages, so that memory
// would stay resident beside it for the rest of the call. Before such a block
// is taken for a text of `text_size` bytes, the free pages are returned when
// the text is large enough for the faults of their reuse not to count; below
// that, or where the allocator cannot, nothing happens.
void release_freed_memory(std::size_t text_size);

// True when `size` is more than `largest`, which then becomes `size`. Memory is
// worth handing back only ahead of a call larger than the thread has made
// before: that call sets the process's peak, while one no larger reuses what the
// allocator kept, and pages handed back would only be faulted in again, at a
// cost per page that repeated calls would pay every time.
bool grows(std::size_t& largest, std::size_t size);

// `put` of a large result that is not needed afterwards: its whole pages are
// handed back as soon as they are copied, so that the result is not resident
// twice at the end of the call; only for a result larger than the thread's
// earlier ones (see `grows`). Copies from `begin` on; `bytes` is left empty.
void put_releasing(OutputSink& sink, Bytes&& bytes, std::size_t begin = 0);

}  // namespace tovak
