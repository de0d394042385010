// The temporal compressor's screen: whether a text may hold a value that the
// scan would take for a date or an epoch number.
#pragma once

#include <memory>

#include "bytes.hpp"
#include "compressors/optimize/shared/strategy.hpp"

namespace tovak::optimize::temporal {

// Clear while no member value of the text can be a candidate, read from its
// bytes with no grammar: a string of date shape as written (10 or 19 bytes
// between quotes, four digits then '-'), an escape that decodes to a byte a
// date holds (\u0020 to \u005F), or an integer of 9, 10, 12 or 13 digits in the
// epoch range after a colon and before what may end a member value.
std::unique_ptr<TextScreen> candidate_screen(BytesView text);

// The same over the whole text: false when it surely holds no candidate.
bool may_hold_candidate(BytesView text);

}  // namespace tovak::optimize::temporal
