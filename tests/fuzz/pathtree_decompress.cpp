// The path-tree decoder on arbitrary text, against the step-by-step walk with
// the same block reading: the same bytes or the same error text.
#include "compressors/optimize/strategies/pathtree/mod.hpp"
#include "fuzz_support.hpp"
#include "pathtree_reference.hpp"

using tovak::Bytes;
using tovak::optimize::Result;

namespace {

std::string outcome(const Result<Bytes>& r) { return r ? "ok: " + *r : "error: " + r.error().display(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tovak::BytesView text = fuzz::as_view(data, size);
    const Result<Bytes> ours = tovak::optimize::PathTreeStrategy().decompress(text);
    const Result<Bytes> reference = pathtree_reference::decompress(text);
    fuzz::check(outcome(ours) == outcome(reference), "path-tree decoders disagree", outcome(ours) + "\n---\n" + outcome(reference));
    return 0;
}
