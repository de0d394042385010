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

namespace tovak::optimize::columnar {

// Nested objects a row may open below itself by chains of path keys.
inline constexpr std::size_t kMaxKeyChain = 200;

// One column key as the rebuilding reads it: a plain name or a path, its
// decoded segments a run of a shared list.
struct KeyRef {
    bool nested = false;
    std::uint32_t first = 0;  // its segments: segments[first, first + count)
    std::uint32_t count = 0;
};

// The paths of a block's keys as a tree of segments. A path key's column sits
// at the node of its path; a node lists the columns one segment below it, in
// key order (the direct children of every column at that node). Building is
// linear in the keys' segments; a structure may be built again for another
// block, keeping its storage.
class KeyStructure {
public:
    void build(std::span<const KeyRef> keys, std::span<const BytesView> segments);

    // Columns that start a member of a row object: plain keys and paths of one segment.
    std::span<const std::uint32_t> top_level() const { return top_level_; }
    // Whether some other path key lies strictly below this column's path.
    bool has_descendants(std::size_t column) const {
        return column_node_[column] != kNoNode && nodes_[column_node_[column]].has_column_below;
    }
    std::uint32_t node_of(std::size_t column) const { return column_node_[column]; }
    std::span<const std::uint32_t> children(std::size_t node) const {
        return std::span<const std::uint32_t>(child_columns_).subspan(nodes_[node].first_child, nodes_[node].child_count);
    }
    std::size_t node_count() const { return nodes_.size(); }

private:
    static constexpr std::uint32_t kNoNode = static_cast<std::uint32_t>(-1);

    struct Node {
        std::uint32_t parent = kNoNode;
        BytesView segment;
        std::uint32_t first_child = 0;  // its child columns: child_columns_[first_child, first_child + child_count)
        std::uint32_t child_count = 0;
        bool has_column_below = false;
    };

    std::vector<Node> nodes_;  // nodes_[0]: the empty path
    std::vector<std::uint32_t> column_node_;
    std::vector<std::uint32_t> child_columns_;
    std::vector<std::uint32_t> top_level_;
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
    // `key_texts[c]`: column c's member name escaped, with its quotes and
    // colon. `refuse_type_member_first`: fail on a rebuilt object whose first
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
