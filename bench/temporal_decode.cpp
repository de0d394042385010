// Benchmark: the temporal stage's decoder alone, on the wrappers its compressor writes.
//
// Usage: temporal_decode --wrap IN.json OUT    writes the temporal wrapper of IN (fails when declined)
//        temporal_decode [--runs N] [--exact | --skip] WRAPPER...
// Each wrapper is decoded `runs` times (best run counts) and its output size and
// MB/s of output are printed; --exact times the exact reading, --skip the
// tokenizer's skip over the same text. With --runs 1 it is the small driver to
// run under callgrind.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/strategies/temporal/mod.hpp"

namespace {

using Clock = std::chrono::steady_clock;

bool read_file(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    out.assign(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<std::size_t>(in.gcount()) == out.size();
}

int wrap(const char* in_path, const char* out_path) {
    std::string text;
    if (!read_file(in_path, text)) return std::fprintf(stderr, "cannot read %s\n", in_path), 1;
    const auto wrapped = tovak::optimize::TemporalStrategy().try_compress(text);
    if (!wrapped || !*wrapped) return std::fprintf(stderr, "%s: declined\n", in_path), 1;
    std::ofstream(out_path, std::ios::binary).write((*wrapped)->data(), static_cast<std::streamsize>((*wrapped)->size()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--wrap") == 0) return wrap(argv[2], argv[3]);
    int runs = 5;
    auto reading = tovak::optimize::temporal::Reading::OnePass;
    bool skip_only = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--exact") == 0) reading = tovak::optimize::temporal::Reading::Exact;
        else if (std::strcmp(argv[i], "--skip") == 0) skip_only = true;
        else files.push_back(argv[i]);
    }
    for (const char* path : files) {
        std::string text;
        if (!read_file(path, text)) return std::fprintf(stderr, "cannot read %s\n", path), 1;
        double best = 1e30;
        std::size_t size = 0;
        for (int r = 0; r < runs; ++r) {
            if (skip_only) {
                const auto start = Clock::now();
                tovak::optimize::Tokenizer tok(text);
                if (!tok.next_skip()) return std::fprintf(stderr, "%s: no JSON\n", path), 1;
                best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
                size = text.size();
                continue;
            }
            const auto start = Clock::now();
            const auto restored = tovak::optimize::temporal::decompress_segment(text, reading);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (!restored || !*restored) return std::fprintf(stderr, "%s: not restored\n", path), 1;
            size = (*restored)->size();
            best = std::min(best, seconds);
        }
        std::printf("%-40s %10zu -> %10zu  %8.2f ms  %8.1f MB/s\n", path, text.size(), size, best * 1e3, size / best / 1e6);
    }
    return 0;
}
