// The one-pass copy-on-change walk against the step-by-step walk: the same
// bytes, or the same error text, for every text.
#include "compressors/optimize/shared/traverse.hpp"
#include "fuzz_support.hpp"
#include "reference_walk.hpp"
#include "walk_test_hook.hpp"

namespace {

std::string outcome(const tovak::optimize::traverse::WalkResult& r, tovak::BytesView text) {
    if (!r) return "error: " + r.error().display();
    return *r ? "changed: " + **r : "same: " + std::string(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tovak::BytesView text = fuzz::as_view(data, size);
    const TestHook hook;
    const std::string ours = outcome(tovak::optimize::traverse::walk(text, hook), text);
    const std::string reference = outcome(tovak::optimize::reference::walk(text, tovak::optimize::reference::offer(hook)), text);
    fuzz::check(ours == reference, "walks disagree", ours + "\n---\n" + reference);
    return 0;
}
