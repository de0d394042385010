// Temporal wrapper data: member names of the wrapper and its header, the compressor's patches, the decoded header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/shared/date_utils.hpp"
#include "compressors/optimize/shared/name_table.hpp"

namespace tovak::optimize::temporal {

// The wrapper: {"_t":header, the document's members} or {"_t":header,"_a":document}.
inline constexpr std::string_view kHeaderMember = "_t";
inline constexpr std::string_view kArrayMember = "_a";
// The header's members.
inline constexpr std::string_view kFormatsMember = "_f";
inline constexpr std::string_view kModeMember = "_m";
inline constexpr std::string_view kPackingMember = "_p";
inline constexpr std::string_view kRowNamesMember = "_k";
inline constexpr std::string_view kModeKeyValue = "kv";
inline constexpr std::string_view kModeObjects = "obj";
// The packing's members: field names, their format ids, their dictionary rows.
inline constexpr std::string_view kPackedKeys = "k";
inline constexpr std::string_view kPackedFormats = "f";
inline constexpr std::string_view kPackedRows = "d";

// Epoch integers taken for timestamps: the instants strictly between
// 2000-01-01T00:00:00 and 2100-01-01T00:00:00, in seconds and in milliseconds.
inline constexpr std::int64_t kEpochSecondsMin = 946684801;
inline constexpr std::int64_t kEpochSecondsMax = 4102444799;
inline constexpr std::int64_t kEpochMillisMin = 946684800001;
inline constexpr std::int64_t kEpochMillisMax = 4102444799999;

// Only plain integers of these lengths can hold an epoch value in range.
inline constexpr bool may_be_epoch_length(std::size_t digits) {
    return digits == 9 || digits == 10 || digits == 12 || digits == 13;
}

inline std::optional<TimeFormat> epoch_format(std::int64_t value) {
    if (value >= kEpochSecondsMin && value <= kEpochSecondsMax) return TimeFormat::EpochSeconds;
    if (value >= kEpochMillisMin && value <= kEpochMillisMax) return TimeFormat::EpochMillis;
    return std::nullopt;
}

// One temporal value of a leaf object: where it stands in the input (its
// first byte, a string's opening quote, and its length, quotes included), its
// unit count, its name and the format it was found in. Kept small: a text can
// hold one every few bytes.
struct TemporalPatch {
    std::size_t start;
    std::int64_t value;
    NameTable::Id name;
    std::uint8_t length;  // at most 116: a date-time written in escapes, with its quotes
    TimeFormat format;

    std::size_t end() const { return start + length; }
};

// The dictionary packing of a header: position i of the three lists belongs
// together. Read from a header the lists may differ in length.
struct PackingMeta {
    std::vector<std::string> keys;
    std::vector<TimeFormat> formats;
    std::vector<std::vector<std::optional<std::int64_t>>> dictionaries;
};

// A decoded header: the names of a value row ("_k"), the formats of fields
// restored without a dictionary ("_f") and the packing ("_p").
struct ArrayDecompressMeta {
    std::optional<std::vector<std::string>> row_names;
    NameTable field_names;                   // every name of "_f"; ids index field_formats
    std::vector<TimeFormat> field_formats;
    std::optional<PackingMeta> packing;
};

}  // namespace tovak::optimize::temporal
