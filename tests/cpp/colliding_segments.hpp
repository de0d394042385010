// Path segments that all collide under the unkeyed 64-bit hash the path-tree
// builder once used: the attack a keyed hash must shrug off. Shared by a test and
// a benchmark.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace colliding {

// The former unkeyed hash of a segment, as far as a 24-byte segment goes: three
// words folded in, no tail (its final mixing is a bijection, left out).
inline constexpr std::uint64_t kMultiplier = 0xBF58476D1CE4E5B9ULL;
inline constexpr std::uint64_t kStart = 0x9E3779B97F4A7C15ULL ^ 24;

inline std::uint64_t fold(std::uint64_t h, std::uint64_t word) {
    h = (h ^ word) * kMultiplier;
    return h ^ (h >> 31);
}

inline std::uint64_t load(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

inline bool json_safe(std::uint64_t word) {
    for (int i = 0; i < 8; ++i) {
        const auto c = static_cast<unsigned char>(word >> (8 * i));
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\' || c == '/') return false;
    }
    return true;
}

inline std::uint64_t former_hash(const std::string& segment) {
    return fold(fold(fold(kStart, load(segment.data())), load(segment.data() + 8)), load(segment.data() + 16));
}

inline std::uint64_t random_word(std::mt19937_64& rng) {
    const std::uint64_t bits = rng();
    std::uint64_t w = 0;
    for (int i = 0; i < 8; ++i) w |= static_cast<std::uint64_t>('a' + ((bits >> (8 * i)) & 0xFF) % 26) << (8 * i);
    return w;
}

inline std::string segment_of(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    std::string s(24, '\0');
    std::memcpy(s.data(), &a, 8);
    std::memcpy(s.data() + 8, &b, 8);
    std::memcpy(s.data() + 16, &c, 8);
    return s;
}

// `n` distinct 24-byte segments with one and the same unkeyed hash: the second
// word cancels the difference the first one made to the state.
inline std::vector<std::string> colliding_segments(std::size_t n, std::mt19937_64& rng) {
    const std::uint64_t first = random_word(rng), second = random_word(rng), third = random_word(rng);
    const std::uint64_t target = fold(kStart, first) ^ second;
    std::vector<std::string> out{segment_of(first, second, third)};
    std::unordered_set<std::uint64_t> used{first};  // a repeated path would end the analysis early
    while (out.size() < n) {
        const std::uint64_t a = random_word(rng);
        const std::uint64_t b = fold(kStart, a) ^ target;
        if (json_safe(b) && used.insert(a).second) out.push_back(segment_of(a, b, third));
    }
    return out;
}

}  // namespace colliding
