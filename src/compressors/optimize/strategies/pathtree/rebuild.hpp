// The decoder's two readings of one block, exposed so tests can hold them against each other.
#pragma once

#include <optional>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"

namespace tovak::optimize::pathtree {

// The block's array of records read in one pass, or nullopt whenever the block
// strays from the writer's member order or anything in it is faulty: the
// caller then reads it exactly.
std::optional<Bytes> rebuild_one_pass(BytesView block);

// The block's array of records, or the error, by the exact reading: every
// member first, then the tree.
Result<Bytes> rebuild_exact(BytesView block);

}  // namespace tovak::optimize::pathtree
