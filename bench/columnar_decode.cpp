// Benchmark: the columnar decoder alone, on the text that the pipeline hands it (its stage of a compressed document).
//
// Usage: columnar_decode extract OUT_DIR FILE.json...   writes each document's columnar stage to OUT_DIR/NAME
//        columnar_decode [--runs N] [--check] STAGE...  decodes each stage text, best of N runs, MB/s of output
// With --runs 1 each stage is decoded once, for a profiler (valgrind --tool=callgrind). --check also decodes
// by passes (the reading by the letter) and compares the bytes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "compressors/optimize/compressor.hpp"
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/columnar/rebuild.hpp"

namespace {

using Clock = std::chrono::steady_clock;
std::size_t g_sink = 0;

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::size_t>(in.tellg());
    in.seekg(0);
    out.assign(size, '\0');
    in.read(out.data(), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

std::string base_name(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The text the columnar decoder reads when the document is decompressed: the
// stored data when columnar was the last rewrite kept.
int extract(const std::string& dir, const std::vector<std::string>& files) {
    const tovak::optimize::Compressor compressor;
    for (const std::string& path : files) {
        std::string text;
        if (!read_file(path, text)) return std::fprintf(stderr, "cannot read %s\n", path.c_str()), 1;
        const auto output = compressor.compress(text);
        if (output.meta.strategies.empty() || output.meta.strategies.back() != "columnar") {
            std::printf("%-34s not columnar\n", base_name(path).c_str());
            continue;
        }
        std::ofstream(dir + "/" + base_name(path), std::ios::binary) << output.data;
        std::printf("%-34s %10zu stage bytes\n", base_name(path).c_str(), output.data.size());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "extract")
        return extract(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    int runs = 9;
    bool check = false;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--runs" && i + 1 < args.size()) runs = std::max(1, std::atoi(args[++i].c_str()));
        else if (args[i] == "--check") check = true;
        else files.push_back(args[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: %s extract DIR FILE.json... | %s [--runs N] [--check] STAGE...\n", argv[0],
                     argv[0]);
        return 2;
    }
    const tovak::optimize::ColumnarStrategy strategy;
    int failed = 0;
    for (const std::string& path : files) {
        std::string text;
        if (!read_file(path, text)) return std::fprintf(stderr, "cannot read %s\n", path.c_str()), 1;
        double best = INFINITY;
        std::size_t out_size = 0;
        for (int run = 0; run < runs; ++run) {
            const auto start = Clock::now();
            const auto decoded = strategy.decompress(text);
            best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
            if (!decoded) return std::fprintf(stderr, "%s: %s\n", path.c_str(), decoded.error().display().c_str()), 1;
            out_size = decoded->size();
            g_sink += decoded->back();
            if (check && run == 0) {
                const auto exact = tovak::optimize::columnar::decode_by_passes(text);
                if (!exact || *exact != *decoded) {
                    std::printf("%-34s MISMATCH against the passes\n", base_name(path).c_str());
                    ++failed;
                }
            }
        }
        std::printf("%-34s %9.2f MB in %9.2f MB out %9.3f ms %8.0f MB/s\n", base_name(path).c_str(),
                    static_cast<double>(text.size()) / 1e6, static_cast<double>(out_size) / 1e6, best * 1e3,
                    static_cast<double>(out_size) / 1e6 / best);
    }
    if (g_sink == 42) std::printf("\n");
    return failed == 0 ? 0 : 1;
}
