// Undoing the columnar rewrite and then the temporal one together, where sure.
#pragma once

#include <cstddef>
#include <optional>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"

namespace tovak::optimize {

struct JointUndo {
    // What undoing the columnar rewrite and then the temporal one gives,
    // errors included; none when the joint reading declined.
    std::optional<Result<Bytes>> undone;
    // On a decline: the text as it was given, or nothing once it was let go
    // (the caller then reads it again).
    std::optional<Bytes> text;
    // Where the result starts in its text: what stands before it is not part of it.
    std::size_t begin = 0;
};

// Undoes the columnar rewrite and then the temporal one for `text` in less
// work: the columnar rows that are leaf objects are written with the temporal
// leaf rules already applied, and the temporal reading copies them as they
// stand. The text is let go once the rows are written, so that no more than
// two texts are held at once, as when the two are undone in turn. Declines
// whenever the result could differ in anything, errors included.
[[nodiscard]] JointUndo undo_columnar_then_temporal(Bytes text);

}  // namespace tovak::optimize
