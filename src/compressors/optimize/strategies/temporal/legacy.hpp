// Older temporal form: per-field "_t" entries with a base and deltas, only read.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/date_utils.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/name_table.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"

namespace tovak::optimize::temporal::legacy {

// One field's format and its dictionary: base + d[0] + ... + d[i] at position i.
struct LegacyFieldMeta {
    TimeFormat format;
    std::vector<std::int64_t> dictionary;
};

// Field name (decoded) to its meta; a later entry of a name replaces an earlier one.
struct MetaMap {
    NameTable names;
    std::vector<LegacyFieldMeta> fields;  // by name id
};

// The usable entries of the "_t" object at the tokenizer's "{" (an entry that
// cannot be used is left out); none when that object cannot be read. Leaves
// the tokenizer after it.
std::optional<MetaMap> parse_temporal_metas(Tokenizer& tok);

// Writes the restored form of the JSON value of `text`: in leaf objects, an
// integer under a field with an entry that is a position in its dictionary
// becomes that entry in the field's format; members named "_t" are dropped
// everywhere. Tokenizer errors count their index from the start of `text`.
[[nodiscard]] Result<void> rewrite_decompressed(BytesView text, const MetaMap& metas, JsonWriter& writer);

// The text restored from the older form; no value when it is not in that form.
[[nodiscard]] Result<std::optional<Bytes>> decompress(BytesView text);

}  // namespace tovak::optimize::temporal::legacy
