// Pipeline driver: strictly-shorter rewrites in list order, undone in reverse.
#include "compressors/optimize/compressor.hpp"

#include "try.hpp"

namespace tovak::optimize {

namespace {

std::vector<std::unique_ptr<SegmentStrategy>> default_strategies() {
    std::vector<std::unique_ptr<SegmentStrategy>> list;
    return list;
}

}  // namespace

Compressor::Compressor() : strategies_(default_strategies()) {}

Compressor::Compressor(std::vector<std::unique_ptr<SegmentStrategy>> strategies)
    : strategies_(std::move(strategies)) {}

CompressedOutput Compressor::compress(BytesView json) const {
    CompressedOutput output;
    std::optional<Bytes> kept;  // the latest kept rewrite; the input until then
    for (const auto& strategy : strategies_) {
        const std::string_view name = header_name(strategy->block_type());
        const BytesView current = kept ? BytesView(*kept) : json;
        auto rewritten = strategy->try_compress(current);
        // Failing, declining and not-shorter rewrites are all passed over.
        if (!rewritten || !*rewritten || (*rewritten)->size() >= current.size()) continue;
        kept = std::move(**rewritten);
        output.meta.strategies.emplace_back(name);
    }
    output.data = kept ? std::move(*kept) : Bytes(json);
    return output;
}

Result<Bytes> Compressor::decompress(const CompressedOutput& output) const {
    Bytes current = output.data;
    const auto& names = output.meta.strategies;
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
        TOVAK_TRY_ASSIGN(current, strategy->decompress(current));
    }
    return current;
}

Result<Bytes> Compressor::compress_to_bytes(BytesView json) const {
    return CompressedOutput::serialize(compress(json));
}

Result<Bytes> Compressor::decompress_from_bytes(BytesView data) const {
    TOVAK_TRY_ASSIGN(const CompressedOutput output, CompressedOutput::deserialize(data));
    return decompress(output);
}

}  // namespace tovak::optimize
