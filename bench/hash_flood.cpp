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
#include <vector>

#include "colliding_segments.hpp"
#include "compressors/optimize/strategies/pathtree/mod.hpp"

namespace {

using colliding::colliding_segments;
using colliding::random_word;
using colliding::segment_of;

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
