// The path-tree compressor's screen: whether a text may hold a string that
// is_path_value takes for a path.
#pragma once

#include <memory>

#include "bytes.hpp"
#include "compressors/optimize/shared/strategy.hpp"

namespace tovak::optimize::pathtree {

// Clear while no quote in the text opens what may decode to a path, read from
// its bytes with no grammar: a slash or a backslash right after the quote (an
// escape among them, unless it is \u followed by anything but 00 and 0 to 7,
// which decodes to no ASCII byte), or a second byte ':' then a slash or a
// backslash, or a second byte escaped as \u003a. A quote after an odd run of
// backslashes opens nothing (a text where it would does not read).
std::unique_ptr<TextScreen> path_screen(BytesView text);

}  // namespace tovak::optimize::pathtree
