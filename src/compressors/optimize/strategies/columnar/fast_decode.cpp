// The one-walk reading: each block read in the writer's member order, its columns scanned on pointers once
// (checked, referenced, the blocks among their values read the same way), then its rows written straight into
// the output, each block among the values written in place when its row comes; so the text is read about once
// and every output byte written once, whatever the nesting of blocks. It gives up, leaving the decision to the
// passes, whenever its result could differ.
//
// The passes would walk every intermediate text, each within the walker's
// nesting limit; this reading checks the same by carrying, for every block,
// how deep its own text nests and how deep its region gets at any later pass.
#include <algorithm>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "compressors/optimize/shared/block_marker.hpp"
#include "compressors/optimize/shared/byte_arena.hpp"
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
// The value standing for a block among a row's values: not absent, not null.
constexpr BytesView kBlockValue = "{";

// Depth of a container holding children as deep as `deepest`, or 0 when empty.
int container_depth(bool empty, int deepest) { return empty ? 0 : 1 + deepest; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool begins_number(char c) { return c == '-' || is_digit(c) || c == 'I' || c == 'N'; }

// A run of one of a generation's lists.
struct Run {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

struct DictEntry {
    BytesView text;                // the element's text
    int written_depth = 0;         // as it stands in the block
    int rebuilt_depth = 0;         // the deepest it gets at any later pass
    bool settled = false;          // checked (or read as a block) for writing
    std::uint32_t block = kNone;   // a block: its index among the next generation's
};

struct Dict {
    BytesView name;
    Run entries;
};

// One element as the rows take it: its text in the block (offset, size), a
// dictionary entry, a block among the values, or absent (size 0: no value
// text is empty).
struct ValueRef {
    static constexpr std::uint32_t kDictEntry = static_cast<std::uint32_t>(-1);  // offset: the entry's index
    static constexpr std::uint32_t kBlock = static_cast<std::uint32_t>(-2);      // offset: the block's index

    std::uint32_t offset;
    std::uint32_t size;
};

// One block as read: where its parts stand in its generation's lists, and how
// deep it nests as written and once rebuilt.
struct BlockInfo {
    BytesView text;
    bool object_form = false;
    std::size_t rows = 0;
    std::size_t end = 0;    // how far its text ran
    int text_depth = 0;     // how deep its text nests
    int rebuilt_depth = 0;  // how deep its region nests at any later pass, its first level being 1
    Run names, keys, dicts, lists, columns;
};

// Everything read from the blocks of one generation (the walk's block is the
// first, the blocks among its values the second, ...), kept until the walk's
// block is written, then emptied for the next one; and the scratch that one
// block of the generation uses while it is read or written.
struct Generation {
    std::vector<BlockInfo> blocks;
    std::vector<BytesView> names, segments;
    std::vector<KeyRef> keys;  // segments: runs of `segments`
    std::vector<Dict> dicts;
    std::vector<DictEntry> entries;
    std::vector<std::uint64_t> absent;
    std::vector<Run> lists;     // runs of `absent`
    std::vector<Run> columns;   // runs of `values`
    std::vector<ValueRef> values;
    ByteArena decoded;          // names that held escapes

    HashSlots dict_table{16};
    std::string joined;
    KeyStructure structure;
    RowWriter writer;
    Bytes key_text_bytes;
    std::vector<std::size_t> key_ends;
    std::vector<BytesView> key_texts;
    std::vector<BytesView> row;
    std::vector<std::uint32_t> row_blocks;

    void clear() {
        blocks.clear();
        names.clear();
        segments.clear();
        keys.clear();
        dicts.clear();
        entries.clear();
        absent.clear();
        lists.clear();
        columns.clear();
        values.clear();
        decoded.clear();
    }
};

class Generations {
public:
    Generation& at(std::size_t generation) {
        while (all_.size() < generation) all_.push_back(std::make_unique<Generation>());
        return *all_[generation - 1];
    }
    void clear() {
        for (auto& g : all_) g->clear();
    }

private:
    std::vector<std::unique_ptr<Generation>> all_;
};

// Reads one block into its generation's lists, and the blocks among its
// values into the next generation's.
class BlockReader {
public:
    BlockReader(BytesView block, std::size_t generation, Generations& generations)
        : block_(block),
          tok_(block),
          generation_(generation),
          generations_(generations),
          g_(generations.at(generation)) {}

    // The block's index in its generation, or kNone when in doubt.
    std::uint32_t run() {
        // Element references keep 32-bit offsets.
        if (generation_ > kMaxBlockNesting || block_.size() >= ValueRef::kBlock) return kNone;
        b_.text = block_;
        if (!read_members() || !check_counts()) return kNone;
        b_.rows = rows_;
        b_.end = end_;
        b_.text_depth = 1 + member_depth_;
        b_.rebuilt_depth = rows_ == 0 ? 0 : std::max(1, rebuilt_depth_);
        g_.blocks.push_back(b_);
        return static_cast<std::uint32_t>(g_.blocks.size() - 1);
    }

private:
    const char* data() const { return block_.data(); }
    const char* limit() const { return block_.data() + block_.size(); }
    // Past whitespace; a compact block has none, so one comparison mostly.
    const char* space(const char* p) const {
        return p != limit() && static_cast<unsigned char>(*p) <= ' ' ? fast::skip_space(p, limit()) : p;
    }
    void member(int depth) { member_depth_ = std::max(member_depth_, depth); }
    template <class T>
    static std::uint32_t size_of(const std::vector<T>& list) {
        return static_cast<std::uint32_t>(list.size());
    }

    bool read_members() {
        auto name = tok_.next_object();
        if (!name || !*name || **name != kTypeMember || !tok_.next_str()) return false;
        auto next = tok_.next_key();
        if (!next || !*next) return false;
        b_.names.first = size_of(g_.names);
        if (**next == kNamesMember) {
            b_.object_form = true;
            if (!read_names() || !(next = tok_.next_key()) || !*next) return false;
        }
        if (**next != kKeysMember || !read_keys() || !(next = tok_.next_key()) || !*next) return false;
        b_.dicts.first = size_of(g_.dicts);
        if (**next == kDictMember && (!read_dicts() || !(next = tok_.next_key()) || !*next)) return false;
        b_.lists.first = size_of(g_.lists);
        if (**next == kAbsentMember && (!read_absent() || !(next = tok_.next_key()) || !*next)) return false;
        if (**next != kColsMember) return false;
        index_dicts();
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

    // A decoded name kept: a view of the block when it held no escape, else a copy.
    BytesView keep(BytesView text) {
        const std::less<const char*> before;
        if (!before(text.data(), data()) && !before(limit(), text.data() + text.size())) return text;
        return g_.decoded.store(text);
    }

    bool read_text(std::vector<BytesView>& list) {
        auto text = tok_.next_str();
        if (!text) return false;
        list.push_back(keep(*text));
        return true;
    }

    bool read_names() {
        const bool ok = each_element([&](char) { return read_text(g_.names); });
        b_.names.count = size_of(g_.names) - b_.names.first;
        member(container_depth(b_.names.count == 0, 0));
        return ok;
    }

    bool read_keys() {
        b_.keys.first = size_of(g_.keys);
        bool paths = false;
        const bool ok = each_element([&](char first) {
            KeyRef key{first == '[', size_of(g_.segments), 0};
            if (first == '"') {
                if (!read_text(g_.segments)) return false;
            } else if (first != '[' || !each_element([&](char) { return read_text(g_.segments); })) {
                return false;  // a skipped key, or a fault: left to the reading by the letter
            }
            key.count = size_of(g_.segments) - key.first;
            paths |= key.nested && key.count > 0;
            g_.keys.push_back(key);
            return true;
        });
        b_.keys.count = size_of(g_.keys) - b_.keys.first;
        member(container_depth(b_.keys.count == 0, paths ? 1 : 0));
        return ok;
    }

    bool read_dicts() {
        auto name = tok_.next_object();
        int deepest = -1;
        while (name && *name) {
            Dict dict{keep(**name), Run{size_of(g_.entries), 0}};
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
                g_.entries.push_back(entry);
                return true;
            });
            if (!ok) return false;
            dict.entries.count = size_of(g_.entries) - dict.entries.first;
            deepest = std::max(deepest, container_depth(dict.entries.count == 0, entry_depth));
            g_.dicts.push_back(dict);
            name = tok_.next_key();
        }
        b_.dicts.count = size_of(g_.dicts) - b_.dicts.first;
        member(container_depth(deepest < 0, deepest));
        return name.has_value();
    }

    bool read_absent() {
        int deepest = -1;
        const bool ok = each_element([&](char first) {
            if (first != '[') return false;
            Run list{size_of(g_.absent), 0};
            const bool read = each_element([&](char) {
                auto digits = tok_.next_number_bytes();
                if (!digits) return false;
                const auto position = int_parse::parse_u64(*digits);
                if (!position) return false;
                g_.absent.push_back(*position);
                return true;
            });
            list.count = size_of(g_.absent) - list.first;
            deepest = std::max(deepest, container_depth(list.count == 0, 0));
            g_.lists.push_back(list);
            return read;
        });
        b_.lists.count = size_of(g_.lists) - b_.lists.first;
        member(container_depth(b_.lists.count == 0, deepest));
        return ok;
    }

    std::span<const Dict> dicts() const {
        return std::span<const Dict>(g_.dicts).subspan(b_.dicts.first, b_.dicts.count);
    }

    // A later dictionary of the same name replaces an earlier one: the last is found first.
    void index_dicts() {
        if (b_.dicts.count <= kFewDicts) return;
        g_.dict_table.clear();
        const std::span<const Dict> all = dicts();
        for (std::size_t i = all.size(); i-- > 0;) {
            const BytesView name = all[i].name;
            g_.dict_table.find_or_insert(keyed_hash::hash(name), i, [&](std::size_t d) { return all[d].name == name; });
        }
    }

    // The dictionary named like the column's key (its index in the block's run), or kNone.
    std::uint32_t dict_of(const KeyRef& key) {
        if (b_.dicts.count == 0) return kNone;
        g_.joined.clear();
        for (std::uint32_t i = 0; i < key.count; ++i) {
            if (i != 0) g_.joined.push_back('.');
            g_.joined.append(g_.segments[key.first + i]);
        }
        const std::span<const Dict> all = dicts();
        if (all.size() <= kFewDicts) {
            for (std::size_t d = all.size(); d-- > 0;)
                if (all[d].name == g_.joined) return static_cast<std::uint32_t>(d);
            return kNone;
        }
        const std::size_t found =
            g_.dict_table.find(keyed_hash::hash(g_.joined), [&](std::size_t d) { return all[d].name == g_.joined; });
        return found == HashSlots::kNone ? kNone : static_cast<std::uint32_t>(found);
    }

    // The columns, each scanned once. The tokenizer is just after "_c":.
    bool read_columns() {
        b_.columns.first = size_of(g_.columns);
        const char* p = space(data() + tok_.position());
        if (p == limit() || *p != '[') return false;
        p = space(p + 1);
        int deepest = -1;
        if (p != limit() && *p == ']') {
            ++p;
        } else {
            for (;;) {
                if (p == limit() || *p != '[' || size_of(g_.columns) - b_.columns.first >= b_.keys.count) return false;
                int column_depth = -1;
                p = scan_column(p, column_depth);
                if (p == nullptr) return false;
                deepest = std::max(deepest, container_depth(column_depth < 0, column_depth));
                p = space(p);
                if (p == limit()) return false;
                if (*p == ']') {
                    ++p;
                    break;
                }
                if (*p != ',') return false;
                p = space(p + 1);
            }
        }
        b_.columns.count = size_of(g_.columns) - b_.columns.first;
        rows_ = b_.object_form ? b_.names.count : b_.columns.count == 0 ? 0 : g_.columns[b_.columns.first].count;
        member(container_depth(deepest < 0, deepest));
        tok_.set_position(static_cast<std::size_t>(p - data()));
        return true;
    }

    // One column from its "[" at `p`: each element checked and referenced,
    // a block among them read; past its "]", or nullptr. Absent elements are
    // read like the others (the compressor writes null there) and marked
    // afterwards.
    const char* scan_column(const char* p, int& deepest) {
        const std::size_t index = g_.columns.size() - b_.columns.first;
        const KeyRef key = g_.keys[b_.keys.first + index];
        const std::uint32_t dict = dict_of(key);
        Run column{size_of(g_.values), 0};
        int rebuilt = 0;
        p = space(p + 1);
        if (p != limit() && *p == ']') {
            g_.columns.push_back(column);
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
            g_.values.push_back(ref);
            deepest = std::max(deepest, written);
            rebuilt = std::max(rebuilt, value_rebuilt);
            p = space(p);
            if (p == limit()) return nullptr;
            if (*p == ']') break;
            if (*p != ',') return nullptr;
            p = space(p + 1);
        }
        column.count = size_of(g_.values) - column.first;
        if (index < b_.lists.count) {
            const Run list = g_.lists[b_.lists.first + index];
            for (std::uint32_t i = list.first; i < list.first + list.count; ++i)
                if (g_.absent[i] < column.count) g_.values[column.first + g_.absent[i]].size = 0;
        }
        const int chain = key.nested ? std::max<int>(1, static_cast<int>(key.count)) : 1;
        rebuilt_depth_ = std::max(rebuilt_depth_, 1 + chain + rebuilt);
        g_.columns.push_back(column);
        return p + 1;
    }

    // One element at `p`, checked; a dictionary index or a block sets `ref`.
    // Past it, or nullptr.
    const char* scan_element(const char* p, std::uint32_t dict, ValueRef& ref, int& written, int& rebuilt) {
        const char first = *p;
        if (first == 'n') return fast::skip_literal(p, limit(), "null", 4);
        if (dict != kNone && begins_number(first)) {
            std::uint64_t index = 0;
            p = parse_index(p, index);
            const Dict& d = g_.dicts[b_.dicts.first + dict];
            if (p == nullptr || index >= d.entries.count) return nullptr;
            const std::size_t entry_index = d.entries.first + index;
            if (!settle(g_.entries[entry_index])) return nullptr;
            rebuilt = g_.entries[entry_index].rebuilt_depth;
            ref = ValueRef{static_cast<std::uint32_t>(entry_index), ValueRef::kDictEntry};
            return p;
        }
        if (first != '[' && first != '{') return skip_scalar(p);
        const BytesView rest(p, static_cast<std::size_t>(limit() - p));
        if (first == '{' && is_columnar_format(rest)) {
            // A block among the values: read now, one generation further in.
            const std::uint32_t inner = BlockReader(rest, generation_ + 1, generations_).run();
            if (inner == kNone) return nullptr;
            const BlockInfo& info = generations_.at(generation_ + 1).blocks[inner];
            if (info.text_depth > kColumnElementDepth) return nullptr;
            ref = ValueRef{inner, ValueRef::kBlock};
            written = info.text_depth;
            rebuilt = std::max(info.text_depth, info.rebuilt_depth);
            return p + info.end;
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

    // A dictionary entry about to be written: a block read once, anything
    // else checked once for blocks inside it.
    bool settle(DictEntry& entry) {
        if (entry.settled) return true;
        const BytesView text = entry.text;
        if (text.front() == '{' && is_columnar_format(text)) {
            const std::uint32_t inner = BlockReader(text, generation_ + 1, generations_).run();
            if (inner == kNone) return false;
            const BlockInfo& info = generations_.at(generation_ + 1).blocks[inner];
            if (info.end != text.size()) return false;
            entry.block = inner;
            entry.rebuilt_depth = std::max(info.text_depth, info.rebuilt_depth);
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
        if (b_.keys.count == 0 || b_.columns.count == 0 || b_.keys.count != b_.columns.count) return false;
        if (b_.object_form && b_.names.count == 0) return false;
        for (std::uint32_t c = 0; c < b_.columns.count; ++c)
            if (g_.columns[b_.columns.first + c].count < rows_) return false;
        return true;
    }

    BytesView block_;
    Tokenizer tok_;
    std::size_t generation_;
    Generations& generations_;
    Generation& g_;
    BlockInfo b_;
    std::size_t rows_ = 0;
    std::size_t end_ = 0;
    int member_depth_ = 0;
    int rebuilt_depth_ = 0;
};

// Writes blocks read by BlockReader, the blocks among their values in place.
class RowsWriter {
public:
    explicit RowsWriter(Generations& generations) : generations_(generations) {}

    // The rows of block `index` of `generation`, appended to `out`. False when in doubt.
    bool write(std::size_t generation, std::uint32_t index, Bytes& out) {
        Generation& g = generations_.at(generation);
        const BlockInfo& b = g.blocks[index];
        const std::span<const KeyRef> keys = std::span<const KeyRef>(g.keys).subspan(b.keys.first, b.keys.count);
        g.structure.build(keys, g.segments);
        // Each column's member name, escaped once for the whole block.
        g.key_text_bytes.clear();
        g.key_ends.clear();
        g.key_texts.clear();
        for (const KeyRef& key : keys) {
            const BytesView member = key.count == 0 ? BytesView() : g.segments[key.first + key.count - 1];
            append_key_text(member, g.key_text_bytes);
            g.key_ends.push_back(g.key_text_bytes.size());
        }
        for (std::size_t i = 0, start = 0; i < g.key_ends.size(); start = g.key_ends[i++])
            g.key_texts.push_back(BytesView(g.key_text_bytes).substr(start, g.key_ends[i] - start));
        g.writer.reset(g.structure, g.key_texts, true);

        const std::size_t columns = b.columns.count;
        g.row.resize(columns);
        g.row_blocks.resize(columns);
        bool inner_blocks = false;
        // Rows repeat their member names: room for them, within a few times the block.
        std::size_t per_row = 2;
        for (const BytesView key : g.key_texts) per_row += key.size() + 1;
        out.reserve(out.size() + b.end + std::min(b.rows * per_row, kOutputReserveFactor * b.end));
        out.push_back(b.object_form ? '{' : '[');
        for (std::size_t row = 0; row < b.rows; ++row) {
            if (row != 0) out.push_back(',');
            if (b.object_form) append_key_text(g.names[b.names.first + row], out);
            std::size_t bytes = 0;
            for (std::size_t c = 0; c < columns; ++c) {
                const ValueRef& ref = g.values[g.columns[b.columns.first + c].first + row];
                std::uint32_t block = kNone;
                BytesView value;
                if (ref.size == ValueRef::kBlock) {
                    block = ref.offset;
                } else if (ref.size == ValueRef::kDictEntry) {
                    const DictEntry& entry = g.entries[ref.offset];
                    block = entry.block;
                    value = entry.text;
                } else {
                    value = BytesView(b.text.data() + ref.offset, ref.size);
                }
                if (block != kNone) value = kBlockValue;
                inner_blocks |= block != kNone;
                g.row[c] = value;
                g.row_blocks[c] = block == kNone ? RowWriter::kNoBlock : block;
                bytes += value.size();
            }
            const NestedWriter nested{write_inner, &nested_context(generation)};
            const auto written = inner_blocks ? g.writer.write_row(g.row, bytes, out, g.row_blocks, nested)
                                              : g.writer.write_row(g.row, bytes, out);
            if (!written) return false;
        }
        out.push_back(b.object_form ? '}' : ']');
        return true;
    }

private:
    struct Context {
        RowsWriter* writer;
        std::size_t generation;  // of the blocks it writes
    };

    Context& nested_context(std::size_t generation) {
        while (contexts_.size() < generation) contexts_.push_back(Context{this, contexts_.size() + 2});
        return contexts_[generation - 1];
    }

    static bool write_inner(void* context, std::uint32_t block, Bytes& out) {
        auto* c = static_cast<Context*>(context);
        return c->writer->write(c->generation, block, out);
    }

    Generations& generations_;
    std::deque<Context> contexts_;  // never moved: handed out by address
};

// The walk's hook for the one-walk reading: every block is handed over whole,
// its rows written straight into the walk's output. Any doubt leaves the walk
// unsure, and the passes decide.
class OneWalkHook {
public:
    bool may_claim(BytesView raw_name) const { return block_marker::may_be_type_member(raw_name); }
    bool claims(BytesView from_brace) const { return is_columnar_format(from_brace); }

    std::optional<std::size_t> replace_into(BytesView from_brace, int level, Bytes& out) const {
        generations_.clear();
        const std::uint32_t block = BlockReader(from_brace, 1, generations_).run();
        if (block == kNone) return std::nullopt;
        const BlockInfo& info = generations_.at(1).blocks[block];
        if (!fits(info, level) || !RowsWriter(generations_).write(1, block, out)) return std::nullopt;
        return info.end;
    }

    // Blocks are only taken whole: one that cannot be ends the walk.
    Result<std::optional<Bytes>> operator()(BytesView) const {
        return std::unexpected(OptimizeError::decompression_failed("decode by passes"));
    }

private:
    // The walk reads a block's text within the nesting left at its level (the
    // outermost value is not skipped); what grows deeper once rebuilt must
    // still be readable there.
    static bool fits(const BlockInfo& block, int level) {
        if (level > 1 && block.text_depth > traverse::nesting_budget(level)) return false;
        return level - 1 + block.rebuilt_depth <= kMaxLevel;
    }

    mutable Generations generations_;
};

}  // namespace

std::optional<Bytes> decode_in_one_walk(BytesView text) {
    std::optional<traverse::WalkResult> walked = traverse::walk_fast(text, OneWalkHook{});
    if (!walked || !*walked) return std::nullopt;
    std::optional<Bytes>& rebuilt = **walked;
    return rebuilt ? std::move(*rebuilt) : Bytes(text);
}

}  // namespace tovak::optimize::columnar
