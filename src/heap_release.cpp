// Freed heap memory handed back to the system before a large allocation of fresh pages.
#include "heap_release.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tovak {
namespace {

// Small calls free little, and a loop of them would fault the same pages in again each time.
constexpr std::size_t kMinReleasedText = std::size_t{1} << 20;

}  // namespace

void release_freed_memory(std::size_t text_size) {
#if defined(__GLIBC__)
    if (text_size >= kMinReleasedText) malloc_trim(0);
#else
    (void)text_size;
#endif
}

}  // namespace tovak
