// Strict reader of the container's JSON header: exactly one value with optional
// surrounding whitespace; faults are reported with a line and a column.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"

namespace tovak::optimize {

// What the container needs from a well-formed header document.
struct HeaderDocument {
    bool is_object = false;
    // Last "version" member, when it is a non-negative integer below 2^64.
    std::optional<std::uint64_t> version;
    // Last "strategies" member, when it is an array: its string elements, decoded.
    std::optional<std::vector<std::string>> strategies;
};

// Parse failures are DeserializationFailed: "<fault> at line L column C".
[[nodiscard]] Result<HeaderDocument> parse_header(BytesView text);

}  // namespace tovak::optimize
