// Pipeline driver: strictly-shorter rewrites in list order, undone in reverse.
#include "compressors/optimize/compressor.hpp"

#include <algorithm>

#include "compressors/optimize/joint_undo.hpp"
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/pathtree/mod.hpp"
#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "heap_release.hpp"
#include "try.hpp"

namespace tovak::optimize {

namespace {

std::vector<std::unique_ptr<SegmentStrategy>> default_strategies() {
    std::vector<std::unique_ptr<SegmentStrategy>> list;
    list.push_back(std::make_unique<PathTreeStrategy>());
    list.push_back(std::make_unique<TemporalStrategy>());
    list.push_back(std::make_unique<ColumnarStrategy>());
    return list;
}

}  // namespace

Compressor::Compressor() : strategies_(default_strategies()) {}

Compressor::Compressor(std::vector<std::unique_ptr<SegmentStrategy>> strategies)
    : strategies_(std::move(strategies)) {}

namespace {

// Screens read this much of the text in turn, so that it comes from memory once
// and from the cache for the others.
constexpr std::size_t kScreenRange = std::size_t{64} << 10;

// The screens of the strategies yet to run on one text, read together.
class Screens {
public:
    Screens(const std::vector<std::unique_ptr<SegmentStrategy>>& strategies, std::size_t first, BytesView text)
        : text_(text), screens_(strategies.size()), read_(strategies.size(), 0) {
        for (std::size_t i = first; i < strategies.size(); ++i) screens_[i] = strategies[i]->screen(text);
    }

    // Whether the whole text clears strategy i's screen. The later screens read
    // along, as far as that one, and go on from there when asked.
    bool passes(std::size_t i) {
        while (screens_[i] != nullptr && read_[i] < text_.size()) {
            const std::size_t from = read_[i];
            const std::size_t to = std::min(text_.size(), from + kScreenRange);
            for (std::size_t j = i; j < screens_.size(); ++j) {
                if (screens_[j] == nullptr || read_[j] != from) continue;
                if (screens_[j]->clear(from, to)) read_[j] = to;
                else screens_[j].reset();
            }
        }
        return screens_[i] != nullptr;
    }

private:
    BytesView text_;
    std::vector<std::unique_ptr<TextScreen>> screens_;  // none once unsure
    std::vector<std::size_t> read_;                     // each screen's text read so far
};

}  // namespace

Compressor::Rewrite Compressor::run_strategies(BytesView json) const {
    Rewrite result;
    std::optional<Screens> screens(std::in_place, strategies_, 0, json);
    for (std::size_t i = 0; i < strategies_.size(); ++i) {
        const SegmentStrategy& strategy = *strategies_[i];
        const std::string_view name = header_name(strategy.block_type());
        const BytesView current = result.kept ? BytesView(*result.kept) : json;
        // A strategy sure to decline or fail is passed over without its analysis.
        if (screens->passes(i)) continue;
        auto rewritten = strategy.try_compress(current);
        // Failing, declining and not-shorter rewrites are all passed over.
        if (!rewritten || !*rewritten || (*rewritten)->size() >= current.size()) continue;
        result.kept = std::move(**rewritten);
        result.meta.strategies.emplace_back(name);
        screens.emplace(strategies_, i + 1, BytesView(*result.kept));
    }
    return result;
}

CompressedOutput Compressor::compress(BytesView json) const {
    Rewrite rewrite = run_strategies(json);
    return CompressedOutput{std::move(rewrite.meta), rewrite.kept ? std::move(*rewrite.kept) : Bytes(json)};
}

Result<Bytes> Compressor::decompress(const CompressedOutput& output) const {
    TOVAK_TRY_ASSIGN(Undone undone, undo(output.meta, output.data, [&]() -> Result<Bytes> { return output.data; }));
    undone.text.erase(0, undone.begin);
    return std::move(undone.text);
}

// Whether the rewrites are exactly temporal then columnar, done by this
// library's own strategies, whose undoing the two can then share.
bool Compressor::undone_together(const CompressMeta& meta) const {
    const auto& names = meta.strategies;
    if (names.size() != 2 || names[0] != header_name(BlockType::Temporal) || names[1] != header_name(BlockType::Columnar))
        return false;
    // The first strategy of each type is the one undo() would take.
    const SegmentStrategy* temporal = nullptr;
    const SegmentStrategy* columnar = nullptr;
    for (const auto& strategy : strategies_) {
        if (strategy->block_type() == BlockType::Temporal && temporal == nullptr) temporal = strategy.get();
        if (strategy->block_type() == BlockType::Columnar && columnar == nullptr) columnar = strategy.get();
    }
    return dynamic_cast<const TemporalStrategy*>(temporal) != nullptr &&
           dynamic_cast<const ColumnarStrategy*>(columnar) != nullptr;
}

Result<Compressor::Undone> Compressor::undo(const CompressMeta& meta, Bytes current,
                                            const std::function<Result<Bytes>()>& read_again) const {
    if (undone_together(meta)) {
        JointUndo joint = undo_columnar_then_temporal(std::move(current));
        if (joint.undone) {
            TOVAK_TRY_ASSIGN(Bytes text, std::move(*joint.undone));
            return Undone{std::move(text), joint.begin};
        }
        if (joint.text) {
            current = std::move(*joint.text);
        } else {
            TOVAK_TRY_ASSIGN(current, read_again());
        }
    }
    // A strategy's decompress depends on nothing but the text, so once it has
    // left the text as it was it would leave it so again: its repeats are
    // skipped until some strategy changes the text. A header that lists one name
    // a thousand times then costs what listing it once does.
    std::vector<const SegmentStrategy*> settled;
    const auto& names = meta.strategies;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const std::optional<BlockType> type = block_type_from_header_name(*it);
        if (!type) return std::unexpected(OptimizeError::invalid_format("unknown strategy: " + *it));
        const SegmentStrategy* strategy = nullptr;
        for (const auto& candidate : strategies_) {
            if (candidate->block_type() == *type) {
                strategy = candidate.get();
                break;
            }
        }
        if (strategy == nullptr)
            return std::unexpected(OptimizeError::invalid_format("no strategy for " + std::string(display_name(*type))));
        if (std::ranges::find(settled, strategy) != settled.end()) continue;
        TOVAK_TRY_ASSIGN(Bytes restored, strategy->decompress(current));
        if (restored == current) {
            settled.push_back(strategy);
        } else {
            current = std::move(restored);
            settled.clear();
        }
    }
    return Undone{std::move(current), 0};
}

Result<Bytes> Compressor::compress_to_bytes(BytesView json) const {
    const Rewrite rewrite = run_strategies(json);
    return CompressedOutput::serialize_parts(rewrite.meta, rewrite.kept ? BytesView(*rewrite.kept) : json);
}

// The frame's size is known only once it is written: the container is built
// aside and copied, which costs the compressed size only, and only while the
// copy is made.
Result<void> Compressor::compress_to_bytes(BytesView json, OutputSink& out) const {
    TOVAK_TRY_ASSIGN(Bytes container, compress_to_bytes(json));
    put_releasing(out, std::move(container));
    return {};
}

Result<void> Compressor::decompress_from_bytes(BytesView data, OutputSink& out) const {
    TOVAK_TRY_ASSIGN(ContainerParts parts, CompressedOutput::read_parts(data));
    // Nothing to undo: the payload decodes straight into the result.
    if (parts.meta.strategies.empty()) return decode_payload(parts.payload, out);
    const auto read = [&]() -> Result<Bytes> {
        Bytes text;
        BytesSink text_sink(text);
        TOVAK_TRY(decode_payload(parts.payload, text_sink));
        return text;
    };
    TOVAK_TRY_ASSIGN(Bytes text, read());
    // undo frees the payload as soon as a rewrite is undone, before this last copy.
    TOVAK_TRY_ASSIGN(Undone restored, undo(parts.meta, std::move(text), read));
    put_releasing(out, std::move(restored.text), restored.begin);
    return {};
}

Result<Bytes> Compressor::decompress_from_bytes(BytesView data) const {
    Bytes out;
    BytesSink sink(out);
    TOVAK_TRY(decompress_from_bytes(data, sink));
    return out;
}

}  // namespace tovak::optimize
