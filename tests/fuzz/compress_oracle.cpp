// The three compressors on arbitrary text against their frozen copies
// (tests/cpp/reference_compress/): each alone and in pipeline order, the same
// rewritten bytes, the same decline, the same error text.
#include "compress_stages.hpp"
#include "fuzz_support.hpp"

namespace {

using compress_stages::rendered;
using compress_stages::Stage;

void compare(const Stage& stage, tovak::BytesView text, std::string* kept) {
    const std::string ours = rendered(stage.strategy.try_compress(text));
    const std::string before = rendered(stage.reference(text));
    fuzz::check(ours == before, stage.name, "ours:   " + ours.substr(0, 1000) + "\nbefore: " + before.substr(0, 1000));
    if (kept != nullptr && compress_stages::kept(ours, text.size())) *kept = ours;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tovak::BytesView text = fuzz::as_view(data, size);
    // The text the stages before kept, in an exact-size buffer so that a read past its end shows.
    std::vector<char> current(text.begin(), text.end());
    bool rewritten = false;
    for (const Stage& stage : compress_stages::kStages) {
        if (rewritten) compare(stage, text, nullptr);  // alone on the input as well
        std::string kept;
        compare(stage, tovak::BytesView(current.data(), current.size()), &kept);
        if (!kept.empty()) {
            current.assign(kept.begin(), kept.end());
            rewritten = true;
        }
    }
    return 0;
}
