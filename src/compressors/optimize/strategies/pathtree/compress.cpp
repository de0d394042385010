// Path-tree compressor: finds arrays of path-keyed records, turns each into a block and splices the kept blocks in.
//
// Besides the block format's own rules, an array is declined whenever its block
// would not read back to the same records: a record without attributes, one whose
// attributes all hold objects or whose first written attribute is "_e" (its node
// would read as an inner node), a path with a segment "_e" or one that joining its
// segments does not rebuild, repeated member names (reordering would change which
// one a reader keeps), and trees too deep for the decoder's tokenizer. A text is
// never rewritten when it already holds an object the decoder would take for a
// block, nests deeper than the decoder can walk, or has more than whitespace
// after its first value.
#include <algorithm>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/path_utils.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/shared/same_bytes.hpp"
#include "compressors/optimize/shared/scan.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/shared/block_marker.hpp"
#include "compressors/optimize/shared/candidate_scan.hpp"
#include "compressors/optimize/strategies/pathtree/mod.hpp"
#include "compressors/optimize/strategies/pathtree/screen.hpp"
#include "compressors/optimize/strategies/pathtree/types.hpp"
#include "try.hpp"

namespace tovak::optimize {

namespace pathtree {

namespace {

// The decoder's walk reads back a first value nesting at most this many levels
// (the value itself being the first), so the rewritten text stays within it.
constexpr std::size_t kMaxLevel = static_cast<std::size_t>(Tokenizer::kMaxDepth);
// Levels a block puts above a record's values: the block, its root node and an
// "_e" object (counted whether or not the record's node gets one).
constexpr std::size_t kBlockOverhead = 3;
// Records with at most this many attributes are checked for repeated names pairwise.
constexpr std::size_t kPairwiseNameCheck = 16;
// Records read before the tree's lists are given room for the whole array.
constexpr std::size_t kRecordsBeforeReserve = 512;
// The least text an attribute takes (`"":0,`), and a new node (a segment's byte, or a separator).
constexpr std::size_t kLeastAttributeBytes = 5;
constexpr std::size_t kLeastNodeBytes = 1;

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
bool qualifies_exactly(BytesView text, std::size_t open) {
    Tokenizer tok(text, open);
    auto first = tok.known_array();
    if (!first || !*first || **first != '{') return false;
    auto member = find_path_member(tok);
    return member && *member;
}

// qualifies_exactly on pointers while the first element reads plainly (strings
// without escapes too); on any doubt, the exact test.
bool qualifies(BytesView text, std::size_t open) {
    const char* const end = text.data() + text.size();
    const std::optional<bool> plain =
        candidate_scan::first_element_plainly(text, open, false, [end](const char*& p) {
            using candidate_scan::Verdict;
            if (*p != '"') {
                p = fast::skip_value(p, end);
                return p != nullptr ? Verdict::Next : Verdict::Unsure;
            }
            const char* const close = scan::plain_string_end(p + 1, end);
            if (close == nullptr) return Verdict::Unsure;
            const std::string_view value(p + 1, static_cast<std::size_t>(close - (p + 1)));
            if (path_utils::is_path_value(value)) return Verdict::Yes;
            p = close + 1;
            return Verdict::Next;
        });
    return plain ? *plain : qualifies_exactly(text, open);
}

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
            deepest_value_ = 0;
            const std::size_t first_attribute = analysis_.tree.attributes().size();
            // Whether every name is the one remembered at its position, and
            // whether they all are remembered now.
            bool all_known = true;
            bool all_remembered = true;
            std::size_t members = 0;
            for (;; ++members) {
                std::string_view name;
                const Member member = known_member(tok, members, name);
                if (member == Member::End) break;
                if (member == Member::Unknown) {
                    TOVAK_TRY_ASSIGN(const std::optional<std::string_view> read,
                                     from_token(members == 0 ? tok.known_object() : tok.next_key()));
                    if (!read) break;
                    name = *read;
                    all_known = false;
                    if (borrowed(name)) remember(members, name);
                    else all_remembered = false;
                }
                TOVAK_TRY(read_member(name, tok));
            }
            // The names of the record before, which had no name twice.
            same_names_ = all_known && members == previous_members_;
            if (!accept_record(first_attribute)) return std::nullopt;
            if (++records_ == kRecordsBeforeReserve) reserve_records(tok.position());
            previous_members_ = all_remembered ? members : kUnremembered;
            TOVAK_TRY_ASSIGN(next, from_token(tok.array_step()));
        }
        return tok.position();
    }

    // Room for the records the rest of the array holds if they run as long as these did, a little more.
    void reserve_records(std::size_t position) {
        if (position == 0 || position >= text_.size()) return;
        const double per_byte = static_cast<double>(records_) / static_cast<double>(position);
        const auto records = static_cast<std::size_t>(per_byte * static_cast<double>(text_.size()) * 1.05) + 16;
        analysis_.tree.reserve(records_, records, text_.size() / kLeastAttributeBytes, text_.size() / kLeastNodeBytes);
    }

    enum class Member : std::uint8_t { End, Known, Unknown };

    // At the record's "{" (position 0) or just after a member value: End, the
    // tokenizer past the record's "}"; Known, with the name, when its bytes
    // are those of the plain name the last record had at this position, the
    // tokenizer past its colon; else Unknown, the tokenizer where it was.
    Member known_member(Tokenizer& tok, std::size_t position, std::string_view& name) const {
        const char* const data = text_.data();
        const char* const end = data + text_.size();
        const char* p = fast::skip_space(data + tok.position() + (position == 0 ? 1 : 0), end);
        if (p == end) return Member::Unknown;
        if (*p == '}') {
            tok.set_position(static_cast<std::size_t>(p + 1 - data));
            return Member::End;
        }
        if (position != 0) {
            if (*p != ',') return Member::Unknown;
            p = fast::skip_space(p + 1, end);
        }
        if (position >= recent_.size() || recent_[position].data() == nullptr) return Member::Unknown;
        const std::string_view known = recent_[position];
        const std::size_t quoted = known.size() + 2;
        if (static_cast<std::size_t>(end - p) <= quoted || !same_bytes(p, known.data() - 1, quoted))
            return Member::Unknown;
        p = fast::skip_space(p + quoted, end);
        if (p == end || *p != ':') return Member::Unknown;
        tok.set_position(static_cast<std::size_t>(p + 1 - data));
        name = known;
        return Member::Known;
    }

    // A name read from the text between its quotes, for known_member.
    void remember(std::size_t position, std::string_view name) {
        if (position >= recent_.size()) recent_.resize(position + 1);
        recent_[position] = name;
    }

    // True for a view into the text itself (a string without escapes), which
    // outlives the analysis; decoded ones live in the tokenizer's scratch.
    bool borrowed(std::string_view view) const {
        const std::less<const char*> before;
        return !before(view.data(), text_.data()) && !before(text_.data() + text_.size(), view.data() + view.size());
    }

    // The string at the tokenizer: a view of the text when it has no escapes,
    // else as the tokenizer decodes it.
    Result<std::string_view> read_string(Tokenizer& tok) const {
        const char* const data = text_.data();
        const char* const end = data + text_.size();
        const char* const open = data + tok.position();
        if (const char* const close = scan::plain_string_end(open + 1, end)) {
            tok.set_position(static_cast<std::size_t>(close + 1 - data));
            return std::string_view(open + 1, static_cast<std::size_t>(close - (open + 1)));
        }
        return from_token(tok.next_str());
    }

    // `name` may sit in the tokenizer's scratch, so it is used or copied before a string value is read.
    Result<void> read_member(std::string_view name, Tokenizer& tok) {
        TOVAK_TRY_ASSIGN(const char first, from_token(tok.peek()));
        if (name == analysis_.path_member) {
            // A second path member, or one that is no string, would come back
            // next to the path and change what a reader takes for it.
            repeated_path_member_ |= has_path_ || first != '"';
            if (first != '"') return from_token(tok.known_skip());
            TOVAK_TRY_ASSIGN(const std::string_view path, read_string(tok));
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
        // Skipped and measured in one go; a fault is named by the tokenizer's own skip.
        int depth = 0;
        const char* const data = text_.data();
        const char* const after = fast::skip_value_measured(data + start, data + text_.size(), Tokenizer::kMaxDepth, depth);
        if (after == nullptr) return from_token(tok.known_skip());
        tok.set_position(static_cast<std::size_t>(after - data));
        deepest_value_ = std::max(deepest_value_, depth);
        analysis_.tree.attributes().push_back(Attribute{kept, tok.slice_to_current(start)});
        return {};
    }

    bool accept_record(std::size_t first_attribute) {
        if (!has_path_ || repeated_path_member_) return false;
        const std::vector<Attribute>& all = analysis_.tree.attributes();
        const std::span<const Attribute> record(all.data() + first_attribute, all.size() - first_attribute);
        if (record.empty() || !leaf_reads_back(record) || (!same_names_ && has_repeated_name(record, names_)))
            return false;
        if (!split_path()) return false;
        const std::size_t value_budget = depth_budget_ - kBlockOverhead - segments_.size();
        if (static_cast<std::size_t>(deepest_value_) > value_budget) return false;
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
        analysis_.tree.write_root(writer.raw_value_buffer());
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
    int deepest_value_ = 0;  // the deepest nesting among the record's attribute values
    std::size_t records_ = 0;  // records accepted so far
    std::vector<std::string_view> recent_;  // by member position, the plain name met there last
    static constexpr std::size_t kUnremembered = static_cast<std::size_t>(-1);
    std::size_t previous_members_ = kUnremembered;  // members of the record before, when recent_ holds all their names
    bool same_names_ = false;                       // the record has the names of the one before, in order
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

}  // namespace pathtree

// Without a string that is_path_value accepts, nothing qualifies and the
// whole-text attempt finds no path member: a decline, or a fault.
std::unique_ptr<TextScreen> PathTreeStrategy::screen(BytesView text) const { return pathtree::path_screen(text); }

Result<std::optional<Bytes>> PathTreeStrategy::try_compress(BytesView text) const {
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

}  // namespace tovak::optimize
