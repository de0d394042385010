// The copy-on-change walk against the step-by-step walk: the same bytes, or the
// same error text, for every text; each of its readings (fast, exact, the fast
// one falling back on the exact one) with a hook taking every road it may
// offer (filtering claims by the raw first name, objects handed over whole).
#include "compressors/optimize/shared/traverse.hpp"
#include "fuzz_support.hpp"
#include "reference_walk.hpp"
#include "walk_test_hook.hpp"

namespace {

namespace traverse = tovak::optimize::traverse;

std::string outcome(const traverse::WalkResult& r, tovak::BytesView text) {
    if (!r) return "error: " + r.error().display();
    return *r ? "changed: " + **r : "same: " + std::string(text);
}

template <class Hook>
void check_readings(tovak::BytesView text, const std::string& reference, const char* hook_name) {
    const Hook hook;
    const std::string walked = outcome(traverse::walk(text, hook), text);
    fuzz::check(walked == reference, hook_name, walked + "\n---\n" + reference);
    const std::string exact = outcome(traverse::walk_exact(text, hook), text);
    fuzz::check(exact == reference, "exact walk disagrees", exact + "\n---\n" + reference);
    if (const auto fast = traverse::walk_fast(text, hook)) {
        const std::string sure = outcome(*fast, text);
        fuzz::check(sure == reference, "fast walk disagrees", sure + "\n---\n" + reference);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tovak::BytesView text = fuzz::as_view(data, size);
    const std::string reference =
        outcome(tovak::optimize::reference::walk(text, tovak::optimize::reference::offer(TestHook{})), text);
    check_readings<TestHook>(text, reference, "walks disagree");
    check_readings<TestHookOf<true, false>>(text, reference, "walks disagree, claims filtered");
    check_readings<TestHookOf<false, true>>(text, reference, "walks disagree, objects handed over");
    check_readings<TestHookOf<true, true>>(text, reference, "walks disagree, claims filtered, objects handed over");
    return 0;
}
