// The one-walk reading: each block read in the writer's member order, its columns scanned on pointers once to
// check them and to rebuild the blocks among their values right where they stand, then streamed row by row
// into the output; so decoding reads the text about once whatever the nesting of blocks, and keeps no list of
// values. It gives up, leaving the decision to the passes, whenever its result could differ.
//
// The passes would walk every intermediate text, each within the walker's
// nesting limit; this reading checks the same by carrying, for every block,
// how deep its own text nests and how deep its region gets at any later pass.
#include <algorithm>
#include <memory>
#include <vector>

#include "compressors/optimize/shared/block_marker.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/hash_slots.hpp"
#include "compressors/optimize/shared/int_parse.hpp"
#include "compressors/optimize/shared/keyed_hash.hpp"
#include "compressors/optimize/shared/scan.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/shared/traverse.hpp"
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/columnar/rebuild.hpp"
#include "compressors/optimize/strategies/columnar/rows.hpp"

namespace tovak::optimize::columnar {

namespace {

// The deepest level at which the walker reads a non-empty container.
constexpr int kMaxLevel = Tokenizer::kMaxDepth + 1;
// How deep the reading by the letter lets an element of a column or of a
// dictionary nest: each column, and each dictionary element, is skipped with
// the tokenizer's limit.
constexpr int kColumnElementDepth = Tokenizer::kMaxDepth - 1;
constexpr int kDictElementDepth = Tokenizer::kMaxDepth;
constexpr std::size_t kOutputReserveFactor = 4;
constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
// Blocks with at most this many dictionaries find them by comparing names.
constexpr std::size_t kFewDicts = 8;

// Depth of a container holding children as deep as `deepest`, or 0 when empty.
int container_depth(bool empty, int deepest) { return empty ? 0 : 1 + deepest; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool begins_number(char c) { return c == '-' || is_digit(c) || c == 'I' || c == 'N'; }

// A decoded name: a slice of the block when it has no escapes, else of the
// block state's decoded text (views are made once all names are read).
struct TextRef {
    std::size_t offset;
    std::size_t size;
    bool decoded;
};

struct DictEntry {
    BytesView text;          // the element's text; once settled, what is written for it
    int written_depth = 0;   // as it stands in the block
    int rebuilt_depth = 0;   // the deepest it gets at any later pass
    bool settled = false;
    std::size_t arena_offset = SIZE_MAX;  // a block: its rebuilt rows, in the arena
    std::size_t arena_size = 0;
};

struct Dict {
    TextRef name_ref;
    BytesView name;
    std::uint32_t first;  // its entries: dict_entries[first, first + count)
    std::uint32_t count;
};

// One element as the rows take it: its text in the block (offset, size), a
// dictionary entry, the rows of a block rebuilt into the arena, or absent
// (size 0: no value text is empty).
struct ValueRef {
    static constexpr std::uint32_t kDictEntry = static_cast<std::uint32_t>(-1);  // offset: the entry's index
    static constexpr std::uint32_t kRebuilt = static_cast<std::uint32_t>(-2);    // offset: into the arena list

    std::uint32_t offset;
    std::uint32_t size;
};

// One column: its elements' references, a run of the block state's list.
struct ColumnScan {
    std::size_t first = 0;
    std::size_t count = 0;
};

// The rows of a block among the values, rebuilt into the arena.
struct Rebuilt {
    std::size_t offset;
    std::size_t size;
};

// What reading one block needs; kept for the next block of the same generation.
struct BlockState {
    std::string decoded;
    std::vector<TextRef> name_refs, segment_refs;
    std::vector<BytesView> names, segments;
    std::vector<KeyRef> keys;
    std::vector<Dict> dicts;
    std::vector<DictEntry> dict_entries;
    HashSlots dict_table{16};
    std::vector<std::uint64_t> absent;                           // every list, one after the other
    std::vector<std::pair<std::uint32_t, std::uint32_t>> lists;  // each list's run of absent
    std::vector<ColumnScan> columns;
    std::vector<ValueRef> values;  // every column's elements, one column after the other
    std::vector<Rebuilt> rebuilt;
    Bytes arena;  // rows of the blocks among the values
    KeyStructure structure;
    RowWriter writer;
    Bytes key_text_bytes;
    std::vector<std::size_t> key_ends;
    std::vector<BytesView> key_texts;
    std::vector<BytesView> row;
    std::string joined;

    void reset() {
        decoded.clear();
        name_refs.clear();
        segment_refs.clear();
        names.clear();
        segments.clear();
        keys.clear();
        dicts.clear();
        dict_entries.clear();
        absent.clear();
        lists.clear();
        columns.clear();
        values.clear();
        rebuilt.clear();
        arena.clear();
        key_text_bytes.clear();
        key_ends.clear();
        key_texts.clear();
    }
};

// One state per generation of nested blocks, reused by siblings.
class StatePool {
public:
    BlockState& at(std::size_t generation) {
        while (states_.size() < generation) states_.push_back(std::make_unique<BlockState>());
        BlockState& state = *states_[generation - 1];
        state.reset();
        return state;
    }

private:
    std::vector<std::unique_ptr<BlockState>> states_;
};

// How a block read: how far its text ran, how deep its text nests, and how
// deep its region nests at any later pass (its own first level being 1).
struct BlockExtent {
    std::size_t end = 0;
    int text_depth = 0;
    int rebuilt_depth = 0;
};

class BlockReader {
public:
    BlockReader(BytesView block, std::size_t generation, StatePool& pool)
        : block_(block), tok_(block), generation_(generation), pool_(pool), s_(pool.at(generation)) {}

    // Appends the rebuilt rows to `out`; nothing when in doubt.
    std::optional<BlockExtent> run(Bytes& out) {
        // Element references keep 32-bit offsets.
        if (generation_ > kMaxBlockNesting || block_.size() >= ValueRef::kRebuilt) return std::nullopt;
        if (!read_members() || !check_counts()) return std::nullopt;
        if (!write_rows(out)) return std::nullopt;
        return BlockExtent{end_, 1 + member_depth_, rows_ == 0 ? 0 : std::max(1, rebuilt_depth_)};
    }

private:
    const char* data() const { return block_.data(); }
    const char* limit() const { return block_.data() + block_.size(); }
    // Past whitespace; a compact block has none, so one comparison mostly.
    const char* space(const char* p) const {
        return p != limit() && static_cast<unsigned char>(*p) <= ' ' ? fast::skip_space(p, limit()) : p;
    }
    void member(int depth) { member_depth_ = std::max(member_depth_, depth); }

    bool read_members() {
        auto name = tok_.next_object();
        if (!name || !*name || **name != kTypeMember || !tok_.next_str()) return false;
        auto next = tok_.next_key();
        if (!next || !*next) return false;
        if (**next == kNamesMember) {
            object_form_ = true;
            if (!read_names() || !(next = tok_.next_key()) || !*next) return false;
        }
        if (**next != kKeysMember || !read_keys() || !(next = tok_.next_key()) || !*next) return false;
        if (**next == kDictMember && (!read_dicts() || !(next = tok_.next_key()) || !*next)) return false;
        if (**next == kAbsentMember && (!read_absent() || !(next = tok_.next_key()) || !*next)) return false;
        if (**next != kColsMember) return false;
        resolve_names();
        if (!read_columns()) return false;
        // "_c" must be the last member: a later one could replace what was read.
        next = tok_.next_key();
        if (!next || *next) return false;
        end_ = tok_.position();
        return true;
    }

    // The elements of the array at the tokenizer, each handed to `element(first byte)`.
    template <class Element>
    bool each_element(Element&& element) {
        auto next = tok_.next_array();
        while (next && *next) {
            if (!element(**next)) return false;
            next = tok_.array_step();
        }
        return next.has_value();
    }

    // A decoded string read from the tokenizer, kept as a reference.
    bool read_text(std::vector<TextRef>& refs) {
        auto text = tok_.next_str();
        if (!text) return false;
        refs.push_back(keep(*text));
        return true;
    }

    TextRef keep(BytesView text) {
        const std::less<const char*> before;
        if (!before(text.data(), data()) && !before(limit(), text.data() + text.size()))
            return TextRef{static_cast<std::size_t>(text.data() - data()), text.size(), false};
        s_.decoded.append(text);
        return TextRef{s_.decoded.size() - text.size(), text.size(), true};
    }

    BytesView view(const TextRef& ref) const {
        return ref.decoded ? BytesView(s_.decoded).substr(ref.offset, ref.size) : block_.substr(ref.offset, ref.size);
    }

    // Once every name is read, their views: the decoded text no longer moves.
    void resolve_names() {
        for (const TextRef& ref : s_.name_refs) s_.names.push_back(view(ref));
        for (const TextRef& ref : s_.segment_refs) s_.segments.push_back(view(ref));
        for (Dict& dict : s_.dicts) dict.name = view(dict.name_ref);
        // A later dictionary of the same name replaces an earlier one: the last is found first.
        if (s_.dicts.size() <= kFewDicts) return;
        s_.dict_table.clear();
        for (std::size_t i = s_.dicts.size(); i-- > 0;) {
            const BytesView name = s_.dicts[i].name;
            s_.dict_table.find_or_insert(keyed_hash::hash(name), i, [&](std::size_t d) { return s_.dicts[d].name == name; });
        }
    }

    bool read_names() {
        const bool ok = each_element([&](char) { return read_text(s_.name_refs); });
        member(container_depth(s_.name_refs.empty(), 0));
        return ok;
    }

    bool read_keys() {
        bool paths = false;
        const bool ok = each_element([&](char first) {
            KeyRef key{first == '[', static_cast<std::uint32_t>(s_.segment_refs.size()), 0};
            if (first == '"') {
                if (!read_text(s_.segment_refs)) return false;
            } else if (first != '[' || !each_element([&](char) { return read_text(s_.segment_refs); })) {
                return false;  // a skipped key, or a fault: left to the reading by the letter
            }
            key.count = static_cast<std::uint32_t>(s_.segment_refs.size()) - key.first;
            paths |= key.nested && key.count > 0;
            s_.keys.push_back(key);
            return true;
        });
        member(container_depth(s_.keys.empty(), paths ? 1 : 0));
        return ok;
    }

    bool read_dicts() {
        auto name = tok_.next_object();
        int deepest = -1;
        while (name && *name) {
            Dict dict{keep(**name), {}, static_cast<std::uint32_t>(s_.dict_entries.size()), 0};
            int entry_depth = -1;
            const bool ok = each_element([&](char) {
                DictEntry entry;
                const char* const start = data() + skip_json_space(block_, tok_.position());
                const char* const end = fast::skip_value_measured(start, limit(), kDictElementDepth, entry.written_depth);
                if (end == nullptr) return false;
                entry.text = BytesView(start, static_cast<std::size_t>(end - start));
                entry.rebuilt_depth = entry.written_depth;
                entry_depth = std::max(entry_depth, entry.written_depth);
                tok_.set_position(static_cast<std::size_t>(end - data()));
                s_.dict_entries.push_back(entry);
                return true;
            });
            if (!ok) return false;
            dict.count = static_cast<std::uint32_t>(s_.dict_entries.size()) - dict.first;
            deepest = std::max(deepest, container_depth(dict.count == 0, entry_depth));
            s_.dicts.push_back(dict);
            name = tok_.next_key();
        }
        member(container_depth(deepest < 0, deepest));
        return name.has_value();
    }

    bool read_absent() {
        int deepest = -1;
        const bool ok = each_element([&](char first) {
            if (first != '[') return false;
            const auto list_first = static_cast<std::uint32_t>(s_.absent.size());
            const bool read = each_element([&](char) {
                auto digits = tok_.next_number_bytes();
                if (!digits) return false;
                const auto position = int_parse::parse_u64(*digits);
                if (!position) return false;
                s_.absent.push_back(*position);
                return true;
            });
            const auto count = static_cast<std::uint32_t>(s_.absent.size()) - list_first;
            deepest = std::max(deepest, container_depth(count == 0, 0));
            s_.lists.emplace_back(list_first, count);
            return read;
        });
        member(container_depth(s_.lists.empty(), deepest));
        return ok;
    }

    // The dictionary named like the column's key, or kNone.
    std::uint32_t dict_of(const KeyRef& key) {
        if (s_.dicts.empty()) return kNone;
        s_.joined.clear();
        for (std::uint32_t i = 0; i < key.count; ++i) {
            if (i != 0) s_.joined.push_back('.');
            s_.joined.append(s_.segments[key.first + i]);
        }
        if (s_.dicts.size() <= kFewDicts) {
            for (std::size_t d = s_.dicts.size(); d-- > 0;)
                if (s_.dicts[d].name == s_.joined) return static_cast<std::uint32_t>(d);
            return kNone;
        }
        const std::size_t found = s_.dict_table.find(keyed_hash::hash(s_.joined),
                                                     [&](std::size_t d) { return s_.dicts[d].name == s_.joined; });
        return found == HashSlots::kNone ? kNone : static_cast<std::uint32_t>(found);
    }

    // The columns, each scanned once: checked, counted, the blocks among its
    // values rebuilt, depths measured. The tokenizer is just after "_c":.
    bool read_columns() {
        const char* p = fast::skip_space(data() + tok_.position(), limit());
        if (p == limit() || *p != '[') return false;
        p = fast::skip_space(p + 1, limit());
        int deepest = -1;
        if (p != limit() && *p == ']') {
            ++p;
        } else {
            for (;;) {
                if (p == limit() || *p != '[' || s_.columns.size() >= s_.keys.size()) return false;
                int column_depth = -1;
                p = scan_column(p, column_depth);
                if (p == nullptr) return false;
                deepest = std::max(deepest, container_depth(column_depth < 0, column_depth));
                p = fast::skip_space(p, limit());
                if (p == limit()) return false;
                if (*p == ']') {
                    ++p;
                    break;
                }
                if (*p != ',') return false;
                p = fast::skip_space(p + 1, limit());
            }
        }
        rows_ = object_form_ ? s_.names.size() : s_.columns.empty() ? 0 : s_.columns[0].count;
        member(container_depth(deepest < 0, deepest));
        tok_.set_position(static_cast<std::size_t>(p - data()));
        return true;
    }

    // One column from its "[" at `p`: each element checked, referenced, and
    // rebuilt when it is a block; past its "]", or nullptr. Absent elements
    // are read like the others (the compressor writes null there) and marked
    // afterwards.
    const char* scan_column(const char* p, int& deepest) {
        const std::size_t index = s_.columns.size();
        const KeyRef& key = s_.keys[index];
        const std::uint32_t dict = dict_of(key);
        ColumnScan column{s_.values.size(), 0};
        // Once the first column is read the rows are known: room for every
        // column's, within what the block can hold (an element takes two bytes).
        if (index == 1 || (index == 0 && object_form_)) {
            const std::size_t rows = object_form_ ? s_.names.size() : s_.values.size();
            s_.values.reserve(std::min(s_.values.size() + (s_.keys.size() - index) * rows, block_.size() / 2));
        }
        int rebuilt = 0;
        p = space(p + 1);
        if (p != limit() && *p == ']') {
            s_.columns.push_back(column);
            return p + 1;
        }
        for (;;) {
            if (p == limit()) return nullptr;
            int written = 0;
            int value_rebuilt = 0;
            const char* const start = p;
            ValueRef ref{static_cast<std::uint32_t>(p - data()), 0};
            p = scan_element(p, dict, ref, written, value_rebuilt);
            if (p == nullptr) return nullptr;
            if (ref.size == 0) ref.size = static_cast<std::uint32_t>(p - start);
            s_.values.push_back(ref);
            deepest = std::max(deepest, written);
            rebuilt = std::max(rebuilt, value_rebuilt);
            p = space(p);
            if (p == limit()) return nullptr;
            if (*p == ']') break;
            if (*p != ',') return nullptr;
            p = space(p + 1);
        }
        column.count = s_.values.size() - column.first;
        if (index < s_.lists.size()) {
            const auto [first, count] = s_.lists[index];
            for (std::uint32_t i = first; i < first + count; ++i)
                if (s_.absent[i] < column.count) s_.values[column.first + s_.absent[i]].size = 0;
        }
        const int chain = key.nested ? std::max<int>(1, static_cast<int>(key.count)) : 1;
        rebuilt_depth_ = std::max(rebuilt_depth_, 1 + chain + rebuilt);
        s_.columns.push_back(column);
        return p + 1;
    }

    // One element at `p`: checked, and rebuilt when it is a block; a
    // dictionary index or a rebuilt block set `ref`. Past it, or nullptr.
    const char* scan_element(const char* p, std::uint32_t dict, ValueRef& ref, int& written, int& rebuilt) {
        const char first = *p;
        if (first == 'n') return fast::skip_literal(p, limit(), "null", 4);
        if (dict != kNone && begins_number(first)) {
            std::uint64_t index = 0;
            p = parse_index(p, index);
            if (p == nullptr || index >= s_.dicts[dict].count) return nullptr;
            const std::size_t entry_index = s_.dicts[dict].first + index;
            DictEntry& entry = s_.dict_entries[entry_index];
            if (!settle(entry)) return nullptr;
            rebuilt = entry.rebuilt_depth;
            ref = ValueRef{static_cast<std::uint32_t>(entry_index), ValueRef::kDictEntry};
            return p;
        }
        if (first != '[' && first != '{') return skip_scalar(p);
        const BytesView rest(p, static_cast<std::size_t>(limit() - p));
        if (first == '{' && is_columnar_format(rest)) {
            // A block among the values: rebuilt now, one block further in.
            const std::size_t before = s_.arena.size();
            const std::optional<BlockExtent> inner = BlockReader(rest, generation_ + 1, pool_).run(s_.arena);
            if (!inner || inner->text_depth > kColumnElementDepth) return nullptr;
            ref = ValueRef{static_cast<std::uint32_t>(s_.rebuilt.size()), ValueRef::kRebuilt};
            s_.rebuilt.push_back(Rebuilt{before, s_.arena.size() - before});
            written = inner->text_depth;
            rebuilt = std::max(inner->text_depth, inner->rebuilt_depth);
            return p + inner->end;
        }
        const char* const end = fast::skip_value_measured(p, limit(), kColumnElementDepth, written);
        if (end == nullptr) return nullptr;
        rebuilt = written;
        if (holds_lookalike(BytesView(p, static_cast<std::size_t>(end - p)))) return nullptr;
        return end;
    }

    // A string, number or literal at `p`: past it, or nullptr.
    const char* skip_scalar(const char* p) const {
        switch (*p) {
        case '"': return fast::skip_string(p, limit());
        case 't': return fast::skip_literal(p, limit(), "true", 4);
        case 'f': return fast::skip_literal(p, limit(), "false", 5);
        case 'n': return fast::skip_literal(p, limit(), "null", 4);
        default: return *p == '-' || is_digit(*p) ? fast::skip_number(p, limit()) : nullptr;
        }
    }

    // A dictionary index: a plain non-negative integer, nothing else (the
    // reading by the letter names any fault).
    const char* parse_index(const char* p, std::uint64_t& index) const {
        const char* const digits = p;
        while (p != limit() && is_digit(*p)) {
            if (__builtin_mul_overflow(index, 10u, &index) || __builtin_add_overflow(index, *p - '0', &index))
                return nullptr;
            ++p;
        }
        if (p == digits || (*digits == '0' && p - digits > 1)) return nullptr;
        if (p != limit() && (*p == '.' || *p == 'e' || *p == 'E')) return nullptr;
        return p;
    }

    // A dictionary entry about to be written: a block rebuilt once, anything
    // else checked once for blocks inside it.
    bool settle(DictEntry& entry) {
        if (entry.settled) return true;
        const BytesView text = entry.text;
        if (text.front() == '{' && is_columnar_format(text)) {
            const std::size_t before = s_.arena.size();
            const std::optional<BlockExtent> inner = BlockReader(text, generation_ + 1, pool_).run(s_.arena);
            if (!inner || inner->end != text.size()) return false;
            entry.arena_offset = before;
            entry.arena_size = s_.arena.size() - before;
            entry.rebuilt_depth = std::max(inner->text_depth, inner->rebuilt_depth);
        } else if (holds_lookalike(text)) {
            return false;
        }
        entry.settled = true;
        return true;
    }

    // A container value holding a block somewhere inside: a later walk would
    // rebuild it, which this reading leaves to the passes.
    static bool holds_lookalike(BytesView text) {
        return (text.front() == '[' || text.front() == '{') && block_marker::holds_block(text, kBlockTag);
    }

    bool check_counts() const {
        if (s_.keys.empty() || s_.columns.empty() || s_.keys.size() != s_.columns.size()) return false;
        if (object_form_ && s_.names.empty()) return false;
        return std::all_of(s_.columns.begin(), s_.columns.end(), [&](const ColumnScan& c) { return c.count >= rows_; });
    }

    // The rows, streamed from the columns into `out`.
    bool write_rows(Bytes& out) {
        for (DictEntry& entry : s_.dict_entries)
            if (entry.arena_offset != SIZE_MAX) entry.text = BytesView(s_.arena).substr(entry.arena_offset, entry.arena_size);
        s_.structure.build(s_.keys, s_.segments);
        // Each column's member name, escaped once for the whole block.
        for (const KeyRef& key : s_.keys) {
            const BytesView member = key.count == 0 ? BytesView() : s_.segments[key.first + key.count - 1];
            append_key_text(member, s_.key_text_bytes);
            s_.key_ends.push_back(s_.key_text_bytes.size());
        }
        for (std::size_t i = 0, start = 0; i < s_.key_ends.size(); start = s_.key_ends[i++])
            s_.key_texts.push_back(BytesView(s_.key_text_bytes).substr(start, s_.key_ends[i] - start));
        s_.writer.reset(s_.structure, s_.key_texts, true);

        const std::size_t columns = s_.columns.size();
        s_.row.resize(columns);
        // Rows repeat their member names: room for them, within a few times the block.
        std::size_t per_row = 2;
        for (const BytesView key : s_.key_texts) per_row += key.size() + 1;
        out.reserve(out.size() + end_ + std::min(rows_ * per_row, kOutputReserveFactor * end_));
        out.push_back(object_form_ ? '{' : '[');
        for (std::size_t row = 0; row < rows_; ++row) {
            if (row != 0) out.push_back(',');
            if (object_form_) append_key_text(s_.names[row], out);
            std::size_t bytes = 0;
            for (std::size_t c = 0; c < columns; ++c)
                bytes += (s_.row[c] = value(s_.values[s_.columns[c].first + row])).size();
            if (!s_.writer.write_row(s_.row, bytes, out)) return false;
        }
        out.push_back(object_form_ ? '}' : ']');
        return true;
    }

    BytesView value(const ValueRef& ref) const {
        if (ref.size == ValueRef::kDictEntry) return s_.dict_entries[ref.offset].text;
        if (ref.size == ValueRef::kRebuilt) return BytesView(s_.arena).substr(s_.rebuilt[ref.offset].offset, s_.rebuilt[ref.offset].size);
        return BytesView(data() + ref.offset, ref.size);
    }

    BytesView block_;
    Tokenizer tok_;
    std::size_t generation_;
    StatePool& pool_;
    BlockState& s_;
    bool object_form_ = false;
    std::size_t rows_ = 0;
    std::size_t end_ = 0;
    int member_depth_ = 0;
    int rebuilt_depth_ = 0;
};

// The level of the byte at `at` in a text whose prefix before it is well-formed
// JSON: one more than the containers open there. Asked in text order, it scans
// each byte once.
class LevelScanner {
public:
    explicit LevelScanner(BytesView text) : text_(text) {}

    std::size_t level_at(std::size_t offset) {
        const char* const data = text_.data();
        while (pos_ < offset) {
            const char c = data[pos_];
            if (c == '"') {
                // Past the string: escapes hold no quote that ends it.
                const char* p = data + pos_ + 1;
                const char* const end = data + offset;
                while (p < end) {
                    p = scan::find_string_special(p, end);
                    if (p == end || *p == '"') break;
                    p += *p == '\\' ? 2 : 1;
                }
                pos_ = std::min(static_cast<std::size_t>(p - data) + 1, offset);
                continue;
            }
            if (c == '{' || c == '[') ++open_;
            else if (c == '}' || c == ']') --open_;
            ++pos_;
        }
        return open_ + 1;
    }

private:
    BytesView text_;
    std::size_t pos_ = 0;
    std::size_t open_ = 0;
};

// The walk's hook for the one-walk reading. Any doubt ends the walk with an
// error and marks it given up.
class OneWalkHook {
public:
    explicit OneWalkHook(BytesView text) : text_(text), levels_(text) {}

    bool claims(BytesView from_brace) const { return is_columnar_format(from_brace); }

    Result<std::optional<Bytes>> operator()(BytesView object) const {
        Bytes rows;
        const std::optional<BlockExtent> block = BlockReader(object, 1, pool_).run(rows);
        if (!block) return give_up();
        // The walk has read this block's text at its level; what grows deeper
        // once rebuilt must still be readable there.
        const bool root = object.data() == text_.data();
        if (root) {
            if (block->rebuilt_depth > kMaxLevel) return give_up();
        } else if (block->rebuilt_depth > block->text_depth) {
            const std::size_t level = levels_.level_at(static_cast<std::size_t>(object.data() - text_.data()));
            if (level - 1 + static_cast<std::size_t>(block->rebuilt_depth) > static_cast<std::size_t>(kMaxLevel))
                return give_up();
        }
        return rows;
    }

private:
    std::unexpected<OptimizeError> give_up() const {
        return std::unexpected(OptimizeError::decompression_failed("decode by passes"));
    }

    BytesView text_;
    mutable LevelScanner levels_;
    mutable StatePool pool_;
};

}  // namespace

std::optional<Bytes> decode_in_one_walk(BytesView text) {
    const OneWalkHook hook(text);
    Result<std::optional<Bytes>> walked = traverse::walk(text, hook);
    if (!walked) return std::nullopt;
    if (!*walked) return Bytes(text);
    return std::move(**walked);
}

}  // namespace tovak::optimize::columnar
