// Columnar data: the block's member names and tag, column keys, and what the reading of one block yields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/shared/block_marker.hpp"
#include "compressors/optimize/shared/keyed_hash.hpp"

namespace tovak::optimize::columnar {

inline constexpr std::string_view kBlockTag = "columnar";
inline constexpr std::string_view kTypeMember = block_marker::kTypeMember;  // "_y"
inline constexpr std::string_view kNamesMember = "_n";
inline constexpr std::string_view kKeysMember = "_k";
inline constexpr std::string_view kDictMember = "_d";
inline constexpr std::string_view kAbsentMember = "_a";
inline constexpr std::string_view kColsMember = "_c";

// The key of one column: a member name of the row object itself (Plain) or a
// path of member names from the row object down (Nested).
struct ColKey {
    enum class Kind : std::uint8_t { Plain, Nested };

    Kind kind = Kind::Plain;
    std::vector<std::string> segments;  // Plain: exactly one, the name

    bool nested() const { return kind == Kind::Nested; }
    // The plain key, or the path's segments joined with "." (nothing escaped):
    // the name that labels the column's dictionary.
    std::string name() const {
        std::string joined;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            if (i != 0) joined.push_back('.');
            joined.append(segments[i]);
        }
        return joined;
    }
    // The member a rebuilt row carries: the plain key or the path's last segment.
    std::string_view member_name() const { return segments.empty() ? std::string_view() : segments.back(); }
    // A plain key, or a path of one segment: a member of the row object itself.
    bool top_level() const { return !nested() || segments.size() == 1; }
};

// What read_block_members collects from one block (names only in the object form).
struct BlockMembers {
    std::vector<std::string> names;
    std::vector<ColKey> keys;
    // Dictionary name to its entries, each the exact JSON text of one element.
    std::unordered_map<std::string, std::vector<BytesView>, keyed_hash::BytesHash, std::equal_to<>> dicts;
    std::vector<std::vector<std::uint64_t>> absent;
    // Each column's exact text as (start, end) offsets in the block text.
    std::vector<std::pair<std::size_t, std::size_t>> col_ranges;
};

// Every column's values, one list per column in column order. A value is the
// exact JSON text of an element, a dictionary entry's text, or empty: absent.
struct ColumnValues {
    std::vector<BytesView> values;     // all columns, one after the other
    std::vector<std::size_t> starts;   // column i is values[starts[i] .. starts[i + 1])

    std::size_t columns() const { return starts.empty() ? 0 : starts.size() - 1; }
    std::size_t count(std::size_t column) const { return starts[column + 1] - starts[column]; }
    BytesView at(std::size_t column, std::size_t row) const { return values[starts[column] + row]; }
};

}  // namespace tovak::optimize::columnar
