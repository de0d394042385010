// Columnar then temporal undone together against the two undone in turn: whenever the joint reading decides,
// the two give the same text or the same error; when it declines, it hands the text back unchanged or not at all. An input "#" followed by a digit d, a temporal header
// line and a record builds a wrapper whose "_a" is a columnar block of 16 << d rows of that record, so that
// headers and rows mutate separately and the rows outgrow every first reservation.
#include <string>

#include "compressors/optimize/joint_undo.hpp"
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "fuzz_support.hpp"

namespace opt = tovak::optimize;

namespace {

// {"_t":header,"_a":block} whose block's column "at" holds the record's text in every row, beside row numbers.
std::string composed(tovak::BytesView text) {
    const std::optional<fuzz::Composed> parts = fuzz::composed(text);
    if (!parts) return std::string(text);
    std::string out = "{\"_t\":" + std::string(parts->header) + ",\"_a\":{\"_y\":\"columnar\",\"_k\":[\"at\",\"n\"],\"_c\":[[";
    for (std::size_t i = 0; i < parts->copies; ++i) {
        if (i) out += ',';
        out += parts->record;
    }
    out += "],[";
    for (std::size_t i = 0; i < parts->copies; ++i) out += (i ? "," : "") + std::to_string(i);
    return out + "]]}}";
}


std::string outcome(const opt::Result<tovak::Bytes>& r) { return r ? "ok: " + *r : "error: " + r.error().display(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = composed(fuzz::as_view(data, size));
    const std::vector<char> exact_size(text.begin(), text.end());  // no terminator to hide an overread
    const tovak::BytesView view(exact_size.data(), exact_size.size());
    opt::JointUndo joint = opt::undo_columnar_then_temporal(tovak::Bytes(view));
    if (!joint.undone) {
        fuzz::check(!joint.text || *joint.text == view, "joint undo declined with another text");
        return 0;
    }
    fuzz::check(!joint.text, "joint undo handed a text back beside its result");
    if (*joint.undone) joint.undone->value().erase(0, joint.begin);
    const auto columnar = opt::ColumnarStrategy().decompress(view);
    fuzz::check(columnar.has_value(), "joint undo gave a result where the columnar one fails",
                columnar ? "" : columnar.error().display());
    if (columnar->size() > fuzz::kMaxCheckedOutput) return 0;
    const auto temporal = opt::TemporalStrategy().decompress(*columnar);
    fuzz::check(outcome(temporal) == outcome(*joint.undone), "joint undo differs",
                outcome(*joint.undone).substr(0, 1000) + "\n---\n" + outcome(temporal).substr(0, 1000));
    return 0;
}
