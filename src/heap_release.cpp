// Heap memory handed back to the system where a large call would otherwise hold it twice.
#include "heap_release.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tovak {
namespace {

// Small calls free little, and a loop of them would fault the same pages in again each time.
constexpr std::size_t kMinReleased = std::size_t{1} << 20;
// Copied between two hand-backs: large enough for few system calls, small beside the result.
constexpr std::size_t kReleaseStep = std::size_t{1} << 18;

}  // namespace

void release_freed_memory(std::size_t text_size) {
#if defined(__GLIBC__)
    if (text_size >= kMinReleased) malloc_trim(0);
#else
    (void)text_size;
#endif
}

bool grows(std::size_t& largest, std::size_t size) {
    if (size <= largest) return false;
    largest = size;
    return true;
}

void put_releasing(OutputSink& sink, Bytes&& bytes, std::size_t begin) {
    const char* const from = bytes.data() + begin;
    const std::size_t size = bytes.size() - begin;
#if defined(MADV_DONTNEED)
    thread_local std::size_t largest_released = 0;
    if (size > kReleaseStep && grows(largest_released, size)) {
        char* const out = sink.reserve(size);
        // Only the pages that lie wholly inside the copied part: the allocator's
        // own bookkeeping beside it stays untouched. Their contents are not read again.
        const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const auto start = reinterpret_cast<std::uintptr_t>(from);
        std::uintptr_t released = (start + page - 1) & ~(page - 1);
        for (std::size_t done = 0; done < size;) {
            const std::size_t step = std::min(kReleaseStep, size - done);
            std::memcpy(out + done, from + done, step);
            done += step;
            const std::uintptr_t copied_pages = (start + done) & ~(page - 1);
            if (copied_pages > released) {
                madvise(reinterpret_cast<void*>(released), copied_pages - released, MADV_DONTNEED);
                released = copied_pages;
            }
        }
        Bytes().swap(bytes);
        return;
    }
#endif
    put(sink, BytesView(bytes).substr(begin));
    Bytes().swap(bytes);
}

}  // namespace tovak
