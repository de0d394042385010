// The columnar decoder on arbitrary text against the pass-after-pass reading
// over the step-by-step walk: the same bytes or the same error text.
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "columnar_reference.hpp"
#include "fuzz_support.hpp"

using tovak::Bytes;
using tovak::BytesView;
using tovak::optimize::Result;

namespace {

std::string outcome(const Result<Bytes>& r) { return r ? "ok: " + *r : "error: " + r.error().display(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const BytesView text = fuzz::as_view(data, size);
    const Result<Bytes> ours = tovak::optimize::ColumnarStrategy().decompress(text);
    if (ours && ours->size() > fuzz::kMaxCheckedOutput) return 0;
    const Result<Bytes> reference = columnar_reference::passes(text);
    fuzz::check(outcome(ours) == outcome(reference), "columnar decoders disagree",
                outcome(ours) + "\n---\n" + outcome(reference));
    return 0;
}
