// Giving back the memory of a buffer's dead range before the buffer is freed.
#include "page_release.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace tovak {

void release_pages(char* buffer, std::size_t size, std::size_t from, std::size_t to) {
#ifdef MADV_DONTNEED
    // Allocators keep links at a free block's start and a size at its end.
    constexpr std::uintptr_t kKept = 64;
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    if (size <= 2 * kKept || from >= to) return;
    const auto start = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t low = (start + kKept + page - 1) & ~(page - 1);
    const std::uintptr_t high = (start + size - kKept) & ~(page - 1);
    // The page holding `from` is dead too: everything before `to` is.
    const std::uintptr_t begin = std::max(low, (start + from) & ~(page - 1));
    const std::uintptr_t end = std::min(high, (start + to) & ~(page - 1));
    // Failure only means the pages stay until the buffer is freed.
    if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#else
    (void)buffer;
    (void)size;
    (void)from;
    (void)to;
#endif
}

}  // namespace tovak
