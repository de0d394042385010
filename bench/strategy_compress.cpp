// Benchmark driver: each strategy's try_compress on a file, in pipeline order, as
// the driver calls them (a kept rewrite is the next strategy's input). Prints
// per strategy its outcome, output size, a digest of its output and its time,
// so that two builds can be compared byte for byte and under callgrind; then
// zstd-9 on the original and on the final text, and the pipeline's estimated
// time over zstd-9's (strategies plus zstd on the final text, best runs).
//
// Each is first asked whether the pipeline may pass over the text (passes_over,
// its screen read alone; the pipeline reads the screens together); "passed
// over" then stands for its outcome.
//
// Usage: strategy_compress [--runs N] [--only pathtree|temporal|columnar] [--no-screen] FILE...
// --only runs that strategy alone on the file itself (for a profiler; no digest);
// --no-screen calls try_compress whatever passes_over says.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/pathtree/mod.hpp"
#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "compressors/optimize/zstd_codec.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using tovak::optimize::SegmentStrategy;

bool read_file(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::size_t>(in.tellg());
    in.seekg(0);
    out.assign(size, '\0');
    in.read(out.data(), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

// FNV-1a, enough to tell two outputs apart.
std::uint64_t digest(std::string_view bytes) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (const unsigned char c : bytes) h = (h ^ c) * 0x100000001B3ULL;
    return h;
}

// Best time of `runs` calls of `f`.
template <class F>
double best_of(int runs, F&& f) {
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

struct Named {
    const char* name;
    std::unique_ptr<SegmentStrategy> strategy;
};

}  // namespace

int main(int argc, char** argv) {
    int runs = 1;
    const char* only = nullptr;
    bool screen = true;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = argv[++i];
        else if (std::strcmp(argv[i], "--no-screen") == 0) screen = false;
        else files.push_back(argv[i]);
    }
    std::vector<Named> strategies;
    strategies.push_back({"pathtree", std::make_unique<tovak::optimize::PathTreeStrategy>()});
    strategies.push_back({"temporal", std::make_unique<tovak::optimize::TemporalStrategy>()});
    strategies.push_back({"columnar", std::make_unique<tovak::optimize::ColumnarStrategy>()});
    for (const char* path : files) {
        std::string text;
        if (!read_file(path, text)) {
            std::fprintf(stderr, "cannot read %s\n", path);
            return 1;
        }
        const char* base = std::strrchr(path, '/');
        base = base ? base + 1 : path;
        std::string current = text;
        double strategies_s = 0;
        for (const Named& s : strategies) {
            if (only != nullptr && std::strcmp(only, s.name) != 0) continue;
            const std::string& input = only != nullptr ? text : current;
            tovak::optimize::Result<std::optional<tovak::Bytes>> result;
            bool passed = false;
            const double best = best_of(runs, [&] {
                passed = screen && s.strategy->passes_over(input);
                if (!passed) result = s.strategy->try_compress(input);
            });
            strategies_s += best;
            std::string outcome;
            if (passed) outcome = "passed over";
            else if (!result) outcome = "error " + result.error().display();
            else if (!*result) outcome = "decline";
            else outcome = std::to_string((*result)->size()) + " " +
                           (only != nullptr ? std::string("-") : std::to_string(digest(**result))) +
                           ((*result)->size() < input.size() ? " kept" : " longer");
            std::printf("%-36s %-9s %9.2f ms %7.1f MB/s  %s\n", base, s.name, best * 1e3,
                        static_cast<double>(input.size()) / best / 1e6, outcome.c_str());
            if (!passed && result && *result && (*result)->size() < input.size()) current = std::move(**result);
        }
        if (only != nullptr) continue;
        tovak::Bytes frame;
        const double zstd_s = best_of(runs, [&] {
            frame.clear();
            (void)tovak::optimize::zstd_compress_into(text, frame);
        });
        const double final_s = best_of(runs, [&] {
            frame.clear();
            (void)tovak::optimize::zstd_compress_into(current, frame);
        });
        std::printf("%-36s zstd-9 %9.2f ms, on the final text %9.2f ms; estimated comp ratio %.2f\n", base,
                    zstd_s * 1e3, final_s * 1e3, (strategies_s + final_s) / zstd_s);
    }
    return 0;
}
