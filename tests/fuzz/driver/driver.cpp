// Mutation driver for the fuzz targets: runs a target's LLVMFuzzerTestOneInput
// on its seeds, then on mutations of them for a while, guided by the basic-block
// coverage that -fsanitize-coverage=trace-pc reports. Built without coverage;
// the sanitizers end the process on a finding, and the input is saved first.
//
//   target [--seconds N] [--runs N] [--max-len N] [--timeout N] [--seed N]
//          [--artifacts DIR] [--save-corpus DIR] CORPUS_DIR_OR_FILE...
//
// --runs 0 replays the seeds only. Exit status 0 when nothing was found.
// With --seed and --runs a run is repeatable: the same inputs in the same order
// however busy the machine (coverage is keyed by code offset, memory is laid out
// without randomisation, and the time limit of an input is CPU time).
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Input = std::vector<std::uint8_t>;

// --- Coverage ------------------------------------------------------------------

constexpr std::size_t kMapSize = 1 << 16;
std::array<std::uint8_t, kMapSize> g_hits;      // this run's hit counts per block (hashed)
std::array<std::uint8_t, kMapSize> g_seen{};    // hit-count buckets seen in any run

// Hit counts in buckets, so a loop that runs more often counts as news.
std::uint8_t bucket(std::uint8_t count) {
    if (count == 0) return 0;
    if (count <= 3) return static_cast<std::uint8_t>(1u << (count - 1));
    if (count <= 7) return 8;
    if (count <= 15) return 16;
    if (count <= 31) return 32;
    if (count <= 127) return 64;
    return 128;
}

// True when this run reached a block, or a hit-count bucket, never seen before.
bool merge_coverage() {
    bool news = false;
    for (std::size_t i = 0; i < kMapSize; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, &g_hits[i], 8);
        if (word == 0) continue;
        for (std::size_t j = i; j < i + 8; ++j) {
            const std::uint8_t b = bucket(g_hits[j]);
            if (b & ~g_seen[j]) {
                g_seen[j] |= b;
                news = true;
            }
        }
    }
    return news;
}

std::size_t blocks_seen() {
    return static_cast<std::size_t>(std::count_if(g_seen.begin(), g_seen.end(), [](std::uint8_t b) { return b != 0; }));
}

// --- Findings ------------------------------------------------------------------

const Input* g_current = nullptr;
std::string g_artifacts = ".";
std::string g_target_name = "target";

// Writes the input under run to the artifacts directory; safe enough to call
// from a dying process (no allocation on the way).
void save_current(const char* kind) {
    if (g_current == nullptr) return;
    char path[4096];
    std::snprintf(path, sizeof path, "%s/%s-%s-%d", g_artifacts.c_str(), kind, g_target_name.c_str(),
                  static_cast<int>(getpid()));
    if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(g_current->data(), 1, g_current->size(), f);
        std::fclose(f);
        std::fprintf(stderr, "\n==fuzz== %s: input of %zu bytes saved as %s\n", kind, g_current->size(), path);
    }
}

void on_death() { save_current("crash"); }

void on_timeout(int) {
    std::fprintf(stderr, "\n==fuzz== an input ran past its CPU time limit\n");
    save_current("timeout");
    _exit(70);
}

void on_abort(int) {
    save_current("crash");
    signal(SIGABRT, SIG_DFL);
    abort();
}

// --- Mutation ------------------------------------------------------------------

// Tokens of the formats under test, inserted whole now and then.
constexpr std::string_view kTokens[] = {
    "{", "}", "[", "]", ",", ":", "\"", "\\", "\\u", "\\ud800", "\\udc00", "\\u0000", "\\\"", "true", "false",
    "null", "0", "-", "1e999", "-0.5E+3", "18446744073709551616", "-9223372036854775809", " ", "\n",
    "\"_y\"", "\"path_tree\"", "\"columnar\"", "\"temporal\"", "\"_s\"", "\"_p\"", "\"_r\"", "\"_e\"", "\"_t\"",
    "\"_f\"", "\"_k\"", "\"_d\"", "\"_a\"", "\"_c\"", "\"_n\"", "\"kv\"", "\"obj\"", "\"/\"", "\"2024-02-29\"",
    "\"2024-01-01 12:00:00\"", "\"1970-01-01T00:00:00\"", "XKQB", "\x28\xB5\x2F\xFD", "\x1F\x8B\x08",
    "\xFF", "\xC3", "\xED\xA0\x80", "\xF4\x90\x80\x80",
};

class Mutator {
public:
    explicit Mutator(std::uint64_t seed) : rng_(seed) {}

    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

    // One to eight stacked edits; `other` is another corpus input to splice from.
    void mutate(Input& in, const Input& other, std::size_t max_len) {
        for (std::size_t n = 1 + below(8); n > 0; --n) edit(in, other);
        if (in.size() > max_len) in.resize(max_len);
    }

private:
    void edit(Input& in, const Input& other) {
        const std::size_t at = below(in.size() + 1);
        switch (below(11)) {
        case 0:
            if (!in.empty()) in[below(in.size())] ^= static_cast<std::uint8_t>(1u << below(8));
            break;
        case 1:
            if (!in.empty()) in[below(in.size())] = static_cast<std::uint8_t>(below(256));
            break;
        case 2:
            if (!in.empty()) in[below(in.size())] += static_cast<std::uint8_t>(below(9)) - 4;
            break;
        case 3: {  // delete a run
            if (in.empty()) break;
            const std::size_t start = below(in.size());
            const std::size_t len = 1 + below(std::min<std::size_t>(in.size() - start, run_length()));
            in.erase(in.begin() + static_cast<std::ptrdiff_t>(start), in.begin() + static_cast<std::ptrdiff_t>(start + len));
            break;
        }
        case 4: {  // insert random bytes
            const std::size_t len = 1 + below(8);
            for (std::size_t i = 0; i < len; ++i) in.insert(in.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(below(256)));
            break;
        }
        case 5: case 6: {  // insert a token
            const std::string_view token = kTokens[below(std::size(kTokens))];
            in.insert(in.begin() + static_cast<std::ptrdiff_t>(at), token.begin(), token.end());
            break;
        }
        case 7: {  // duplicate a run, sometimes many times: sizes that outgrow buffers
            if (in.empty()) break;
            const std::size_t start = below(in.size());
            const std::size_t len = 1 + below(std::min<std::size_t>(in.size() - start, run_length()));
            const Input run(in.begin() + static_cast<std::ptrdiff_t>(start), in.begin() + static_cast<std::ptrdiff_t>(start + len));
            const std::size_t copies = below(8) == 0 ? 1 + below(256) : 1;
            for (std::size_t i = 0; i < copies; ++i) in.insert(in.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
            break;
        }
        case 8: {  // splice a run of another input
            if (other.empty()) break;
            const std::size_t start = below(other.size());
            const std::size_t len = 1 + below(std::min<std::size_t>(other.size() - start, run_length()));
            in.insert(in.begin() + static_cast<std::ptrdiff_t>(at), other.begin() + static_cast<std::ptrdiff_t>(start),
                      other.begin() + static_cast<std::ptrdiff_t>(start + len));
            break;
        }
        case 9:  // cut the tail
            if (!in.empty()) in.resize(below(in.size()));
            break;
        default: {  // overwrite a run with a copy of another place
            if (in.size() < 2) break;
            const std::size_t from = below(in.size()), to = below(in.size());
            const std::size_t len = 1 + below(std::min({in.size() - from, in.size() - to, run_length()}));
            std::memmove(&in[to], &in[from], len);
        }
        }
    }

    std::size_t run_length() { return below(4) == 0 ? 4096 : 32; }

    std::mt19937_64 rng_;
};

// --- Running -------------------------------------------------------------------

struct Options {
    double seconds = 60;
    long long runs = -1;  // mutated executions; negative: until the time is up
    std::size_t max_len = 1 << 20;
    unsigned timeout = 30;  // CPU seconds per input: a busy machine does not stretch them
    std::uint64_t seed = 0;
    std::string save_corpus;
    std::vector<std::string> inputs;
};

Options parse_options(int argc, char** argv) {
    Options options;
    options.seed = std::random_device{}();
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "missing value after %s\n", argv[i]);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--seconds") options.seconds = std::atof(value());
        else if (arg == "--runs") options.runs = std::atoll(value());
        else if (arg == "--max-len") options.max_len = std::strtoull(value(), nullptr, 10);
        else if (arg == "--timeout") options.timeout = static_cast<unsigned>(std::atoi(value()));
        else if (arg == "--seed") options.seed = std::strtoull(value(), nullptr, 10);
        else if (arg == "--artifacts") g_artifacts = value();
        else if (arg == "--save-corpus") options.save_corpus = value();
        else if (arg.starts_with("--")) {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            std::exit(2);
        } else options.inputs.emplace_back(arg);
    }
    return options;
}

std::vector<Input> load_inputs(const std::vector<std::string>& places) {
    std::vector<Input> inputs;
    auto load = [&](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (const std::string& place : places) {
        if (std::filesystem::is_directory(place)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(place))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& file : files) load(file);
        } else if (std::filesystem::is_regular_file(place)) {
            load(place);
        }
    }
    return inputs;
}

// The process's CPU time in seconds, user and system.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Arms (or with 0 disarms) the limit on the CPU time the process spends from now on.
void limit_cpu_time(unsigned seconds) {
    itimerval limit{};
    limit.it_value.tv_sec = static_cast<time_t>(seconds);
    setitimer(ITIMER_PROF, &limit, nullptr);
}

double g_slowest = 0;  // CPU seconds of the slowest input so far

// Runs the target on an exact-size copy of `input`, so that a read past its end
// shows; true when the run reached new coverage.
bool execute(const Input& input, unsigned timeout) {
    g_current = &input;
    g_hits.fill(0);
    const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[std::max<std::size_t>(input.size(), 1)]);
    if (!input.empty()) std::memcpy(exact.get(), input.data(), input.size());
    const double start = cpu_seconds();
    limit_cpu_time(timeout);
    LLVMFuzzerTestOneInput(exact.get(), input.size());
    limit_cpu_time(0);
    g_slowest = std::max(g_slowest, cpu_seconds() - start);
    g_current = nullptr;
    return merge_coverage();
}

// Starts the driver again with address randomisation off, unless it is off
// already: where two buffers lie relative to each other steers branches (the
// standard library's overlap checks), so coverage, and the inputs it selects,
// would otherwise change from run to run.
void without_address_randomisation(char** argv) {
    const int current = personality(0xffffffff);
    if (current != -1 && (current & ADDR_NO_RANDOMIZE)) return;
    if (current != -1 && personality(static_cast<unsigned long>(current) | ADDR_NO_RANDOMIZE) != -1)
        execv("/proc/self/exe", argv);
    std::fprintf(stderr, "==fuzz== address randomisation stays on: a run may not repeat exactly\n");
}

}  // namespace

// The start of the executable, which holds all instrumented code (GNU ld defines it).
extern "C" const char __executable_start[];

// Keyed by the block's offset in the executable: with the address itself, the
// random load address would change which blocks share a slot from run to run.
extern "C" __attribute__((no_sanitize("address", "undefined"))) void __sanitizer_cov_trace_pc() {
    const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)) -
                    reinterpret_cast<std::uintptr_t>(__executable_start);
    ++g_hits[(pc ^ (pc >> 16)) & (kMapSize - 1)];
}

int main(int argc, char** argv) {
    without_address_randomisation(argv);
    const Options options = parse_options(argc, argv);
    g_target_name = std::filesystem::path(argv[0]).filename().string();
    __sanitizer_set_death_callback(on_death);
    signal(SIGPROF, on_timeout);
    signal(SIGABRT, on_abort);

    std::vector<Input> corpus = load_inputs(options.inputs);
    if (corpus.empty()) corpus.emplace_back();
    for (const Input& input : corpus) execute(input, options.timeout);
    std::fprintf(stderr, "==fuzz== %s: %zu seeds replayed, %zu blocks seen, seed %llu\n", g_target_name.c_str(),
                 corpus.size(), blocks_seen(), static_cast<unsigned long long>(options.seed));
    if (options.runs == 0) return 0;

    Mutator mutator(options.seed);
    const auto start = std::chrono::steady_clock::now();
    auto last_report = start;
    long long runs = 0;
    Input input;
    for (;; ++runs) {
        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - start).count();
        if ((options.runs >= 0 && runs >= options.runs) || (options.runs < 0 && elapsed >= options.seconds)) break;
        if (now - last_report > std::chrono::seconds(30)) {
            last_report = now;
            std::fprintf(stderr, "==fuzz== %s: %lld runs, %.0f/s, corpus %zu, blocks %zu\n", g_target_name.c_str(), runs,
                         runs / elapsed, corpus.size(), blocks_seen());
        }
        // Small inputs are picked most often: they run fast and mutate well.
        std::size_t pick = mutator.below(corpus.size());
        if (corpus[pick].size() > 65536 && mutator.below(8) != 0) pick = mutator.below(corpus.size());
        input = corpus[pick];
        mutator.mutate(input, corpus[mutator.below(corpus.size())], std::max(options.max_len, corpus[pick].size()));
        if (execute(input, options.timeout)) {
            corpus.push_back(input);
            if (!options.save_corpus.empty()) {
                char name[64];
                std::snprintf(name, sizeof name, "/%016llx-%zu", static_cast<unsigned long long>(options.seed), corpus.size());
                std::ofstream(options.save_corpus + name, std::ios::binary)
                    .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
            }
        }
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr,
                 "==fuzz== %s: done, %lld runs in %.0f s (%.0f/s), corpus %zu, blocks %zu, slowest input %.2f s CPU, "
                 "no finding\n",
                 g_target_name.c_str(), runs, elapsed, runs / std::max(elapsed, 1e-9), corpus.size(), blocks_seen(),
                 g_slowest);
    return 0;
}
