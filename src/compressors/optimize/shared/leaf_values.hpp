// LeafValues: how the scalar members of a leaf object are restored on pointers, for any decoder that writes
// leaf objects (the temporal restore, and a decoder before it that writes the rows it restores).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "compressors/optimize/shared/date_utils.hpp"

namespace tovak::optimize {

// A container of a text, from its opener to past its closer.
struct TextRange {
    std::size_t begin;
    std::size_t end;
};

class LeafValues {
public:
    static constexpr std::size_t kNoField = static_cast<std::size_t>(-1);

    virtual ~LeafValues() = default;
    // The field a decoded member name names, or kNoField: the values of such a
    // member are copied as they stand.
    virtual std::size_t field(std::string_view name) const = 0;
    // Bit min(length, 63) set for the length of every name field() knows: a
    // name of another length is no field, without a look-up.
    virtual std::uint64_t name_lengths() const = 0;
    // The value of field `id` in a leaf, at its first byte (a scalar's): its
    // end, with `text` empty when it is written as it stands, else its restored
    // JSON text (in `buf` or in storage of this object, valid until the next
    // call). nullptr when the value does not read as JSON or the field cannot
    // take it: the exact reading settles which.
    virtual const char* restore_value(std::size_t id, const char* p, const char* end,
                                      char (&buf)[date_utils::kMaxUnitsText], std::string_view& text) const = 0;
};

}  // namespace tovak::optimize
