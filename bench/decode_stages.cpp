// Benchmark: each Optimize decoding stage alone (columnar, temporal, path tree) on the text it receives.
//
// Usage:
//   decode_stages dump DIR FILE.json...   writes, for each kept rewrite of each file, the text its decoder
//                                          receives: DIR/<file>.<strategy> (compressing takes a while)
//   decode_stages time [--runs N] STAGE... best of N runs of each stage's decoder, MB/s of its output
//   decode_stages run STAGE...             each stage's decoder once, for a profiler
//   decode_stages digest STAGE...          each stage's output size and hash, to compare two builds
//   decode_stages joint [--runs N] X.columnar...  for a text kept with the temporal and columnar rewrites: the
//                                          two undone together (best of N) beside the two undone in turn
// A stage file's extension names its strategy: .columnar, .temporal or .path_tree.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compressors/optimize/joint_undo.hpp"
#include "compressors/optimize/shared/format.hpp"
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/pathtree/mod.hpp"
#include "compressors/optimize/strategies/temporal/mod.hpp"

namespace {

using namespace tovak::optimize;
using Clock = std::chrono::steady_clock;

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::size_t>(in.tellg());
    in.seekg(0);
    out.assign(size, '\0');  // exact size: nothing past the end is readable in bounds
    in.read(out.data(), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

std::vector<std::unique_ptr<SegmentStrategy>> pipeline() {
    std::vector<std::unique_ptr<SegmentStrategy>> list;
    list.push_back(std::make_unique<PathTreeStrategy>());
    list.push_back(std::make_unique<TemporalStrategy>());
    list.push_back(std::make_unique<ColumnarStrategy>());
    return list;
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int dump(const std::string& dir, const std::vector<std::string>& files) {
    std::filesystem::create_directories(dir);
    const auto strategies = pipeline();
    for (const std::string& file : files) {
        std::string current;
        if (!read_file(file, current)) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        for (const auto& strategy : strategies) {
            auto rewritten = strategy->try_compress(current);
            if (!rewritten || !*rewritten || (*rewritten)->size() >= current.size()) continue;
            current = std::move(**rewritten);
            const std::string out = dir + "/" + base_name(file) + "." + std::string(header_name(strategy->block_type()));
            std::ofstream(out, std::ios::binary).write(current.data(), static_cast<std::streamsize>(current.size()));
            std::printf("%s %zu\n", out.c_str(), current.size());
        }
    }
    return 0;
}

const SegmentStrategy* strategy_for(const std::string& path, const std::vector<std::unique_ptr<SegmentStrategy>>& all) {
    const std::string extension = path.substr(path.rfind('.') + 1);
    for (const auto& strategy : all)
        if (header_name(strategy->block_type()) == extension) return strategy.get();
    return nullptr;
}

enum class Report { None, Time, Digest };

int decode(const std::vector<std::string>& files, int runs, Report report) {
    const auto strategies = pipeline();
    for (const std::string& file : files) {
        const SegmentStrategy* strategy = strategy_for(file, strategies);
        std::string text;
        if (strategy == nullptr || !read_file(file, text)) {
            std::fprintf(stderr, "cannot read %s as a stage\n", file.c_str());
            return 1;
        }
        double best = 1e30;
        std::size_t out_size = 0;
        std::size_t digest = 0;
        for (int run = 0; run < runs; ++run) {
            const auto start = Clock::now();
            const auto decoded = strategy->decompress(text);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (!decoded) {
                std::fprintf(stderr, "%s: %s\n", file.c_str(), decoded.error().display().c_str());
                return 1;
            }
            out_size = decoded->size();
            if (report == Report::Digest) digest = std::hash<std::string>{}(*decoded);
            best = std::min(best, seconds);
        }
        if (report == Report::Digest) std::printf("%-60s %10zu %016zx\n", base_name(file).c_str(), out_size, digest);
        if (report == Report::Time)
            std::printf("%-60s %10zu -> %10zu  %8.3f ms  %8.1f MB/s\n", base_name(file).c_str(), text.size(), out_size,
                        best * 1e3, static_cast<double>(out_size) / best / 1e6);
    }
    return 0;
}

// The joint undo of columnar then temporal against the two undone in turn, on the columnar stage's input.
int joint(const std::vector<std::string>& files, int runs) {
    for (const std::string& file : files) {
        std::string text;
        if (!read_file(file, text)) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        double together = 1e30;
        double in_turn = 1e30;
        bool same = true;
        for (int run = 0; run < runs; ++run) {
            auto start = Clock::now();
            JointUndo undone = undo_columnar_then_temporal(text);
            together = std::min(together, std::chrono::duration<double>(Clock::now() - start).count());
            start = Clock::now();
            const auto columnar = ColumnarStrategy().decompress(text);
            const auto temporal = columnar ? TemporalStrategy().decompress(*columnar) : columnar;
            in_turn = std::min(in_turn, std::chrono::duration<double>(Clock::now() - start).count());
            same = undone.undone && *undone.undone && temporal &&
                   tovak::BytesView(**undone.undone).substr(undone.begin) == *temporal;
        }
        std::printf("%-60s together %8.3f ms  in turn %8.3f ms  %s\n", base_name(file).c_str(), together * 1e3,
                    in_turn * 1e3, same ? "same" : "declined or differs");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fprintf(stderr, "usage: decode_stages dump DIR FILE... | time [--runs N] STAGE... | run STAGE... | digest STAGE... | "
                             "joint [--runs N] STAGE.columnar...\n");
        return 2;
    }
    const std::string mode = args[0];
    args.erase(args.begin());
    if (mode == "dump" && !args.empty()) {
        const std::string dir = args[0];
        return dump(dir, std::vector<std::string>(args.begin() + 1, args.end()));
    }
    int runs = 5;
    if (args.size() >= 2 && args[0] == "--runs") {
        runs = std::max(1, std::atoi(args[1].c_str()));
        args.erase(args.begin(), args.begin() + 2);
    }
    if (mode == "time") return decode(args, runs, Report::Time);
    if (mode == "run") return decode(args, 1, Report::None);
    if (mode == "digest") return decode(args, 1, Report::Digest);
    if (mode == "joint") return joint(args, runs);
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
