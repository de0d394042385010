// The columnar decoder on arbitrary text against the pass-after-pass reading
// over the step-by-step walk: the same bytes or the same error text.
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/columnar/rebuild.hpp"
#include "fuzz_support.hpp"
#include "reference_walk.hpp"

namespace columnar = tovak::optimize::columnar;
using tovak::Bytes;
using tovak::BytesView;
using tovak::optimize::OptimizeError;
using tovak::optimize::Result;

namespace {

Result<std::optional<Bytes>> reference_hook(BytesView object) {
    if (!tovak::optimize::is_columnar_format(object)) return std::nullopt;
    return columnar::rebuild_block_exact(object);
}

// Walks until a walk changes nothing, as the decoder's definition reads.
Result<Bytes> reference_passes(BytesView text) {
    Bytes current(text);
    for (std::size_t pass = 1;; ++pass) {
        auto walked = tovak::optimize::reference::walk(BytesView(current), reference_hook);
        if (!walked) return std::unexpected(walked.error());
        if (!*walked) return current;
        if (pass > columnar::kMaxBlockNesting)
            return std::unexpected(OptimizeError::decompression_failed("blocks nest more than 64 levels deep"));
        current = std::move(**walked);
    }
}

std::string outcome(const Result<Bytes>& r) { return r ? "ok: " + *r : "error: " + r.error().display(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const BytesView text = fuzz::as_view(data, size);
    const Result<Bytes> ours = tovak::optimize::ColumnarStrategy().decompress(text);
    if (ours && ours->size() > fuzz::kMaxCheckedOutput) return 0;
    const Result<Bytes> reference = reference_passes(text);
    fuzz::check(outcome(ours) == outcome(reference), "columnar decoders disagree",
                outcome(ours) + "\n---\n" + outcome(reference));
    return 0;
}
