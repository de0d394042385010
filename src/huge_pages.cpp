// Huge-page advice for large buffers that are about to be written for the first time.
#include "huge_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace tovak {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
// Below this, the allocator usually hands out memory it already has.
constexpr std::size_t kMinAdvised = std::size_t{4} << 20;

}  // namespace

void advise_huge_pages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
    if (size < kMinAdvised) return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
    // Failure only means no huge pages.
    if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace tovak
