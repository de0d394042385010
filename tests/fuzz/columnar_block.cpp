// Columnar block parsing on arbitrary bytes: reading one block by the letter
// never faults, and whenever the one-walk reading answers, the passes give the
// same bytes.
#include "compressors/optimize/strategies/columnar/rebuild.hpp"
#include "fuzz_support.hpp"

namespace columnar = tovak::optimize::columnar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tovak::BytesView block = fuzz::as_view(data, size);
    const auto exact = columnar::rebuild_block_exact(block);
    if (exact && exact->size() > fuzz::kMaxCheckedOutput) return 0;
    const std::optional<tovak::Bytes> one_walk = columnar::decode_in_one_walk(block);
    if (!one_walk) return 0;
    const auto passes = columnar::decode_by_passes(block);
    fuzz::check(passes.has_value(), "one walk read a text the passes reject", passes ? "" : passes.error().display());
    fuzz::check(*one_walk == *passes, "readings disagree", *one_walk + "\n---\n" + *passes);
    return 0;
}
