// Nesting depth of JSON values, counted the way the tokenizer limits skipping.
#pragma once

#include <cstddef>

#include "bytes.hpp"

namespace tovak::optimize::pathtree {

// True when the well-formed value `value` nests non-empty arrays and objects
// more than `limit` levels deep (the value itself is the first level, empty
// containers do not count). Stops reading at the first level past the limit.
bool nests_deeper_than(BytesView value, std::size_t limit);

}  // namespace tovak::optimize::pathtree
