// The whole Optimize pipeline on arbitrary text: compression never fails, and
// decompression gives back the same bytes when nothing was rewritten, else the
// same JSON up to the reordering the rewrites are allowed.
#include "compressors/optimize/compressor.hpp"
#include "fuzz_support.hpp"
#include "json_canon.hpp"

using tovak::optimize::CompressedOutput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tovak::BytesView text = fuzz::as_view(data, size);
    const tovak::optimize::Compressor pipeline;
    const CompressedOutput output = pipeline.compress(text);
    const auto container = CompressedOutput::serialize(output);
    fuzz::check(container.has_value(), "container not written");
    const auto restored = pipeline.decompress_from_bytes(*container);
    fuzz::check(restored.has_value(), "container not read back", restored ? "" : restored.error().display());
    if (output.meta.strategies.empty()) {
        fuzz::check(*restored == text, "text without rewrites changed");
        return 0;
    }
    std::string applied;
    for (const std::string& name : output.meta.strategies) applied += name + " ";
    fuzz::check(output.data.size() < text.size(), "a rewrite that is not shorter was kept", applied);
    const auto before = fuzz::JsonCanon::of(text);
    const auto after = fuzz::JsonCanon::of(*restored);
    fuzz::check(before.has_value(), "rewritten text is no single JSON value", applied);
    fuzz::check(before == after, "round trip changed the JSON", applied + "\n" + *restored);
    return 0;
}
