// Undoing the columnar rewrite and then the temporal one together, where sure.
#pragma once

#include <optional>

#include "bytes.hpp"

namespace tovak::optimize {

// What undoing the columnar rewrite and then the temporal one gives for
// `text`, in less work: the columnar rows that are leaf objects are written
// with the temporal leaf rules already applied, and the temporal reading
// copies them as they stand. No value whenever that could differ in anything,
// errors included: the caller then undoes the two one after the other.
[[nodiscard]] std::optional<Bytes> undo_columnar_then_temporal(BytesView text);

}  // namespace tovak::optimize
