// The path-tree decoder on arbitrary text, against the step-by-step walk with
// the same block reading: the same bytes or the same error text.
#include "compressors/optimize/shared/block_marker.hpp"
#include "compressors/optimize/strategies/pathtree/mod.hpp"
#include "compressors/optimize/strategies/pathtree/rebuild.hpp"
#include "fuzz_support.hpp"
#include "reference_walk.hpp"

namespace pathtree = tovak::optimize::pathtree;
using tovak::Bytes;
using tovak::BytesView;
using tovak::optimize::Result;

namespace {

Result<std::optional<Bytes>> reference_hook(BytesView object) {
    if (!tovak::optimize::block_marker::is_block(object, "path_tree")) return std::nullopt;
    return pathtree::rebuild_exact(object);
}

std::string outcome(const Result<Bytes>& r) { return r ? "ok: " + *r : "error: " + r.error().display(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const BytesView text = fuzz::as_view(data, size);
    const Result<Bytes> ours = tovak::optimize::PathTreeStrategy().decompress(text);
    const auto walked = tovak::optimize::reference::walk(text, reference_hook);
    const Result<Bytes> reference = !walked ? Result<Bytes>(std::unexpected(walked.error())) : *walked ? **walked : Bytes(text);
    fuzz::check(outcome(ours) == outcome(reference), "path-tree decoders disagree", outcome(ours) + "\n---\n" + outcome(reference));
    return 0;
}
