// The three compressors on arbitrary text against their frozen copies
// (tests/cpp/reference_compress/): each alone and in pipeline order, the same
// rewritten bytes, the same decline, the same error text; and the pipeline's
// screen (passes_over) never passes over a rewrite that the stage keeps, and
// the pipeline keeps what the stages kept in turn.
#include "compress_stages.hpp"
#include "compressors/optimize/compressor.hpp"
#include "fuzz_support.hpp"

namespace {

using compress_stages::rendered;
using compress_stages::Stage;

void compare(const Stage& stage, tovak::BytesView text, std::string* kept) {
    const std::string ours = rendered(stage.strategy.try_compress(text));
    const std::string before = rendered(stage.reference(text));
    fuzz::check(ours == before, stage.name, "ours:   " + ours.substr(0, 1000) + "\nbefore: " + before.substr(0, 1000));
    // The pipeline's screen may pass over only what it would not have kept.
    fuzz::check(!stage.strategy.passes_over(text) || !compress_stages::kept(before, text.size()), stage.name,
                "passed over a kept rewrite: " + before.substr(0, 1000));
    if (kept != nullptr && compress_stages::kept(ours, text.size())) *kept = ours;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tovak::BytesView text = fuzz::as_view(data, size);
    // The text the stages before kept, in an exact-size buffer so that a read past its end shows.
    std::vector<char> current(text.begin(), text.end());
    bool rewritten = false;
    std::vector<std::string> names;
    for (const Stage& stage : compress_stages::kStages) {
        if (rewritten) compare(stage, text, nullptr);  // alone on the input as well
        std::string kept;
        compare(stage, tovak::BytesView(current.data(), current.size()), &kept);
        if (!kept.empty()) {
            current.assign(kept.begin(), kept.end());
            rewritten = true;
            names.emplace_back(tovak::optimize::header_name(stage.strategy.block_type()));
        }
    }
    // The pipeline, its screens read together in ranges, keeps the same.
    const tovak::optimize::CompressedOutput output = tovak::optimize::Compressor().compress(text);
    fuzz::check(output.meta.strategies == names && std::string_view(output.data) == std::string_view(current.data(), current.size()),
                "pipeline", "kept " + std::to_string(output.meta.strategies.size()) + " rewrites");
    return 0;
}
