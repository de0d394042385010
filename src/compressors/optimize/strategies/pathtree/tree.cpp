// TreeBuilder: records hung at the nodes of their path segments, and the tree written as a block's root node.
#include <algorithm>

#include "compressors/optimize/shared/keyed_hash.hpp"
#include "compressors/optimize/strategies/pathtree/types.hpp"

namespace tovak::optimize::pathtree {

namespace {

bool begins_object(BytesView value) { return !value.empty() && value.front() == '{'; }

}  // namespace

TreeBuilder::TreeBuilder() { nodes_.emplace_back(); }

void TreeBuilder::count_segment(std::size_t node, std::uint64_t hash) {
    const BytesView segment = nodes_[node].segment;
    const auto same = [&](std::size_t other) { return nodes_[other].segment == segment; };
    if (!segment_table_.find_or_insert(hash, node, same).second) return;
    ++distinct_segments_;
    distinct_segment_bytes_ += segment.size();
}

std::size_t TreeBuilder::child(std::size_t parent, BytesView segment, bool borrowed) {
    // Keyed: segments come from the input, and must not be choosable to collide.
    // One hash of the segment serves both tables: for a child, it is combined
    // with the parent (an odd multiple keeps parents apart) and spread again.
    const std::uint64_t segment_hash = keyed_hash::hash(segment);
    const std::uint64_t hash = keyed_hash::mix(segment_hash ^ (parent * 0x9E3779B97F4A7C15ULL));
    const auto same = [&](std::size_t other) {
        return nodes_[other].parent == parent && nodes_[other].segment == segment;
    };
    const auto [index, inserted] = child_table_.find_or_insert(hash, nodes_.size(), same);
    if (!inserted) return index;
    TreeNode& node = nodes_.emplace_back();
    node.segment = borrowed ? segment : arena_.store(segment);
    node.parent = parent;
    node.next_sibling = nodes_[parent].first_child;
    nodes_[parent].first_child = index;
    count_segment(index, segment_hash);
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

void TreeBuilder::reserve(std::size_t added, std::size_t records, std::size_t most_attributes,
                          std::size_t most_nodes) {
    if (added == 0 || records <= added) return;
    const double scale = static_cast<double>(records) / static_cast<double>(added);
    const auto scaled = [scale](std::size_t size, std::size_t most) {
        return std::min(most, static_cast<std::size_t>(static_cast<double>(size) * scale));
    };
    attributes_.reserve(scaled(attributes_.size(), most_attributes));
    nodes_.reserve(scaled(nodes_.size(), most_nodes));
}

void TreeBuilder::write_root(Bytes& out) { write_node(0, out); }

// The node's object as JsonWriter would write it, with its own commas.
void TreeBuilder::write_node(std::size_t index, Bytes& out) {
    out.push_back('{');
    const TreeNode& node = nodes_[index];
    bool first = true;
    if (node.has_record) {
        if (node.first_child == TreeNode::kNone) {
            write_leaf_attrs(node, out);
        } else {
            out.push_back('"');
            out.append(kOwnRecord);
            out.append("\":{", 3);
            write_leaf_attrs(node, out);
            out.push_back('}');
        }
        first = false;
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
        if (!first) out.push_back(',');
        first = false;
        write_name(nodes_[child_index].segment, out);
        write_node(child_index, out);
    }
    sort_stack_.resize(begin);
    out.push_back('}');
}

// A member name and its colon.
void TreeBuilder::write_name(BytesView name, Bytes& out) {
    out.push_back('"');
    JsonWriter::append_escaped(out, name);
    out.append("\":", 2);
}

// Values that are objects go last, so that a leaf's first member never looks like a child node.
void TreeBuilder::write_leaf_attrs(const TreeNode& node, Bytes& out) {
    const auto first = attributes_.begin() + static_cast<std::ptrdiff_t>(node.first_attribute);
    const auto last = first + static_cast<std::ptrdiff_t>(node.attribute_count);
    bool comma = false;
    for (const bool objects : {false, true}) {
        for (auto it = first; it != last; ++it) {
            if (begins_object(it->value) != objects) continue;
            if (comma) out.push_back(',');
            comma = true;
            out.append(written_name(static_cast<std::size_t>(it - first), it->name));
            out.append(it->value);
        }
    }
}

// The name as write_name writes it; records mostly repeat their names in
// order, so the text is kept per position in the record.
std::string_view TreeBuilder::written_name(std::size_t position, BytesView name) {
    if (position >= written_names_.size()) written_names_.resize(position + 1);
    WrittenName& kept = written_names_[position];
    if (!kept.text.empty() && kept.name == name) return kept.text;
    kept.name.assign(name);
    kept.text.clear();
    write_name(name, kept.text);
    return kept.text;
}

}  // namespace tovak::optimize::pathtree
