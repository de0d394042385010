// Rebuilding rows: the key structure of a block's keys, and each row written in key order with nested objects
// built from path keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/hash_slots.hpp"
#include "compressors/optimize/strategies/columnar/types.hpp"

namespace tovak::optimize::columnar {

// Nested objects a row may open below itself by chains of path keys.
inline constexpr std::size_t kMaxKeyChain = 200;

// The paths of the keys of one or more blocks, each block a tree of segments
// of its own. A path key's column sits at the node of its path; a node lists
// the columns one segment below it, in key order (the direct children of
// every column at that node). Columns and nodes are numbered across blocks.
// Built as the keys are read, in time linear in their segments; emptied for
// other blocks, its storage kept.
class KeyStructure {
public:
    static constexpr std::uint32_t kNoNode = static_cast<std::uint32_t>(-1);

    // One block's share: runs of columns, nodes (its root, the empty path,
    // first) and top-level columns.
    struct Block {
        std::uint32_t first_column = 0;
        std::uint32_t columns = 0;
        std::uint32_t first_node = 0;
        std::uint32_t nodes = 0;
        std::uint32_t first_top = 0;
        std::uint32_t tops = 0;
    };

    void clear();
    // Starts another block's keys: its root node.
    std::uint32_t begin_block();
    // The node `segment` below `parent`, added when new.
    std::uint32_t child(std::uint32_t parent, BytesView segment);
    // The block's next column: a plain key (kNoNode) or the node of its path.
    void add_column(std::uint32_t node);
    // Ends the block's keys: its index.
    std::uint32_t end_block();

    // One block of `keys`, the structure emptied first (block 0).
    void build(std::span<const ColKey> keys);

    const Block& block(std::uint32_t index) const { return blocks_[index]; }
    // Columns that start a member of a row object: plain keys and paths of one segment.
    std::span<const std::uint32_t> top_level(const Block& block) const {
        return std::span<const std::uint32_t>(top_level_).subspan(block.first_top, block.tops);
    }
    // Whether some other path key of its block lies strictly below this column's path.
    bool has_descendants(std::size_t column) const {
        return column_node_[column] != kNoNode && nodes_[column_node_[column]].has_column_below;
    }
    std::uint32_t node_of(std::size_t column) const { return column_node_[column]; }
    std::span<const std::uint32_t> children(std::size_t node) const {
        return std::span<const std::uint32_t>(child_columns_).subspan(nodes_[node].first_child, nodes_[node].child_count);
    }
    std::uint32_t parent(std::uint32_t node) const { return nodes_[node].parent; }
    BytesView segment(std::uint32_t node) const { return nodes_[node].segment; }

private:
    struct Node {
        BytesView segment;
        std::uint32_t parent = kNoNode;
        std::uint32_t first_child = 0;  // its child columns: child_columns_[first_child, first_child + child_count)
        std::uint32_t child_count = 0;
        bool has_column_below = false;
    };

    std::vector<Node> nodes_;
    std::vector<std::uint32_t> column_node_;
    std::vector<std::uint32_t> child_columns_;
    std::vector<std::uint32_t> top_level_;
    std::vector<Block> blocks_;
    Block open_;  // the block whose keys are being added
    HashSlots table_{16};
};

// Writes one block among a row's values, its rows appended to `out` where
// the row has come to; false when it cannot.
struct NestedWriter {
    bool (*write)(void* context, std::uint32_t block, Bytes& out) = nullptr;
    void* context = nullptr;
};

// Writes the row objects of one block, values given row by row (an empty
// value is an absent member).
class RowWriter {
public:
    // Rows of the structure's first block. `key_texts[c]`: column c's member
    // name escaped, with its quotes and colon. `refuse_type_member_first`: fail on a rebuilt object whose first
    // member is named "_y", which a later walk could take for a block.
    void reset(const KeyStructure& structure, std::span<const BytesView> key_texts, bool refuse_type_member_first);

    // `value_bytes`: the values' lengths added up. `blocks`, when given: for
    // each column, kNoBlock or a block that `nested` writes in place of the
    // value.
    [[nodiscard]] Result<void> write_row(std::span<const BytesView> values, std::size_t value_bytes, Bytes& out,
                                         std::span<const std::uint32_t> blocks = {}, NestedWriter nested = {});

    static constexpr std::uint32_t kNoBlock = static_cast<std::uint32_t>(-1);

private:
    enum class Failure : std::uint8_t { None, TypeMemberFirst, ChainTooDeep, Nested };

    // The members of one object: `columns` not yet handled in this row, the
    // object `depth` nested objects below the row. False on a failure.
    bool write_members(std::span<const std::uint32_t> columns, std::size_t depth);
    void copy(BytesView bytes) {
        std::memcpy(w_, bytes.data(), bytes.size());
        w_ += bytes.size();
    }

    // What a row needs of each column: its node, whether it stands for an
    // object, its name text.
    struct ColumnInfo {
        std::uint32_t node;
        bool object;
        BytesView key;
    };

    const KeyStructure* structure_ = nullptr;
    std::span<const std::uint32_t> top_level_;
    std::vector<ColumnInfo> columns_;
    std::size_t key_bytes_ = 0;  // every name text once, with a comma and braces each
    bool refuse_type_member_first_ = false;
    std::span<const BytesView> values_;
    std::span<const std::uint32_t> blocks_;
    NestedWriter nested_;
    Bytes* out_ = nullptr;
    std::size_t bound_ = 0;  // room for the rest of a row
    char* w_ = nullptr;      // where the row's next byte goes
    Failure failure_ = Failure::None;
    // Per node: the row (plus one) in which its children were written or
    // passed over; later visits in that row find them handled.
    std::vector<std::size_t> children_done_;
    std::size_t stamp_ = 0;
};

// The member-name text `key` writes for `name`: quotes, escaped name, colon.
void append_key_text(BytesView name, Bytes& out);

}  // namespace tovak::optimize::columnar
