// The temporal decoder on arbitrary text, its one-pass reading against its exact
// reading: the same bytes or the same error text. An input "#" followed by a
// digit d, a header line and a record builds a wrapper whose "_a" repeats the
// record 16 << d times, so that headers and records mutate separately and the
// output outgrows every first reservation.
#include <string>
#include <vector>

#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "fuzz_support.hpp"

namespace temporal = tovak::optimize::temporal;

namespace {

std::string composed(tovak::BytesView text) {
    const std::optional<fuzz::Composed> parts = fuzz::composed(text);
    if (!parts) return std::string(text);
    std::string out = "{\"_t\":" + std::string(parts->header) + ",\"_a\":[";
    for (std::size_t i = 0; i < parts->copies; ++i) {
        if (i) out += ',';
        out += parts->record;
    }
    return out + "]}";
}

std::string outcome(const tovak::optimize::Result<std::optional<tovak::Bytes>>& r) {
    if (!r) return "error: " + r.error().display();
    return *r ? "ok: " + **r : "not a wrapper";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = composed(fuzz::as_view(data, size));
    const std::vector<char> exact_size(text.begin(), text.end());  // no terminator to hide an overread
    const tovak::BytesView view(exact_size.data(), exact_size.size());
    const auto one_pass = temporal::decompress_segment(view, temporal::Reading::OnePass);
    const auto exact = temporal::decompress_segment(view, temporal::Reading::Exact);
    fuzz::check(outcome(one_pass) == outcome(exact), "temporal readings disagree",
                outcome(one_pass).substr(0, 1000) + "\n---\n" + outcome(exact).substr(0, 1000));
    // The whole decoding road: current form, else the older one, else unchanged.
    const auto restored = tovak::optimize::TemporalStrategy().decompress(view);
    if (one_pass && *one_pass) fuzz::check(restored && *restored == **one_pass, "decompress differs from its segment");
    return 0;
}
