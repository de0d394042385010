// Benchmark: the tokenizer's whole-value skip against RapidJSON's Reader with a null handler, same inputs, same run.
//
// Usage: tokenizer_skip [--runs N] [--only ours|rapidjson|rj-numstr] FILE.json...
// --only times one method alone (for a profiler); the other columns are then meaningless.
// Each file is read into an exact-size std::string (no padding). Every method parses it
// `reps` times per timed run (enough to cover ~16 MB), runs are interleaved across methods,
// and the best run counts. MB/s uses 1 MB = 10^6 bytes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/reader.h>

#include "compressors/optimize/shared/tokenizer.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kGoal = 1.5;            // our skip / RapidJSON default parse
constexpr std::size_t kBytesPerRun = 16'000'000;

std::size_t g_sink = 0;  // keeps every parse observable

bool read_file(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::size_t>(in.tellg());
    in.seekg(0);
    out.assign(size, '\0');  // exact size: capacity padding is never read by either parser
    in.read(out.data(), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

// Our skip: one whole value, grammar checked. Returns false on a parse error.
bool ours(const std::string& text) {
    tovak::optimize::Tokenizer tok(text);
    if (!tok.next_skip()) return false;
    g_sink += tok.position();
    return true;
}

template <unsigned Flags>
bool rapid(const std::string& text) {
    rapidjson::Reader reader;
    rapidjson::BaseReaderHandler<> handler;
    rapidjson::StringStream stream(text.c_str());
    const rapidjson::ParseResult ok = reader.Parse<Flags>(stream, handler);
    g_sink += ok.Offset();
    return !ok.IsError();
}

struct Method {
    const char* name;
    bool (*parse)(const std::string&);
};

const Method kMethods[] = {
    {"ours", ours},
    {"rapidjson", rapid<rapidjson::kParseDefaultFlags>},
    {"rj-numstr", rapid<rapidjson::kParseNumbersAsStringsFlag>},
};
constexpr std::size_t kMethodCount = std::size(kMethods);

// Why a file cannot be benchmarked, or empty when every method accepts it whole.
std::string check(const std::string& text) {
    tovak::optimize::Tokenizer tok(text);
    if (auto r = tok.next_skip(); !r) return "ours: " + r.error().message();
    if (tovak::optimize::skip_json_space(text, tok.position()) != text.size()) return "ours: text after the value";
    for (std::size_t m = 1; m < kMethodCount; ++m)
        if (!kMethods[m].parse(text)) return std::string(kMethods[m].name) + ": parse error";
    return {};
}

double seconds_per_parse(const Method& method, const std::string& text, std::size_t reps) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < reps; ++i)
        if (!method.parse(text)) std::abort();  // checked beforehand; a failure here is a bug
    return std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(reps);
}

double mbps(std::size_t bytes, double seconds) { return static_cast<double>(bytes) / 1e6 / seconds; }

std::string_view base_name(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    std::string_view only;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (arg == "-h" || arg == "--help") {
            std::printf("usage: %s [--runs N] [--only METHOD] FILE.json...\n", argv[0]);
            return 0;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: %s [--runs N] FILE.json...  (make inputs with bench/make_data.py)\n", argv[0]);
        return 2;
    }

    std::printf("whole-document skip, best of %d runs, MB/s (1 MB = 10^6 bytes); goal ours/rapidjson >= %.1f\n", runs,
                kGoal);
    std::printf("%-30s %9s %9s %10s %10s %10s %9s  %s\n", "file", "MB", "ours", "rapidjson", "rj-numstr", "ours/rj",
                "ours/nstr", "goal");

    double log_ratio_sum = 0;
    int counted = 0, failed = 0;
    std::size_t total_bytes = 0;
    double total_seconds[kMethodCount] = {};
    for (const char* path : files) {
        std::string text;
        if (!read_file(path, text)) {
            std::printf("%-30s cannot read\n", std::string(base_name(path)).c_str());
            ++failed;
            continue;
        }
        if (const std::string why = check(text); !why.empty()) {
            std::printf("%-30s skipped: %s\n", std::string(base_name(path)).c_str(), why.c_str());
            ++failed;
            continue;
        }
        const std::size_t reps = std::max<std::size_t>(1, kBytesPerRun / std::max<std::size_t>(1, text.size()));
        double best[kMethodCount];
        std::fill(std::begin(best), std::end(best), INFINITY);
        for (int run = 0; run < runs; ++run)
            for (std::size_t m = 0; m < kMethodCount; ++m)
                if (only.empty() || only == kMethods[m].name)
                    best[m] = std::min(best[m], seconds_per_parse(kMethods[m], text, reps));

        const double ratio = best[1] / best[0];
        const double ratio_numstr = best[2] / best[0];
        std::printf("%-30s %9.2f %9.0f %10.0f %10.0f %9.2fx %8.2fx  %s\n", std::string(base_name(path)).c_str(),
                    static_cast<double>(text.size()) / 1e6, mbps(text.size(), best[0]), mbps(text.size(), best[1]),
                    mbps(text.size(), best[2]), ratio, ratio_numstr, ratio >= kGoal ? "met" : "MISSED");
        log_ratio_sum += std::log(ratio);
        ++counted;
        total_bytes += text.size();
        for (std::size_t m = 0; m < kMethodCount; ++m) total_seconds[m] += best[m];
    }
    if (counted > 0) {
        const double geo = std::exp(log_ratio_sum / counted);
        std::printf("%-30s %9.2f %9.0f %10.0f %10.0f %9.2fx %8.2fx  %s\n", "all (bytes / total time)",
                    static_cast<double>(total_bytes) / 1e6, mbps(total_bytes, total_seconds[0]),
                    mbps(total_bytes, total_seconds[1]), mbps(total_bytes, total_seconds[2]),
                    total_seconds[1] / total_seconds[0], total_seconds[2] / total_seconds[0],
                    total_seconds[1] / total_seconds[0] >= kGoal ? "met" : "MISSED");
        std::printf("geometric mean of per-file ours/rapidjson: %.2fx (goal %.1fx)\n", geo, kGoal);
    }
    if (g_sink == 42) std::printf("\n");  // reads the sink, so that no parse can be optimised away
    return failed == 0 ? 0 : 1;
}
