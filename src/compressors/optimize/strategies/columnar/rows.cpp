// Key structure and row rebuilding: one node per distinct path, found by keyed hash, so building is linear
// in the keys' segments and each row visits each column at most once.
#include "compressors/optimize/strategies/columnar/rows.hpp"

#include <cstring>
#include <string>

#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/keyed_hash.hpp"
#include "compressors/optimize/shared/scan.hpp"
#include "compressors/optimize/strategies/columnar/types.hpp"
#include "try.hpp"

namespace tovak::optimize::columnar {

void KeyStructure::clear() {
    nodes_.clear();
    column_node_.clear();
    child_columns_.clear();
    top_level_.clear();
    blocks_.clear();
    table_.clear();
}

// Opens a block, recording where its columns, nodes and top-level columns start in the shared
// vectors, and pushes its root node. Every node index the block later adds lies after this root.
std::uint32_t KeyStructure::begin_block() {
    open_ = Block{static_cast<std::uint32_t>(column_node_.size()), 0, static_cast<std::uint32_t>(nodes_.size()), 0,
                  static_cast<std::uint32_t>(top_level_.size()), 0};
    nodes_.push_back(Node{});
    return open_.first_node;
}

// Finds or adds the node for (parent, segment) through the keyed-hash table; when absent, the
// candidate index is nodes_.size() and the node is pushed just then. Keys a.b and a.c thus share
// the node for a and add one child each.
std::uint32_t KeyStructure::child(std::uint32_t parent, BytesView segment) {
    const auto same = [&](std::size_t n) { return nodes_[n].parent == parent && nodes_[n].segment == segment; };
    const auto [found, added] = table_.find_or_insert(keyed_hash::hash(parent, segment), nodes_.size(), same);
    if (added) nodes_.push_back(Node{segment, parent});
    return static_cast<std::uint32_t>(found);
}

// A column's index is its order of addition; it is top-level when it has no path or its node hangs
// directly under the block's root.
void KeyStructure::add_column(std::uint32_t node) {
    const auto column = static_cast<std::uint32_t>(column_node_.size());
    column_node_.push_back(node);
    if (node == kNoNode || nodes_[node].parent == open_.first_node) top_level_.push_back(column);
}

// Fixes the block's counts, then groups columns by parent node as a counting sort: count children
// per parent, turn the counts into start offsets, then fill. Columns without a node or at the root
// itself are skipped.
std::uint32_t KeyStructure::end_block() {
    Block& b = open_;
    b.columns = static_cast<std::uint32_t>(column_node_.size()) - b.first_column;
    b.nodes = static_cast<std::uint32_t>(nodes_.size()) - b.first_node;
    b.tops = static_cast<std::uint32_t>(top_level_.size()) - b.first_top;
    const std::uint32_t root = b.first_node;
    const std::span<const std::uint32_t> columns =
        std::span<const std::uint32_t>(column_node_).subspan(b.first_column, b.columns);
    // Each node's child columns, in key order, as one run of child_columns_.
    for (const std::uint32_t node : columns)
        if (node != kNoNode && node != root) ++nodes_[nodes_[node].parent].child_count;
    auto next = static_cast<std::uint32_t>(child_columns_.size());
    // Example: root with 2 child columns and node x with 1, starting from an empty child_columns_:
    // root.first_child=0, x.first_child=2, next=3. child_count is reset so the fill can use it as
    // a cursor.
    for (std::uint32_t n = b.first_node; n < b.first_node + b.nodes; ++n) {
        nodes_[n].first_child = next;
        next += nodes_[n].child_count;
        nodes_[n].child_count = 0;
    }
    child_columns_.resize(next);
    for (std::uint32_t i = 0; i < b.columns; ++i) {
        const std::uint32_t node = columns[i];
        if (node == kNoNode || node == root) continue;
        Node& parent = nodes_[nodes_[node].parent];
        child_columns_[parent.first_child + parent.child_count++] = b.first_column + i;
        // The climb stops at the first node already marked, so each node is marked once per block
        // and the whole pass stays linear.
        for (std::uint32_t up = nodes_[node].parent; up != kNoNode && !nodes_[up].has_column_below; up = nodes_[up].parent)
            nodes_[up].has_column_below = true;
    }
    blocks_.push_back(b);
    return static_cast<std::uint32_t>(blocks_.size() - 1);
}

// One block holding every key. Keys that are not nested get no node, so they are always top-level.
void KeyStructure::build(std::span<const ColKey> keys) {
    clear();
    const std::uint32_t root = begin_block();
    for (const ColKey& key : keys) {
        if (!key.nested()) {
            add_column(kNoNode);
            continue;
        }
        std::uint32_t node = root;
        for (const std::string& segment : key.segments) node = child(node, segment);
        add_column(node);
    }
    end_block();
}

// Writes the name as a quoted member name with its colon. For example, id becomes "id": with 5
// bytes, that is name.size() + 3.
void append_key_text(BytesView name, Bytes& out) {
    // Most names hold nothing to escape: their text is the name itself.
    if (scan::find_string_special(name.data(), name.data() + name.size()) == name.data() + name.size()) {
        char* w = append_uninitialized(out, name.size() + 3);
        *w++ = '"';
        if (!name.empty()) std::memcpy(w, name.data(), name.size());
        w[name.size()] = '"';
        w[name.size() + 1] = ':';
        return;
    }
    // A name with characters needing escapes goes through JsonWriter's key writer instead of the
    // direct copy.
    JsonWriter escaped = JsonWriter::with_capacity(name.size() + 8);
    escaped.key(name);
    out.append(escaped.buffer());
}

void RowWriter::reset(const KeyStructure& structure, std::span<const BytesView> key_texts,
                      bool refuse_type_member_first) {
    structure_ = &structure;
    refuse_type_member_first_ = refuse_type_member_first;
    columns_.clear();
    // The 2 covers the row's own braces. Each column adds 3 for its comma and the braces of an
    // object it may open.
    key_bytes_ = 2;
    for (std::size_t c = 0; c < key_texts.size(); ++c) {
        columns_.push_back(ColumnInfo{structure.node_of(c), structure.has_descendants(c), key_texts[c]});
        key_bytes_ += key_texts[c].size() + 3;
    }
    // Only block 0 of the structure is used, as build makes.
    top_level_ = structure.top_level(structure.block(0));
    children_done_.assign(structure.block(0).nodes, 0);
    stamp_ = 0;
}

Result<void> RowWriter::write_row(std::span<const BytesView> values, std::size_t value_bytes, Bytes& out,
                                  std::span<const std::uint32_t> blocks, NestedWriter nested) {
    // A fresh stamp makes every children_done_ mark from earlier rows stale without clearing the
    // vector.
    ++stamp_;
    values_ = values;
    blocks_ = blocks;
    nested_ = nested;
    out_ = &out;
    // Room for every column once: a comma, its name, and its value or the
    // braces of its object; then the row's own braces.
    const std::size_t before = out.size();
    // bound_ is the most the row can take when no block sits among its values. The reservation is
    // trimmed to what was written at the end.
    bound_ = key_bytes_ + value_bytes;
    w_ = append_uninitialized(out, bound_);
    *w_++ = '{';
    if (!write_members(top_level_, 0)) {
        // On failure the output goes back to its length before the row, so a partial row never
        // stays.
        out.resize(before);
        switch (failure_) {
        case Failure::TypeMemberFirst:
            return std::unexpected(OptimizeError::invalid_format("rebuilt object begins with _y"));
        case Failure::Nested:
            return std::unexpected(OptimizeError::invalid_format("block among the values unreadable"));
        default:
            return std::unexpected(OptimizeError::decompression_failed("key paths nest more than " +
                                                                       std::to_string(kMaxKeyChain) + " levels deep"));
        }
    }
    *w_++ = '}';
    out.resize(static_cast<std::size_t>(w_ - out.data()));
    return {};
}

// Rules 3 and 4 of a row object for each column: absent writes nothing, a
// leaf its value, a column with descendants null or the object of its
// children; a column's children are handled once per row.
bool RowWriter::write_members(std::span<const std::uint32_t> columns, std::size_t depth) {
    bool first = true;
    for (const std::uint32_t column : columns) {
        const BytesView value = values_[column];
        const ColumnInfo& info = columns_[column];
        // An absent object column still claims its node's children for this row. A later column at
        // the same path then writes only braces.
        if (value.empty()) {
            if (info.object) children_done_[info.node] = stamp_;
            continue;
        }
        if (!first) {
            *w_++ = ',';
        } else if (refuse_type_member_first_ && info.key == R"("_y":)") {
            failure_ = Failure::TypeMemberFirst;
            return false;
        }
        first = false;
        copy(info.key);
        if (!info.object) {
            // An empty blocks_ span means no column holds a nested block. kNoBlock marks a plain
            // value.
            if (!blocks_.empty() && blocks_[column] != kNoBlock) {
                // A block among the values: its rows go straight in, then the row goes on.
                out_->resize(static_cast<std::size_t>(w_ - out_->data()));
                if (!nested_.write(nested_.context, blocks_[column], *out_)) {
                    failure_ = Failure::Nested;
                    return false;
                }
                // The nested writer grew out past the earlier reservation, so a full bound_ of
                // fresh room is reserved for the rest of the row.
                w_ = append_uninitialized(*out_, bound_);
                continue;
            }
            copy(value);
            continue;
        }
        // A null object column is written as null and its children count as handled.
        if (value == "null") {
            copy(value);
            children_done_[info.node] = stamp_;
            continue;
        }
        // Any other value only shows that the object is there (the marker 1).
        if (depth + 1 > kMaxKeyChain) {
            failure_ = Failure::ChainTooDeep;
            return false;
        }
        *w_++ = '{';
        // Children are written by the first present column at this node in each row. A second
        // column there writes only {}.
        if (children_done_[info.node] != stamp_) {
            children_done_[info.node] = stamp_;
            if (!write_members(structure_->children(info.node), depth + 1)) return false;
        }
        *w_++ = '}';
    }
    return true;
}

}  // namespace tovak::optimize::columnar
