// Key structure and row rebuilding: one node per distinct path, found by keyed hash, so building is linear
// in the keys' segments and each row visits each column at most once.
#include "compressors/optimize/strategies/columnar/rows.hpp"

#include "compressors/optimize/shared/hash_slots.hpp"
#include "compressors/optimize/shared/keyed_hash.hpp"
#include "try.hpp"

namespace tovak::optimize::columnar {

KeyStructure::KeyStructure(std::span<const ColKey> keys) : column_node_(keys.size(), kNoNode) {
    nodes_.emplace_back();
    HashSlots table;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const ColKey& key = keys[i];
        if (key.top_level()) top_level_.push_back(static_cast<std::uint32_t>(i));
        if (!key.nested()) continue;
        std::size_t node = 0;
        for (const std::string& segment : key.segments) {
            const auto same = [&](std::size_t n) { return nodes_[n].parent == node && nodes_[n].segment == segment; };
            const auto [found, added] = table.find_or_insert(keyed_hash::hash(node, segment), nodes_.size(), same);
            if (added) nodes_.push_back(Node{node, segment, {}, false});
            node = found;
        }
        column_node_[i] = node;
        if (node == 0) continue;
        const std::size_t parent = nodes_[node].parent;
        nodes_[parent].child_columns.push_back(static_cast<std::uint32_t>(i));
        for (std::size_t up = parent; up != kNoNode && !nodes_[up].has_column_below; up = nodes_[up].parent)
            nodes_[up].has_column_below = true;
    }
}

RowWriter::RowWriter(std::span<const ColKey> keys, const KeyStructure& structure, const ColumnValues& values,
                     JsonWriter& out, bool refuse_type_member_first)
    : keys_(keys),
      structure_(structure),
      values_(values),
      out_(out),
      refuse_type_member_first_(refuse_type_member_first),
      children_done_(structure.node_count(), 0) {
    key_text_.reserve(keys.size());
    for (const ColKey& key : keys) {
        JsonWriter escaped = JsonWriter::with_capacity(key.member_name().size() + 3);
        escaped.key(key.member_name());
        key_text_.push_back(std::move(escaped).into_bytes());
        if (key.top_level()) key_bytes_ += key_text_.back().size() + 1;
    }
}

Result<void> RowWriter::write_row(std::size_t row) {
    ++stamp_;
    out_.begin_object();
    bool first = true;
    for (const std::uint32_t column : structure_.top_level()) TOVAK_TRY(write_column(column, row, 0, first));
    out_.end_object();
    return {};
}

// Rules 3 and 4 of a row object for one column not yet handled in this row.
Result<void> RowWriter::write_column(std::size_t column, std::size_t row, std::size_t depth, bool& first) {
    const BytesView value = values_.at(column, row);
    const bool object = structure_.has_descendants(column);
    if (value.empty()) {
        if (object) children_done_[structure_.node_of(column)] = stamp_;
        return {};
    }
    if (first && refuse_type_member_first_ && keys_[column].member_name() == kTypeMember)
        return std::unexpected(OptimizeError::invalid_format("rebuilt object begins with _y"));
    first = false;
    if (!object) {
        out_.raw_key_value(key_text_[column], value);
        return {};
    }
    if (value == "null") {
        out_.raw_key_value(key_text_[column], value);
        children_done_[structure_.node_of(column)] = stamp_;
        return {};
    }
    // Any other value only shows that the object is there (the marker 1).
    out_.raw_key(key_text_[column]);
    return write_nested(structure_.node_of(column), row, depth + 1);
}

Result<void> RowWriter::write_nested(std::size_t node, std::size_t row, std::size_t depth) {
    if (depth > kMaxKeyChain)
        return std::unexpected(OptimizeError::decompression_failed("key paths nest more than " +
                                                                   std::to_string(kMaxKeyChain) + " levels deep"));
    out_.begin_object();
    if (children_done_[node] != stamp_) {
        children_done_[node] = stamp_;
        bool first = true;
        for (const std::uint32_t child : structure_.children(node)) TOVAK_TRY(write_column(child, row, depth, first));
    }
    out_.end_object();
    return {};
}

}  // namespace tovak::optimize::columnar
