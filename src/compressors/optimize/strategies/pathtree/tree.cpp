// TreeBuilder: records hung at the nodes of their path segments, and the tree written as a block's root node.
#include <algorithm>
#include <cstring>

#include "compressors/optimize/shared/keyed_hash.hpp"
#include "compressors/optimize/strategies/pathtree/types.hpp"

namespace tovak::optimize::pathtree {

namespace {

constexpr std::size_t kChunkBytes = 16 * 1024;
constexpr std::size_t kInitialSlots = 64;  // a power of two

bool begins_object(BytesView value) { return !value.empty() && value.front() == '{'; }

}  // namespace

TreeBuilder::TreeBuilder() : child_table_(kInitialSlots), segment_table_(kInitialSlots) { nodes_.emplace_back(); }

BytesView TreeBuilder::store(BytesView text) {
    if (text.empty()) return {};
    if (text.size() > chunk_left_) {
        const std::size_t size = std::max(kChunkBytes, text.size());
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        chunk_next_ = chunks_.back().get();
        chunk_left_ = size;
    }
    std::memcpy(chunk_next_, text.data(), text.size());
    const BytesView stored(chunk_next_, text.size());
    chunk_next_ += text.size();
    chunk_left_ -= text.size();
    return stored;
}

// Doubles a table once it is half full, placing every entry again by its stored hash.
void TreeBuilder::grow(std::vector<Slot>& table) {
    std::vector<Slot> larger(table.size() * 2);
    const std::size_t mask = larger.size() - 1;
    for (const Slot& slot : table) {
        if (slot.node == TreeNode::kNone) continue;
        std::size_t i = slot.hash & mask;
        while (larger[i].node != TreeNode::kNone) i = (i + 1) & mask;
        larger[i] = slot;
    }
    table.swap(larger);
}

void TreeBuilder::count_segment(std::size_t node, std::uint64_t hash) {
    const BytesView segment = nodes_[node].segment;
    const std::size_t mask = segment_table_.size() - 1;
    std::size_t i = hash & mask;
    for (; segment_table_[i].node != TreeNode::kNone; i = (i + 1) & mask)
        if (segment_table_[i].hash == hash && nodes_[segment_table_[i].node].segment == segment) return;
    segment_table_[i] = Slot{hash, node};
    ++distinct_segments_;
    distinct_segment_bytes_ += segment.size();
    if (2 * distinct_segments_ >= segment_table_.size()) grow(segment_table_);
}

std::size_t TreeBuilder::child(std::size_t parent, BytesView segment, bool borrowed) {
    // Keyed: segments come from the input, and must not be choosable to collide.
    const std::uint64_t hash = keyed_hash::hash(parent, segment);
    const std::size_t mask = child_table_.size() - 1;
    std::size_t i = hash & mask;
    for (; child_table_[i].node != TreeNode::kNone; i = (i + 1) & mask) {
        const TreeNode& candidate = nodes_[child_table_[i].node];
        if (child_table_[i].hash == hash && candidate.parent == parent && candidate.segment == segment)
            return child_table_[i].node;
    }
    const std::size_t index = nodes_.size();
    TreeNode& node = nodes_.emplace_back();
    node.segment = borrowed ? segment : store(segment);
    node.parent = parent;
    node.next_sibling = nodes_[parent].first_child;
    nodes_[parent].first_child = index;
    child_table_[i] = Slot{hash, index};
    if (2 * ++child_count_ >= child_table_.size()) grow(child_table_);
    count_segment(index, keyed_hash::hash(segment));
    return index;
}

bool TreeBuilder::add_record(std::span<const BytesView> segments, std::size_t path_bytes,
                             std::size_t first_attribute, bool borrowed) {
    std::size_t node = 0;
    std::size_t i = 0;
    // Follow the previous path while it agrees, then look children up by hash.
    for (; i < segments.size() && i < previous_chain_.size(); ++i) {
        if (nodes_[previous_chain_[i]].segment != segments[i]) break;
        node = previous_chain_[i];
    }
    previous_chain_.resize(i);
    for (; i < segments.size(); ++i) {
        node = child(node, segments[i], borrowed);
        previous_chain_.push_back(node);
    }
    TreeNode& target = nodes_[node];
    if (target.has_record) return false;
    target.has_record = true;
    target.first_attribute = first_attribute;
    target.attribute_count = attributes_.size() - first_attribute;
    total_path_bytes_ += path_bytes;
    return true;
}

void TreeBuilder::write_root(JsonWriter& writer) { write_node(0, writer); }

void TreeBuilder::write_node(std::size_t index, JsonWriter& writer) {
    writer.begin_object();
    const TreeNode& node = nodes_[index];
    if (node.has_record) {
        if (node.first_child == TreeNode::kNone) {
            write_leaf_attrs(node, writer);
        } else {
            writer.key(kOwnRecord);
            writer.begin_object();
            write_leaf_attrs(node, writer);
            writer.end_object();
        }
    }
    // This node's children take a run at the top of the sort stack; nested
    // calls push and pop above it, so the run is addressed by index.
    const std::size_t begin = sort_stack_.size();
    for (std::size_t c = node.first_child; c != TreeNode::kNone; c = nodes_[c].next_sibling) sort_stack_.push_back(c);
    const std::size_t end = sort_stack_.size();
    // BytesView compares as unsigned bytes, a prefix first: the block's child order.
    std::sort(sort_stack_.begin() + static_cast<std::ptrdiff_t>(begin), sort_stack_.end(),
              [this](std::size_t a, std::size_t b) { return nodes_[a].segment < nodes_[b].segment; });
    for (std::size_t k = begin; k < end; ++k) {
        const std::size_t child_index = sort_stack_[k];
        writer.key(nodes_[child_index].segment);
        write_node(child_index, writer);
    }
    sort_stack_.resize(begin);
    writer.end_object();
}

// Values that are objects go last, so that a leaf's first member never looks like a child node.
void TreeBuilder::write_leaf_attrs(const TreeNode& node, JsonWriter& writer) const {
    const auto first = attributes_.begin() + static_cast<std::ptrdiff_t>(node.first_attribute);
    const auto last = first + static_cast<std::ptrdiff_t>(node.attribute_count);
    for (auto it = first; it != last; ++it) {
        if (begins_object(it->value)) continue;
        writer.key(it->name);
        writer.raw_value(it->value);
    }
    for (auto it = first; it != last; ++it) {
        if (!begins_object(it->value)) continue;
        writer.key(it->name);
        writer.raw_value(it->value);
    }
}

}  // namespace tovak::optimize::pathtree
