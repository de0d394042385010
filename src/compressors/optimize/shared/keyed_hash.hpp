// Keyed hashing for tables whose keys come from the input: SipHash under a
// random key chosen once per process, so no input can be built to collide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovak::optimize::keyed_hash {

struct Key {
    std::uint64_t k0;
    std::uint64_t k1;
};

// SipHash-c-d of `bytes` under `key` (the reference algorithm, any c and d).
template <int C, int D>
std::uint64_t siphash(std::string_view bytes, Key key);
// The same of the message made of `word` (eight little-endian bytes) followed by `bytes`.
template <int C, int D>
std::uint64_t siphash(std::uint64_t word, std::string_view bytes, Key key);

// This process's key: random, drawn on first use.
const Key& process_key();

// SipHash-1-3 of `bytes` under the process key: for hash tables, where the
// key's secrecy, not the round count, is what bounds the collisions.
inline std::uint64_t hash(std::string_view bytes) { return siphash<1, 3>(bytes, process_key()); }
// The same of a number and bytes together, for keys such as (parent, name).
inline std::uint64_t hash(std::uint64_t number, std::string_view bytes) {
    return siphash<1, 3>(number, bytes, process_key());
}

// The hash of unordered maps and sets keyed by byte texts; transparent, so a
// view looks a std::string key up without a copy (pair it with std::equal_to<>).
struct BytesHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view bytes) const { return static_cast<std::size_t>(hash(bytes)); }
};

// Spreads a combination of keyed hashes (or of a hash and an index) over all
// 64 bits; its input must already be keyed for the result to stay unpredictable.
constexpr std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ULL;
    x ^= x >> 33;
    return x;
}

// ---------------------------------------------------------------------------

namespace detail {

constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    }
    template <int C>
    void absorb(std::uint64_t m) {
        v3 ^= m;
        for (int i = 0; i < C; ++i) round();
        v0 ^= m;
    }
};

inline std::uint64_t load_le64(const unsigned char* p) {
    std::uint64_t m = 0;
    for (int i = 7; i >= 0; --i) m = (m << 8) | p[i];
    return m;
}

}  // namespace detail

namespace detail {

constexpr State initial(Key key) {
    return {key.k0 ^ 0x736F6D6570736575ULL, key.k1 ^ 0x646F72616E646F6DULL, key.k0 ^ 0x6C7967656E657261ULL,
            key.k1 ^ 0x7465646279746573ULL};
}

// Absorbs `bytes` and finishes; `before` message bytes were absorbed already.
template <int C, int D>
std::uint64_t finish(State s, std::string_view bytes, std::size_t before) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    const std::size_t whole = n & ~std::size_t{7};
    for (std::size_t i = 0; i < whole; i += 8) s.absorb<C>(load_le64(p + i));
    std::uint64_t last = static_cast<std::uint64_t>(before + n) << 56;
    for (std::size_t i = whole; i < n; ++i) last |= static_cast<std::uint64_t>(p[i]) << (8 * (i - whole));
    s.absorb<C>(last);
    s.v2 ^= 0xFF;
    for (int i = 0; i < D; ++i) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace detail

template <int C, int D>
std::uint64_t siphash(std::string_view bytes, Key key) {
    return detail::finish<C, D>(detail::initial(key), bytes, 0);
}

template <int C, int D>
std::uint64_t siphash(std::uint64_t word, std::string_view bytes, Key key) {
    detail::State s = detail::initial(key);
    s.absorb<C>(word);
    return detail::finish<C, D>(s, bytes, 8);
}

}  // namespace tovak::optimize::keyed_hash
