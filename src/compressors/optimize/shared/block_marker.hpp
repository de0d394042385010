// Block markers: the path-tree and columnar blocks are objects whose first
// member is "_y" holding the block's tag ("path_tree", "columnar").
#pragma once

#include <string_view>

#include "bytes.hpp"

namespace tovak::optimize::block_marker {

inline constexpr std::string_view kTypeMember = "_y";

// A cheap test on an object's first member name as written, the raw bytes
// between its quotes: false only when it cannot decode to "_y". Other than
// plainly, its first or second character can only be written as an escape.
inline bool may_be_type_member(BytesView raw_name) {
    if (raw_name.size() < 2) return false;
    return raw_name[0] == '\\' || (raw_name[0] == '_' && (raw_name[1] == '\\' || raw_name == kTypeMember));
}

// The decoders' recognition test on one object's text (whitespace before "{"
// allowed, names and strings compared decoded). Never fails: whatever cannot be
// read as far as the test goes is not a block.
bool is_block(BytesView object_text, std::string_view tag);

// Whether any "{" in the text opens an object that is_block accepts, wherever
// it stands (inside strings too, which can only give a false alarm). A text
// holding one must not be rewritten: the decoder would read it as a block.
bool holds_block(BytesView text, std::string_view tag);

}  // namespace tovak::optimize::block_marker
