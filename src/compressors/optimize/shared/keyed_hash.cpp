// The per-process hash key, from the kernel's random source.
#include "compressors/optimize/shared/keyed_hash.hpp"

#include <sys/random.h>

#include <chrono>
#include <random>

namespace tovak::optimize::keyed_hash {

namespace {

Key draw_key() {
#ifdef TOVAK_FIXED_HASH_KEY
    // Fuzz builds: table layouts, and so the coverage that steers the fuzzer,
    // must not change from run to run, or a run could not be repeated from its seed.
    return Key{0x243F6A8885A308D3ULL, 0x13198A2E03707344ULL};
#else
    Key key{};
    if (getrandom(&key, sizeof key, 0) == static_cast<ssize_t>(sizeof key)) return key;
    // No getrandom (an old kernel, a seccomp filter): still unpredictable enough
    // from outside the process.
    std::random_device device;
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    key.k0 = (static_cast<std::uint64_t>(device()) << 32 | device()) ^ now;
    key.k1 = (static_cast<std::uint64_t>(device()) << 32 | device()) ^ mix(now);
    return key;
#endif
}

}  // namespace

const Key& process_key() {
    static const Key key = draw_key();
    return key;
}

}  // namespace tovak::optimize::keyed_hash
