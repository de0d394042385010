// Copying a finished result into a sink.
#include "output_sink.hpp"

#include <algorithm>
#include <utility>

#include "page_release.hpp"

namespace tovak {

void put_consumed(OutputSink& sink, Bytes&& bytes) {
    // Small enough to stay in the caches, large enough to spare system calls.
    constexpr std::size_t kStep = std::size_t{256} << 10;
    Bytes held = std::move(bytes);
    char* out = sink.reserve(held.size());
    for (std::size_t done = 0; done < held.size();) {
        const std::size_t step = std::min(kStep, held.size() - done);
        std::memcpy(out + done, held.data() + done, step);
        release_pages(held.data(), held.size(), done, done + step);
        done += step;
    }
}

}  // namespace tovak
