// Columnar then temporal undone together against the two undone in turn: whenever the joint reading gives a
// text, the two give the same text (and never an error). An input "#" followed by a digit d, a temporal header
// line and a record builds a wrapper whose "_a" is a columnar block of 16 << d rows of that record, so that
// headers and rows mutate separately and the rows outgrow every first reservation.
#include <string>

#include "compressors/optimize/joint_undo.hpp"
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "fuzz_support.hpp"

namespace opt = tovak::optimize;

namespace {

// {"_t":header,"_a":block} whose block's one column "at" holds the record's text in every row.
std::string composed(tovak::BytesView text) {
    const std::size_t line = text.find('\n', 2);
    if (text.size() < 3 || text[0] != '#' || text[1] < '0' || text[1] > '9' || line == tovak::BytesView::npos)
        return std::string(text);
    const tovak::BytesView header = text.substr(2, line - 2);
    const tovak::BytesView record = text.substr(line + 1);
    std::string out = "{\"_t\":" + std::string(header) + ",\"_a\":{\"_y\":\"columnar\",\"_k\":[\"at\",\"n\"],\"_c\":[[";
    const std::size_t rows = std::size_t{16} << (text[1] - '0');
    for (std::size_t i = 0; i < rows; ++i) {
        if (i) out += ',';
        out += record;
    }
    out += "],[";
    for (std::size_t i = 0; i < rows; ++i) out += (i ? "," : "") + std::to_string(i);
    return out + "]]}}";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = composed(fuzz::as_view(data, size));
    const std::vector<char> exact_size(text.begin(), text.end());  // no terminator to hide an overread
    const tovak::BytesView view(exact_size.data(), exact_size.size());
    const std::optional<tovak::Bytes> joint = opt::undo_columnar_then_temporal(view);
    if (!joint) return 0;
    const auto columnar = opt::ColumnarStrategy().decompress(view);
    fuzz::check(columnar.has_value(), "joint undo gave a text where the columnar one fails",
                columnar ? "" : columnar.error().display());
    const auto temporal = opt::TemporalStrategy().decompress(*columnar);
    fuzz::check(temporal.has_value(), "joint undo gave a text where the temporal one fails",
                temporal ? "" : temporal.error().display());
    fuzz::check(*temporal == *joint, "joint undo differs", joint->substr(0, 1000) + "\n---\n" + temporal->substr(0, 1000));
    return 0;
}
