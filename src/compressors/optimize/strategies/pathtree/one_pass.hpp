// The path tree of a block read in one pass on pointers, each record written as soon as it is read.
#pragma once

#include <string_view>

#include "bytes.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"

namespace tovak::optimize::pathtree {

// Reads the root node the tokenizer stands at (whitespace before it allowed) and appends its records
// to `records`, each after a comma but the first, leaving the tokenizer just past the root. Nothing
// is checked beforehand, so the reading keeps within what the root's skip would accept: nesting of
// non-empty containers at most `max_depth` levels, the root being the first. False whenever it is
// unsure, for the exact reading to take over; `records` then holds anything appended.
bool read_tree_one_pass(Tokenizer& tok, std::string_view separator, std::string_view path_member, int max_depth,
                        Bytes& records);

}  // namespace tovak::optimize::pathtree
