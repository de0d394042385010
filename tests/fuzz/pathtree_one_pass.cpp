// One path-tree block read in one pass against the exact reading: whenever the
// one pass answers, the exact reading gives the same bytes. Handed a block
// that may run on, with less nesting left to it, the one pass answers only for
// a block that is well formed within that nesting, and then as for the block alone.
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/strategies/pathtree/rebuild.hpp"
#include "fuzz_support.hpp"

namespace pathtree = tovak::optimize::pathtree;
namespace fast = tovak::optimize::fast;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tovak::BytesView block = fuzz::as_view(data, size);
    if (const std::optional<tovak::Bytes> one_pass = pathtree::rebuild_one_pass(block)) {
        const auto exact = pathtree::rebuild_exact(block);
        fuzz::check(exact.has_value(), "one pass read a block the exact reading rejects", exact ? "" : exact.error().display());
        fuzz::check(*one_pass == *exact, "readings disagree", *one_pass + "\n---\n" + *exact);
    }
    const int max_depth = fast::kMaxDepth - static_cast<int>(size % 8) * 25;
    tovak::Bytes out = "prefix";
    const std::optional<std::size_t> length = pathtree::rebuild_one_pass_into(block, max_depth, out);
    if (!length) return 0;
    const char* const end = fast::skip_value(block.data(), block.data() + block.size(), max_depth);
    fuzz::check(end == block.data() + *length, "handed-over block misread: its end or its nesting");
    const std::optional<tovak::Bytes> alone = pathtree::rebuild_one_pass(block.substr(0, *length));
    fuzz::check(alone && "prefix" + *alone == out, "handed-over block reads otherwise than alone", out);
    return 0;
}
