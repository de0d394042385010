// Columnar then temporal undone together: the temporal header read first, its leaf rules applied as the columnar
// rows are written, the temporal reading then copying those rows; anything unsure left to the two undone in turn.
#include "compressors/optimize/joint_undo.hpp"

#include <cstring>
#include <vector>

#include "compressors/optimize/strategies/columnar/rebuild.hpp"
#include "compressors/optimize/strategies/temporal/mod.hpp"

namespace tovak::optimize {

namespace {

// The one restored container of `rows` when it is all of the wrapper's
// document, {"_t":header,"_a":container} with nothing else: the temporal
// reading would then copy it alone.
std::optional<TextRange> whole_document(BytesView rows, std::size_t header_end, const std::vector<TextRange>& restored) {
    constexpr BytesView kArrayMember = R"(,"_a":)";
    if (restored.size() != 1) return std::nullopt;
    const TextRange document = restored.front();
    if (document.begin != header_end + kArrayMember.size() || document.end + 1 != rows.size() || rows.back() != '}' ||
        rows.substr(header_end, kArrayMember.size()) != kArrayMember)
        return std::nullopt;
    return document;
}

}  // namespace

JointUndo undo_columnar_then_temporal(Bytes text) {
    const std::optional<temporal::KeyValueLeaves> leaves = temporal::key_value_leaves(text);
    if (!leaves) return {std::nullopt, std::move(text)};
    std::vector<TextRange> restored;
    std::optional<Bytes> rows = columnar::decode_in_one_walk(text, leaves->values.get(), &restored);
    if (!rows) return {std::nullopt, std::move(text)};
    // The temporal reading must find the header whose rules restored the rows.
    if (!restored.empty() &&
        (rows->size() < leaves->header_end || std::memcmp(rows->data(), text.data(), leaves->header_end) != 0))
        return {std::nullopt, std::move(text)};
    Bytes().swap(text);
    // Nothing restored early: the rows are the columnar undo's, read as usual.
    if (restored.empty()) return {TemporalStrategy().decompress(*rows), std::nullopt};
    if (const std::optional<TextRange> document = whole_document(*rows, leaves->header_end, restored)) {
        // The wrapper's document is rows restored already: it is the result, where it stands.
        rows->resize(document->end);
        return {std::move(*rows), std::nullopt, document->begin};
    }
    Result<std::optional<Bytes>> undone = temporal::decompress_segment(*rows, temporal::Reading::OnePass, restored);
    if (!undone || !*undone) return {};
    return {std::move(**undone), std::nullopt};
}

}  // namespace tovak::optimize
