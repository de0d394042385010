// The per-process hash key, from the kernel's random source.
#include "compressors/optimize/shared/keyed_hash.hpp"

#include <sys/random.h>

#include <chrono>
#include <random>

namespace tovak::optimize::keyed_hash {

namespace {

Key draw_key() {
    Key key{};
    if (getrandom(&key, sizeof key, 0) == static_cast<ssize_t>(sizeof key)) return key;
    // No getrandom (an old kernel, a seccomp filter): still unpredictable enough
    // from outside the process.
    std::random_device device;
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    key.k0 = (static_cast<std::uint64_t>(device()) << 32 | device()) ^ now;
    key.k1 = (static_cast<std::uint64_t>(device()) << 32 | device()) ^ mix(now);
    return key;
}

}  // namespace

const Key& process_key() {
    static const Key key = draw_key();
    return key;
}

}  // namespace tovak::optimize::keyed_hash
