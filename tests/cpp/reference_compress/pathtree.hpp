// Frozen copy of the path-tree compressor as it stood before the compression-speed work
// (main at da21727): the oracle that the product's path-tree compressor must agree with, byte
// for byte, decline for decline and error for error, on generated documents and
// under fuzzing. Everything is local to the including translation unit. Not to
// be edited except to keep it compiling against the shared helpers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.hpp"
#include "candidate_scan.hpp"
#include "compressors/optimize/shared/block_marker.hpp"
#include "compressors/optimize/shared/byte_arena.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/hash_slots.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/keyed_hash.hpp"
#include "compressors/optimize/shared/path_utils.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/strategies/pathtree/mod.hpp"
#include "try.hpp"

namespace tovak::optimize::reference::pathtree {
namespace {

namespace candidate_scan = reference::candidate_scan;

// ---- strategies/pathtree/types.hpp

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

    std::size_t total_path_bytes() const { return total_path_bytes_; }
    std::size_t distinct_segments() const { return distinct_segments_; }
    std::size_t distinct_segment_bytes() const { return distinct_segment_bytes_; }

    // Writes the root node's object; recursion is as deep as the longest path's
    // segment count, which the caller bounds before adding records.
    void write_root(JsonWriter& writer);

private:
    std::size_t child(std::size_t parent, BytesView segment, bool borrowed);
    void count_segment(std::size_t node, std::uint64_t hash);
    void write_node(std::size_t index, JsonWriter& writer);
    void write_leaf_attrs(const TreeNode& node, JsonWriter& writer) const;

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

// ---- strategies/pathtree/tree.cpp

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
    const std::uint64_t hash = keyed_hash::hash(parent, segment);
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

// ---- strategies/pathtree/compress.cpp


namespace {

// The decoder's walk reads back a first value nesting at most this many levels
// (the value itself being the first), so the rewritten text stays within it.
constexpr std::size_t kMaxLevel = static_cast<std::size_t>(Tokenizer::kMaxDepth);
// Levels a block puts above a record's values: the block, its root node and an
// "_e" object (counted whether or not the record's node gets one).
constexpr std::size_t kBlockOverhead = 3;
// Records with at most this many attributes are checked for repeated names pairwise.
constexpr std::size_t kPairwiseNameCheck = 16;

struct PathMember {
    std::string name;
    char separator;
};

// On an element's "{": the first member whose value is a string that looks like
// a path. The tokenizer stops just after that string, or after the object when
// no member qualifies.
TokResult<std::optional<PathMember>> find_path_member(Tokenizer& tok) {
    auto name = tok.known_object();
    std::string member;
    while (true) {
        if (!name) return std::unexpected(name.error());
        if (!*name) return std::nullopt;
        member.assign(**name);  // reading the value may reuse the name's buffer
        auto first = tok.peek();
        if (!first) return std::unexpected(first.error());
        if (*first == '"') {
            auto value = tok.next_str();
            if (!value) return std::unexpected(value.error());
            if (path_utils::is_path_value(*value))
                return PathMember{std::move(member), path_utils::detect_separator(*value)};
        } else if (auto skipped = tok.known_skip(); !skipped) {
            return std::unexpected(skipped.error());
        }
        name = tok.next_key();
    }
}

// The scan's test on the array opening at `open`: its first element is an object
// with a path-like string member. Anything unreadable simply does not qualify.
bool qualifies(BytesView text, std::size_t open) {
    Tokenizer tok(text, open);
    auto first = tok.known_array();
    if (!first || !*first || **first != '{') return false;
    auto member = find_path_member(tok);
    return member && *member;
}

bool begins_container(BytesView value) { return value.front() == '{' || value.front() == '['; }

bool has_repeated_name(std::span<const Attribute> record, std::vector<std::string_view>& scratch) {
    if (record.size() <= kPairwiseNameCheck) {
        for (std::size_t i = 0; i < record.size(); ++i)
            for (std::size_t j = i + 1; j < record.size(); ++j)
                if (record[i].name == record[j].name) return true;
        return false;
    }
    scratch.clear();
    for (const Attribute& a : record) scratch.push_back(a.name);
    std::sort(scratch.begin(), scratch.end());
    return std::adjacent_find(scratch.begin(), scratch.end()) != scratch.end();
}

// A leaf is told from an inner node by its first written member: that one must
// neither hold an object nor be named "_e". Attributes that hold objects are
// written last, so the first written is the first that does not.
bool leaf_reads_back(std::span<const Attribute> record) {
    const auto first_written =
        std::find_if(record.begin(), record.end(), [](const Attribute& a) { return a.value.front() != '{'; });
    return first_written != record.end() && first_written->name != kOwnRecord;
}

struct ArrayBlock {
    Bytes bytes;
    std::size_t end;  // just after the array's "]" in the analysed text
};

// compress_array: the analysis of one array into a tree and the block written from it.
class ArrayCompressor {
public:
    // `depth_budget`: how many levels the block may nest, itself included.
    ArrayCompressor(BytesView text, std::size_t depth_budget) : text_(text), depth_budget_(depth_budget) {}

    Result<std::optional<ArrayBlock>> run() {
        TOVAK_TRY_ASSIGN(const bool found, find_member());
        if (!found) return std::nullopt;
        TOVAK_TRY_ASSIGN(const std::optional<std::size_t> end, read_records());
        if (!end) return std::nullopt;
        const TreeBuilder& tree = analysis_.tree;
        if (5 * tree.distinct_segments() + tree.distinct_segment_bytes() >= tree.total_path_bytes())
            return std::nullopt;
        return ArrayBlock{write_block(), *end};
    }

private:
    // The path member and separator, from the first element.
    Result<bool> find_member() {
        Tokenizer tok(text_);
        TOVAK_TRY_ASSIGN(const std::optional<char> first, from_token(tok.next_array()));
        if (!first || *first != '{') return false;
        TOVAK_TRY_ASSIGN(std::optional<PathMember> member, from_token(find_path_member(tok)));
        if (!member) return false;
        // The members after it are still read, for their grammar.
        while (true) {
            TOVAK_TRY_ASSIGN(const std::optional<std::string_view> name, from_token(tok.next_key()));
            if (!name) break;
            TOVAK_TRY(from_token(tok.next_skip()));
        }
        analysis_.path_member = std::move(member->name);
        analysis_.separator = member->separator;
        return true;
    }

    // Every element into the tree; the end of the array, or no value to decline.
    Result<std::optional<std::size_t>> read_records() {
        Tokenizer tok(text_);
        TOVAK_TRY_ASSIGN(std::optional<char> next, from_token(tok.next_array()));
        while (next) {
            if (*next != '{') return std::nullopt;
            has_path_ = false;
            repeated_path_member_ = false;
            const std::size_t first_attribute = analysis_.tree.attributes().size();
            TOVAK_TRY_ASSIGN(std::optional<std::string_view> name, from_token(tok.known_object()));
            while (name) {
                TOVAK_TRY(read_member(*name, tok));
                TOVAK_TRY_ASSIGN(name, from_token(tok.next_key()));
            }
            if (!accept_record(first_attribute)) return std::nullopt;
            TOVAK_TRY_ASSIGN(next, from_token(tok.array_step()));
        }
        return tok.position();
    }

    // True for a view into the text itself (a string without escapes), which
    // outlives the analysis; decoded ones live in the tokenizer's scratch.
    bool borrowed(std::string_view view) const {
        const std::less<const char*> before;
        return !before(view.data(), text_.data()) && !before(text_.data() + text_.size(), view.data() + view.size());
    }

    // `name` may sit in the tokenizer's scratch, so it is used or copied before a string value is read.
    Result<void> read_member(std::string_view name, Tokenizer& tok) {
        TOVAK_TRY_ASSIGN(const char first, from_token(tok.peek()));
        if (name == analysis_.path_member) {
            // A second path member, or one that is no string, would come back
            // next to the path and change what a reader takes for it.
            repeated_path_member_ |= has_path_ || first != '"';
            if (first != '"') return from_token(tok.known_skip());
            TOVAK_TRY_ASSIGN(const std::string_view path, from_token(tok.next_str()));
            path_borrowed_ = borrowed(path);
            if (path_borrowed_) {
                path_ = path;
            } else {
                path_copy_.assign(path);
                path_ = path_copy_;
            }
            has_path_ = true;
            return {};
        }
        const BytesView kept = borrowed(name) ? name : analysis_.tree.keep(name);
        const std::size_t start = tok.position();
        TOVAK_TRY(from_token(tok.known_skip()));
        analysis_.tree.attributes().push_back(Attribute{kept, tok.slice_to_current(start)});
        return {};
    }

    bool accept_record(std::size_t first_attribute) {
        if (!has_path_ || repeated_path_member_) return false;
        const std::vector<Attribute>& all = analysis_.tree.attributes();
        const std::span<const Attribute> record(all.data() + first_attribute, all.size() - first_attribute);
        if (record.empty() || !leaf_reads_back(record) || has_repeated_name(record, names_)) return false;
        if (!split_path()) return false;
        const std::size_t value_budget = depth_budget_ - kBlockOverhead - segments_.size();
        for (const Attribute& a : record)
            if (begins_container(a.value) && fast::nests_deeper_than(a.value, static_cast<int>(value_budget))) return false;
        return analysis_.tree.add_record(segments_, path_.size(), first_attribute, path_borrowed_);
    }

    // Splits path_ into segments_ at the separator, empty pieces kept. False for
    // a path the decoder would not rebuild: a segment "_e", a path of separators
    // only (or empty), an empty segment between two non-empty ones, or more
    // segments than the depth budget allows.
    bool split_path() {
        segments_.clear();
        const std::size_t max_segments = depth_budget_ > kBlockOverhead ? depth_budget_ - kBlockOverhead : 0;
        const char* const begin = path_.data();
        const char* const end = begin + path_.size();
        const char* p = begin;
        bool seen_non_empty = false;
        bool pending_empty = false;  // an empty segment after a non-empty one
        while (true) {
            const void* hit = std::memchr(p, analysis_.separator, static_cast<std::size_t>(end - p));
            const char* const stop = hit ? static_cast<const char*>(hit) : end;
            const std::string_view segment(p, static_cast<std::size_t>(stop - p));
            if (segments_.size() == max_segments || segment == kOwnRecord) return false;
            if (segment.empty()) {
                pending_empty = seen_non_empty;
            } else {
                if (pending_empty) return false;
                seen_non_empty = true;
            }
            segments_.push_back(segment);
            if (stop == end) break;
            p = stop + 1;
        }
        return seen_non_empty;
    }

    Bytes write_block() {
        // Sized for the array: a block worth keeping is shorter, so one allocation.
        JsonWriter writer = JsonWriter::with_capacity(text_.size());
        writer.begin_object();
        writer.key(kTypeMember);
        writer.string(kBlockTag);
        writer.key(kSeparatorMember);
        writer.string(std::string_view(&analysis_.separator, 1));
        writer.key(kPathMember);
        writer.string(analysis_.path_member);
        writer.key(kRootMember);
        analysis_.tree.write_root(writer);
        writer.end_object();
        return std::move(writer).into_bytes();
    }

    BytesView text_;
    std::size_t depth_budget_;
    PathArrayAnalysis analysis_;
    // Per record, reused.
    BytesView path_;         // into the text, or into path_copy_ when decoded
    std::string path_copy_;
    bool path_borrowed_ = false;
    bool has_path_ = false;
    bool repeated_path_member_ = false;
    std::vector<BytesView> segments_;
    std::vector<std::string_view> names_;
};

// The block for the array at the start of `text` (whitespace before it allowed),
// the array standing `level` levels deep in the document; no value to decline.
Result<std::optional<ArrayBlock>> compress_array(BytesView text, std::size_t level) {
    return ArrayCompressor(text, kMaxLevel + 1 - level).run();
}

using candidate_scan::Range;
using candidate_scan::Replacement;

// Every range analysed; the kept blocks spliced into one buffer of exact size.
Result<std::optional<Bytes>> splice_blocks(BytesView text, const std::vector<Range>& ranges) {
    std::vector<Replacement> kept;
    std::vector<Range> dropped;
    for (const Range& range : ranges) {
        const BytesView array = text.substr(range.start, range.end - range.start);
        TOVAK_TRY_ASSIGN(std::optional<ArrayBlock> block, compress_array(array, range.level));
        if (block && block->bytes.size() < array.size()) kept.push_back(Replacement{range, std::move(block->bytes)});
        else dropped.push_back(range);
    }
    if (kept.empty()) return std::nullopt;
    // Arrays left in place must stay readable at their depth too; the tokenizer's
    // skip has already bounded the ones at the top.
    for (const Range& range : dropped)
        if (range.level > 1 &&
            fast::nests_deeper_than(text.substr(range.start, range.end - range.start),
                                    static_cast<int>(kMaxLevel + 1 - range.level)))
            return std::nullopt;
    if (block_marker::holds_block(text, kBlockTag)) return std::nullopt;
    return candidate_scan::splice(text, kept);
}

}  // namespace


Result<std::optional<Bytes>> strategy_try_compress(BytesView text) {
    using namespace pathtree;
    const std::size_t first = skip_json_space(text, 0);
    if (first >= text.size())
        return std::unexpected(reader::jerr(TokenError{TokenErrorKind::EofWhileParsingValue, text.size()}));
    // The decoder's walk drops whatever follows a rebuilt first value, so a text
    // with more than whitespace after it is left alone.
    const auto only_space_after = [text](std::size_t end) { return skip_json_space(text, end) == text.size(); };
    if (text[first] == '[') {
        TOVAK_TRY_ASSIGN(std::optional<ArrayBlock> whole, compress_array(text, 1));
        if (whole) {
            if (!only_space_after(whole->end) || block_marker::holds_block(text, kBlockTag)) return std::nullopt;
            return std::move(whole->bytes);
        }
    }
    // A root array that the whole-text attempt declined would decline again.
    TOVAK_TRY_ASSIGN(const std::optional<std::vector<Range>> ranges,
                     candidate_scan::find(text, first, kMaxLevel, qualifies, text[first] == '['));
    if (!ranges || ranges->empty()) return std::nullopt;
    return splice_blocks(text, *ranges);
}

}  // namespace

// PathTreeStrategy::try_compress as it was.
inline Result<std::optional<Bytes>> try_compress(BytesView text) { return strategy_try_compress(text); }

}  // namespace tovak::optimize::reference::pathtree
