// One path-tree block read in one pass against the exact reading: whenever the
// one pass answers, the exact reading gives the same bytes.
#include "compressors/optimize/strategies/pathtree/rebuild.hpp"
#include "fuzz_support.hpp"

namespace pathtree = tovak::optimize::pathtree;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tovak::BytesView block = fuzz::as_view(data, size);
    const std::optional<tovak::Bytes> one_pass = pathtree::rebuild_one_pass(block);
    if (!one_pass) return 0;
    const auto exact = pathtree::rebuild_exact(block);
    fuzz::check(exact.has_value(), "one pass read a block the exact reading rejects", exact ? "" : exact.error().display());
    fuzz::check(*one_pass == *exact, "readings disagree", *one_pass + "\n---\n" + *exact);
    return 0;
}
