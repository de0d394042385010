// The temporal strategy alone on arbitrary text: compression never fails, and
// every wrapper it writes, shorter or not, reads back as the same JSON.
#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "fuzz_support.hpp"
#include "json_canon.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tovak::BytesView text = fuzz::as_view(data, size);
    const tovak::optimize::TemporalStrategy strategy;
    const auto wrapped = strategy.try_compress(text);
    fuzz::check(wrapped.has_value(), "temporal compression failed", wrapped ? "" : wrapped.error().display());
    if (!*wrapped) return 0;
    const auto restored = strategy.decompress(**wrapped);
    fuzz::check(restored.has_value(), "wrapper not read back", restored ? "" : restored.error().display() + "\n" + **wrapped);
    const auto before = fuzz::JsonCanon::of(text);
    fuzz::check(before.has_value(), "rewritten text is no single JSON value");
    fuzz::check(before == fuzz::JsonCanon::of(*restored), "round trip changed the JSON", **wrapped + "\n---\n" + *restored);
    return 0;
}
