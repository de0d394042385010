// The decoder's two readings, exposed so tests can hold them against each other, and the rebuilding they share.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/leaf_values.hpp"
#include "compressors/optimize/strategies/columnar/parse.hpp"
#include "compressors/optimize/strategies/columnar/types.hpp"

namespace tovak::optimize::columnar {

// Blocks may nest inside the values of other blocks this many levels deep
// (passes of the walk, the last one finding nothing, count one more).
inline constexpr std::size_t kMaxBlockNesting = 64;

// One block rebuilt by the letter: its values copied verbatim, so blocks among
// them stay for the next pass.
[[nodiscard]] Result<Bytes> rebuild_block_exact(BytesView block);

// The text decoded pass after pass, each walk expanding the outermost blocks,
// until a walk changes nothing: the reading whose result and errors are the
// decoder's definition.
[[nodiscard]] Result<Bytes> decode_by_passes(BytesView text);

// The same text decoded in one walk, the blocks among a block's values rebuilt
// as they are met. Nothing whenever the result could differ from the passes'
// (a fault anywhere, a rebuilt object a later walk could take for a block,
// nesting near the limits): the caller then decodes by passes.
// With `leaves`, the walk's blocks whose rows are all leaves are written with
// their fields' values restored (see RowTemplate::Block::leaves), each noted
// in `restored`, in order; the rest of the text is as without.
[[nodiscard]] std::optional<Bytes> decode_in_one_walk(BytesView text, const LeafValues* leaves = nullptr,
                                                      std::vector<TextRange>* restored = nullptr);

// The rows of a block read by the letter, after every column has been checked
// to hold a value for each of them, written as an array (or, with `names`, an
// object) into a buffer of `capacity` bytes at first.
[[nodiscard]] Result<Bytes> write_rebuilt(std::optional<std::span<const std::string>> names,
                                          std::span<const ColKey> keys, const ColumnValues& values, std::size_t rows,
                                          std::size_t capacity);

}  // namespace tovak::optimize::columnar
