// The candidate-array scan on pointers against the exact scan, on generated
// documents whose names take every shape: whenever the quick scan is sure, both
// find the same arrays, end at the same byte and decline deep texts alike.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compressors/optimize/shared/candidate_scan.hpp"
#include "exact_buffer.hpp"
#include "name_shapes.hpp"

namespace scan = tovak::optimize::candidate_scan;
using tovak::BytesView;
using tovak::optimize::Tokenizer;

namespace {

// Arrays whose first element is an object that holds a member named "", "a",
// "é" or "_t" (however it is spelled): a test that reads names, as the
// strategies' do.
bool qualifies(BytesView text, std::size_t open) {
    Tokenizer tok(text, open);
    const auto first = tok.known_array();
    if (!first || !*first || **first != '{') return false;
    for (auto name = tok.known_object(); name && *name; name = tok.next_key()) {
        if (**name == "" || **name == "a" || **name == "\xC3\xA9" || **name == "_t") return true;
        if (!tok.next_skip()) return false;
    }
    return false;
}

using Qualifier = bool (*)(BytesView, std::size_t);

std::string describe(const std::vector<scan::Range>& ranges, std::size_t end) {
    std::string out = "end " + std::to_string(end) + ":";
    for (const scan::Range& r : ranges)
        out += " " + std::to_string(r.start) + "-" + std::to_string(r.end) + "@" + std::to_string(r.level);
    return out;
}

// Nested objects and arrays, names of every shape (escaped ones only now and
// then: the quick scan leaves those to the exact one), long arrays now and then.
class DocumentGenerator {
public:
    explicit DocumentGenerator(unsigned seed) : rng_(seed) {}

    std::string document() {
        escapes_ = pick(3) == 0;
        return value(0) + (pick(8) == 0 ? " x" : "");
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::string name() {
        std::string_view name = name_shapes::pick(rng_);
        while (!escapes_ && name.find('\\') != std::string_view::npos) name = name_shapes::pick(rng_);
        return "\"" + std::string(name) + "\"";
    }

    std::string value(int depth) {
        switch (depth > 6 ? 0 : pick(4)) {
        case 0: return pick(2) ? "1" : "\"s\"";
        case 1: {
            const int n = depth < 2 && pick(40) == 0 ? 200 + pick(800) : pick(4);
            std::string out = "[";
            for (int i = 0; i < n; ++i) out += std::string(i ? "," : "") + value(depth + 1);
            return out + "]";
        }
        default: {
            std::string out = "{";
            for (int i = 0, n = pick(4); i < n; ++i) out += std::string(i ? "," : "") + name() + ":" + value(depth + 1);
            return out + "}";
        }
        }
    }

    std::mt19937 rng_;
    bool escapes_ = false;
};

}  // namespace

TEST(CandidateScanTest, QuickScanAgreesWithExactScan) {
    DocumentGenerator generator(20260401);
    int sure = 0, found = 0;
    for (int i = 0; i < 6000; ++i) {
        const std::string doc = generator.document();
        const ExactBuffer buffer(doc);
        const BytesView text = buffer.view();
        const std::size_t max_level = i % 4 == 0 ? 3 : 200;
        const bool skip_root = i % 3 == 0;
        scan::QuickScanner<Qualifier> quick(text, max_level, qualifies, skip_root);
        const auto outcome = quick.run(0);
        if (outcome == scan::QuickScanner<Qualifier>::Outcome::Unsure) continue;
        ++sure;
        scan::Scanner<Qualifier> exact(text, 0, max_level, qualifies, skip_root);
        const auto readable = exact.scan(text[0], 1);
        ASSERT_TRUE(readable.has_value()) << doc;
        ASSERT_EQ(outcome == scan::QuickScanner<Qualifier>::Outcome::TooDeep, !*readable) << doc;
        if (*readable) {
            ASSERT_EQ(describe(quick.ranges(), quick.end()), describe(exact.ranges(), exact.end())) << doc;
            found += !exact.ranges().empty();
        }
    }
    // Sure often, with candidates often, or the comparison says little.
    EXPECT_GT(sure, 2000);
    EXPECT_GT(found, 300);
}
