// Benchmark: path-tree compression of listings whose path segments all collide
// under the unkeyed hash the tree builder once used, against listings of random
// segments of the same shape, same run. With a keyed hash both cost the same per
// record at every size; the unkeyed one made the colliding listings quadratic.
//
//   build/bench/hash_flood [--max 100000]
//
// Prints, per record count, the time of each listing and the ratio colliding /
// random (goal: near 1, and time per record flat as the count grows).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "compressors/optimize/strategies/pathtree/mod.hpp"

namespace {

// The former unkeyed hash of a segment, as far as a 24-byte segment goes: three
// words folded in, no tail. Only used here, to build the attack.
constexpr std::uint64_t kMultiplier = 0xBF58476D1CE4E5B9ULL;

std::uint64_t fold(std::uint64_t h, std::uint64_t word) {
    h = (h ^ word) * kMultiplier;
    return h ^ (h >> 31);
}

std::uint64_t load(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

bool json_safe(std::uint64_t word) {
    for (int i = 0; i < 8; ++i) {
        const auto c = static_cast<unsigned char>(word >> (8 * i));
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\' || c == '/') return false;
    }
    return true;
}

std::uint64_t random_word(std::mt19937_64& rng) {
    const std::uint64_t bits = rng();
    std::uint64_t w = 0;
    for (int i = 0; i < 8; ++i) w |= static_cast<std::uint64_t>('a' + ((bits >> (8 * i)) & 0xFF) % 26) << (8 * i);
    return w;
}

std::string segment_of(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    std::string s(24, '\0');
    std::memcpy(s.data(), &a, 8);
    std::memcpy(s.data() + 8, &b, 8);
    std::memcpy(s.data() + 16, &c, 8);
    return s;
}

// `n` distinct 24-byte segments with one and the same unkeyed hash: the second
// word cancels the difference the first one made to the state.
std::vector<std::string> colliding_segments(std::size_t n, std::mt19937_64& rng) {
    const std::uint64_t start = 0x9E3779B97F4A7C15ULL ^ 24;
    const std::uint64_t first = random_word(rng), second = random_word(rng), third = random_word(rng);
    const std::uint64_t target = fold(start, first) ^ second;
    std::vector<std::string> out{segment_of(first, second, third)};
    std::unordered_set<std::uint64_t> used{first};  // a repeated path would end the analysis early
    while (out.size() < n) {
        const std::uint64_t a = random_word(rng);
        const std::uint64_t b = fold(start, a) ^ target;
        if (json_safe(b) && used.insert(a).second) out.push_back(segment_of(a, b, third));
    }
    for (const std::string& s : out)
        if (fold(fold(fold(start, load(s.data())), load(s.data() + 8)), load(s.data() + 16)) !=
            fold(fold(fold(start, first), second), third))
            std::fprintf(stderr, "not a collision\n");
    return out;
}

std::vector<std::string> random_segments(std::size_t n, std::mt19937_64& rng) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(segment_of(random_word(rng), random_word(rng), random_word(rng)));
    return out;
}

std::string listing(const std::vector<std::string>& segments) {
    std::string text = "[";
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i) text += ',';
        text += "{\"path\":\"/" + segments[i] + "\",\"size\":" + std::to_string(i) + "}";
    }
    return text + "]";
}

double seconds_to_compress(const std::string& text) {
    const tovak::optimize::PathTreeStrategy strategy;
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = strategy.try_compress(text);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!result) std::fprintf(stderr, "compression failed\n");
        best = std::min(best, s);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t max = 100000;
    if (argc == 3 && std::string(argv[1]) == "--max") max = std::stoul(argv[2]);
    std::mt19937_64 rng(20261212);
    const std::vector<std::string> colliding = colliding_segments(max, rng);
    const std::vector<std::string> random = random_segments(max, rng);
    std::printf("%10s %12s %12s %10s %14s\n", "records", "colliding s", "random s", "ratio", "us/record coll");
    for (const std::size_t n : {max / 5, max / 2, max}) {
        const std::vector<std::string> c(colliding.begin(), colliding.begin() + static_cast<std::ptrdiff_t>(n));
        const std::vector<std::string> r(random.begin(), random.begin() + static_cast<std::ptrdiff_t>(n));
        const double tc = seconds_to_compress(listing(c));
        const double tr = seconds_to_compress(listing(r));
        std::printf("%10zu %12.4f %12.4f %10.2f %14.3f\n", n, tc, tr, tc / tr, 1e6 * tc / static_cast<double>(n));
    }
}
