// The path-tree block's marker: an object whose first member is "_y" holding "path_tree".
#pragma once

#include "bytes.hpp"

namespace tovak::optimize::pathtree {

// The decoder's recognition test on one object's text (whitespace before "{"
// allowed, names and strings compared decoded). Never fails: whatever cannot be
// read as far as the test goes is not a block.
bool is_block(BytesView object_text);

// Whether any "{" in the text opens an object that is_block accepts, wherever
// it stands (inside strings too, which can only give a false alarm). A text
// holding one must not be rewritten: the decoder would read it as a block.
bool holds_block(BytesView text);

}  // namespace tovak::optimize::pathtree
