// TemporalStrategy's identity in the pipeline and its decoding road: current wrapper, else the older form, else unchanged.
#include "compressors/optimize/strategies/temporal/mod.hpp"

#include "compressors/optimize/strategies/temporal/legacy.hpp"
#include "try.hpp"

namespace tovak::optimize {

BlockType TemporalStrategy::block_type() const { return BlockType::Temporal; }

Result<Bytes> TemporalStrategy::decompress(BytesView data) const {
    TOVAK_TRY_ASSIGN(std::optional<Bytes> restored, temporal::decompress_segment(data));
    if (restored) return std::move(*restored);
    TOVAK_TRY_ASSIGN(restored, temporal::legacy::decompress(data));
    if (restored) return std::move(*restored);
    return Bytes(data);
}

}  // namespace tovak::optimize
