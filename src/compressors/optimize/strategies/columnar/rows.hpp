// Rebuilding rows: the key structure of a block's keys, and each row written in key order with nested objects
// built from path keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/strategies/columnar/types.hpp"

namespace tovak::optimize::columnar {

// Nested objects a row may open below itself by chains of path keys.
inline constexpr std::size_t kMaxKeyChain = 200;

// The paths of a block's keys as a tree of segments. A path key's column sits
// at the node of its path; a node lists the columns one segment below it, in
// key order (the direct children of every column at that node).
class KeyStructure {
public:
    explicit KeyStructure(std::span<const ColKey> keys);

    // Columns that start a member of a row object: plain keys and paths of one segment.
    std::span<const std::uint32_t> top_level() const { return top_level_; }
    // Whether some other path key lies strictly below this column's path.
    bool has_descendants(std::size_t column) const {
        return column_node_[column] != kNoNode && nodes_[column_node_[column]].has_column_below;
    }
    std::size_t node_of(std::size_t column) const { return column_node_[column]; }
    std::span<const std::uint32_t> children(std::size_t node) const { return nodes_[node].child_columns; }
    std::size_t node_count() const { return nodes_.size(); }

private:
    static constexpr std::size_t kNoNode = static_cast<std::size_t>(-1);

    struct Node {
        std::size_t parent = kNoNode;
        std::string_view segment;
        std::vector<std::uint32_t> child_columns;
        bool has_column_below = false;
    };

    std::vector<Node> nodes_;  // nodes_[0]: the empty path
    std::vector<std::size_t> column_node_;
    std::vector<std::uint32_t> top_level_;
};

// Writes the row objects of one block into `out`, values by column and row.
class RowWriter {
public:
    // `refuse_type_member_first`: fail on a rebuilt object whose first member
    // is named "_y", which a later walk could take for a block.
    RowWriter(std::span<const ColKey> keys, const KeyStructure& structure, const ColumnValues& values, JsonWriter& out,
              bool refuse_type_member_first);

    [[nodiscard]] Result<void> write_row(std::size_t row);

    // The key texts' bytes for one row when every member is present, for sizing the output.
    std::size_t key_bytes() const { return key_bytes_; }

private:
    // `depth`: nested objects between the row and the column's member.
    Result<void> write_column(std::size_t column, std::size_t row, std::size_t depth, bool& first);
    Result<void> write_nested(std::size_t node, std::size_t row, std::size_t depth);

    std::span<const ColKey> keys_;
    const KeyStructure& structure_;
    const ColumnValues& values_;
    JsonWriter& out_;
    bool refuse_type_member_first_;
    std::vector<std::string> key_text_;  // each column's member name, escaped once, with quotes and colon
    std::size_t key_bytes_ = 0;
    // Per node: the row (plus one) in which its children were written or
    // passed over; later visits in that row find them handled.
    std::vector<std::size_t> children_done_;
    std::size_t stamp_ = 0;
};

}  // namespace tovak::optimize::columnar
