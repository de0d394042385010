// Path-tree data: the tree built from one array of records, and the members read from one block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/shared/block_marker.hpp"
#include "compressors/optimize/shared/byte_arena.hpp"
#include "compressors/optimize/shared/hash_slots.hpp"
#include "compressors/optimize/shared/json_writer.hpp"

namespace tovak::optimize::pathtree {

// The block's member names and marker, and the member that holds a node's own record.
inline constexpr std::string_view kTypeMember = block_marker::kTypeMember;
inline constexpr std::string_view kSeparatorMember = "_s";
inline constexpr std::string_view kPathMember = "_p";
inline constexpr std::string_view kRootMember = "_r";
inline constexpr std::string_view kBlockTag = "path_tree";
inline constexpr std::string_view kOwnRecord = "_e";

// One member of a record other than its path: the decoded name (borrowed from the
// text when it has no escapes, else copied into the builder) and the value's exact
// input bytes, borrowed from the text under compression.
struct Attribute {
    BytesView name;
    BytesView value;
};

// One node of the tree: a path segment, at most one record and its children.
// Nodes live in their TreeBuilder and name each other by index, so releasing a
// tree never recurses however long its paths are.
struct TreeNode {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    BytesView segment;  // owned by the builder, or borrowed from the text
    std::size_t parent = kNone;
    std::size_t first_child = kNone;  // children in a list, sorted by segment bytes when written
    std::size_t next_sibling = kNone;
    bool has_record = false;
    std::size_t first_attribute = 0;  // the record's attributes, a run of TreeBuilder's list
    std::size_t attribute_count = 0;
};

// What the analysis of one array accumulates: the tree, the distinct segments
// (their count and total length) and the total length of all paths.
class TreeBuilder {
public:
    TreeBuilder();

    // A decoded name copied into the builder's storage, for an attribute.
    BytesView keep(BytesView name) { return arena_.store(name); }
    // Attributes of the record being read are appended here before add_record.
    std::vector<Attribute>& attributes() { return attributes_; }

    // Hangs the attributes appended since `first_attribute` at the node of
    // `segments` (the path split at its separator, `path_bytes` long in all).
    // `borrowed`: the segments outlive the builder, so new nodes need no copy.
    // False when a record already sits there: the path repeats.
    [[nodiscard]] bool add_record(std::span<const BytesView> segments, std::size_t path_bytes,
                                  std::size_t first_attribute, bool borrowed);

    // Room in the lists for `records` records in all, when they run as the
    // `added` ones so far did: the lists then grow once instead of doubling
    // through the array, each doubling leaving its old storage in the heap.
    // `most_attributes` and `most_nodes` bound what the text can hold.
    void reserve(std::size_t added, std::size_t records, std::size_t most_attributes, std::size_t most_nodes);

    std::size_t total_path_bytes() const { return total_path_bytes_; }
    std::size_t distinct_segments() const { return distinct_segments_; }
    std::size_t distinct_segment_bytes() const { return distinct_segment_bytes_; }

    // Writes the root node's object; recursion is as deep as the longest path's
    // segment count, which the caller bounds before adding records.
    void write_root(Bytes& out);

private:
    std::size_t child(std::size_t parent, BytesView segment, bool borrowed);
    void count_segment(std::size_t node, std::uint64_t hash);
    void write_node(std::size_t index, Bytes& out);
    void write_leaf_attrs(const TreeNode& node, Bytes& out);
    static void write_name(BytesView name, Bytes& out);
    std::string_view written_name(std::size_t position, BytesView name);

    std::vector<TreeNode> nodes_;  // nodes_[0] is the root, which never gets a record
    std::vector<Attribute> attributes_;
    // Node indices by keyed hash: children by (parent, segment), and one node
    // per distinct segment text.
    HashSlots child_table_;
    HashSlots segment_table_;
    std::size_t distinct_segments_ = 0;
    std::size_t distinct_segment_bytes_ = 0;
    std::size_t total_path_bytes_ = 0;
    // The node chain of the previous record's path: records sorted by path
    // share most segments with their predecessor and skip the hash lookups.
    std::vector<std::size_t> previous_chain_;
    // Children gathered for sorting while the tree is written, one run per open node.
    std::vector<std::size_t> sort_stack_;
    // Attribute names as written, by position in their record.
    struct WrittenName {
        std::string name;
        Bytes text;
    };
    std::vector<WrittenName> written_names_;
    // Segment and name texts, copied once.
    ByteArena arena_;
};

// The result of analysing one array: the path member's name, the separator and the tree.
struct PathArrayAnalysis {
    std::string path_member;
    char separator = '/';
    TreeBuilder tree;
};

// The members read from one block; the root node's text is borrowed from the block.
struct CompressedMeta {
    std::optional<std::string> separator;
    std::optional<std::string> path_member;
    std::optional<BytesView> root;
};

}  // namespace tovak::optimize::pathtree
