// The decoder's two readings of one block, exposed so tests can hold them against each other.
#pragma once

#include <cstddef>
#include <optional>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"

namespace tovak::optimize::pathtree {

// The block's array of records read in one pass, or nullopt whenever the block
// strays from the writer's member order or anything in it is faulty: the
// caller then reads it exactly.
std::optional<Bytes> rebuild_one_pass(BytesView block);

// The same reading of a block that begins `from_brace` and may run on past
// it, its array appended to `out`: the block's length when it answers, the
// block then well-formed and nested at most `max_depth` levels, itself the
// first. Nothing when unsure; `out` then holds anything appended.
std::optional<std::size_t> rebuild_one_pass_into(BytesView from_brace, int max_depth, Bytes& out);

// The block's array of records, or the error, by the exact reading: every
// member first, then the tree.
Result<Bytes> rebuild_exact(BytesView block);

}  // namespace tovak::optimize::pathtree
