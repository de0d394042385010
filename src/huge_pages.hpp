// Huge-page advice for large buffers that are about to be written for the first time.
#pragma once

#include <cstddef>

namespace tovak {

// Writing a large fresh buffer costs more in first-touch page faults than
// decoding into it; backed by 2 MiB pages it costs a fraction of that. Asks
// the system for huge pages under the whole 2 MiB pages of [data, data + size)
// when `size` is large; does nothing where the system offers no such advice.
// Only advice: the contents and the ownership of the memory do not change.
void advise_huge_pages(void* data, std::size_t size);

}  // namespace tovak
