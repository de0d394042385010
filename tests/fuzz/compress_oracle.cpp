// The three compressors on arbitrary text against their frozen copies
// (tests/cpp/reference_compress/): each alone and in pipeline order, the same
// rewritten bytes, the same decline, the same error text.
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/pathtree/mod.hpp"
#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "fuzz_support.hpp"
#include "reference_compress/columnar.hpp"
#include "reference_compress/pathtree.hpp"
#include "reference_compress/temporal.hpp"

namespace {

namespace ref = tovak::optimize::reference;
using Outcome = tovak::optimize::Result<std::optional<tovak::Bytes>>;

std::string rendered(const Outcome& result) {
    if (!result) return "error: " + result.error().display();
    if (!*result) return "decline";
    return **result;
}

struct Stage {
    const char* name;
    const tovak::optimize::SegmentStrategy& strategy;
    Outcome (*reference)(tovak::BytesView);
};

const tovak::optimize::PathTreeStrategy kPathTree;
const tovak::optimize::TemporalStrategy kTemporal;
const tovak::optimize::ColumnarStrategy kColumnar;
const Stage kStages[] = {
    {"path_tree", kPathTree, ref::pathtree::try_compress},
    {"temporal", kTemporal, ref::temporal::try_compress},
    {"columnar", kColumnar, ref::columnar::try_compress},
};

void compare(const Stage& stage, tovak::BytesView text, std::string* kept) {
    const std::string ours = rendered(stage.strategy.try_compress(text));
    const std::string before = rendered(stage.reference(text));
    fuzz::check(ours == before, stage.name, "ours:   " + ours.substr(0, 1000) + "\nbefore: " + before.substr(0, 1000));
    if (kept != nullptr && ours.size() < text.size() && ours != "decline" && !ours.starts_with("error: ")) *kept = ours;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tovak::BytesView text = fuzz::as_view(data, size);
    // The text the stages before kept, in an exact-size buffer so that a read past its end shows.
    std::vector<char> current(text.begin(), text.end());
    bool rewritten = false;
    for (const Stage& stage : kStages) {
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
