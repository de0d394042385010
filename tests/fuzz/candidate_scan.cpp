// The compressors' candidate-array scan on pointers against the exact scan:
// whenever the quick one is sure, it finds the same arrays, ends at the same
// byte and declines deep texts alike.
#include "compressors/optimize/shared/candidate_scan.hpp"
#include "fuzz_support.hpp"

namespace scan = tovak::optimize::candidate_scan;
using tovak::optimize::Tokenizer;

namespace {

// Arrays whose first element is an object: a test as cheap and as varied as
// the strategies' own.
bool first_element_is_object(tovak::BytesView text, std::size_t open) {
    Tokenizer tok(text, open);
    const auto first = tok.known_array();
    return first && *first && **first == '{';
}

using Test = bool (*)(tovak::BytesView, std::size_t);

std::string describe(const std::vector<scan::Range>& ranges, std::size_t end) {
    std::string out = "end " + std::to_string(end) + ":";
    for (const scan::Range& r : ranges)
        out += " " + std::to_string(r.start) + "-" + std::to_string(r.end) + "@" + std::to_string(r.level);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tovak::BytesView text = fuzz::as_view(data, size);
    const std::size_t first = tovak::optimize::skip_json_space(text, 0);
    if (first >= text.size()) return 0;
    const std::size_t max_level = data[0] % 8 == 0 ? 200 : 1 + data[0] % 12;
    const bool skip_root = size > 1 && data[1] % 2;
    scan::QuickScanner<Test> quick(text, max_level, first_element_is_object, skip_root);
    const auto outcome = quick.run(first);
    if (outcome == scan::QuickScanner<Test>::Outcome::Unsure) return 0;
    scan::Scanner<Test> exact(text, first, max_level, first_element_is_object, skip_root);
    const auto readable = exact.scan(text[first], 1);
    fuzz::check(readable.has_value(), "quick scan read a text the exact scan rejects", readable ? "" : readable.error().display());
    const bool too_deep = outcome == scan::QuickScanner<Test>::Outcome::TooDeep;
    fuzz::check(too_deep == !*readable, "scans disagree on depth");
    if (!too_deep)
        fuzz::check(describe(quick.ranges(), quick.end()) == describe(exact.ranges(), exact.end()), "scans disagree",
                    describe(quick.ranges(), quick.end()) + " / " + describe(exact.ranges(), exact.end()));
    return 0;
}
