// Frozen copy of the columnar compressor as it stood before the compression-speed work
// (main at da21727): the oracle that the product's columnar compressor must agree with, byte
// for byte, decline for decline and error for error, on generated documents and
// under fuzzing. Everything is local to the including translation unit. Not to
// be edited except to keep it compiling against the shared helpers.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "bytes.hpp"
#include "candidate_scan.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/block_marker.hpp"
#include "compressors/optimize/shared/byte_arena.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/hash_slots.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/keyed_hash.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/shared/scan.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/columnar/rebuild.hpp"
#include "compressors/optimize/strategies/columnar/types.hpp"
#include "try.hpp"

namespace tovak::optimize::reference::columnar {
namespace {

using optimize::is_columnar_format;
using optimize::columnar::kAbsentMember;
using optimize::columnar::kBlockTag;
using optimize::columnar::kColsMember;
using optimize::columnar::kDictMember;
using optimize::columnar::kKeysMember;
using optimize::columnar::kMaxBlockNesting;
using optimize::columnar::kNamesMember;
using optimize::columnar::kTypeMember;
namespace candidate_scan = reference::candidate_scan;

// ---- strategies/columnar/columns.hpp

enum class EntryKind : std::uint8_t {
    Absent,  // the row has no member here
    Null,    // the member is null
    Object,  // the member is an object: the marker 1, or its own text when the column gets no descendants
    Value,   // any other value, an array that became a block included
};

// One entry of a column: its kind, and the exact text it stands for (a slice of
// the input, or a nested array's block).
struct Entry {
    const char* data = nullptr;
    std::uint32_t size = 0;
    EntryKind kind = EntryKind::Absent;

    BytesView text() const { return {data, size}; }
};

// A column: a member name below its parent column (kRow: the row object itself).
struct Column {
    static constexpr std::size_t kRow = static_cast<std::size_t>(-1);
    static constexpr std::size_t kNever = static_cast<std::size_t>(-1);

    std::size_t parent = kRow;
    BytesView segment;         // the decoded member name
    BytesView name;            // the column's name: segments joined with "."
    std::size_t chain = 1;     // members from the row down to this one, itself included
    bool nested = false;       // its key is a path (the member held an object, or it lies inside one)
    bool has_descendants = false;
    bool holds_object = false;
    bool holds_value = false;  // a value that is neither an object nor null
    std::size_t seen_row = kNever;
    std::vector<Entry> entries;  // one per row taken so far
    // The member columns met, in order, in the last object flattened at this column.
    std::vector<std::uint32_t> member_order;

    // Made new for another array, its lists' storage kept.
    void reset() {
        parent = kRow;
        segment = name = BytesView();
        chain = 1;
        nested = has_descendants = holds_object = holds_value = false;
        seen_row = kNever;
        entries.clear();
        member_order.clear();
    }
};

// The text an entry is written as: an object's marker 1 under a column with
// descendants (it reads back as the object of its children), else its own text.
inline BytesView written_text(const Column& column, const Entry& entry) {
    if (entry.kind == EntryKind::Object && column.has_descendants) return "1";
    return entry.text();
}

// A column's dictionary: its texts and its entries' indices, runs of the scratch lists.
struct DictPlan {
    bool has = false;
    std::size_t first_text = 0;
    std::size_t text_count = 0;
    std::size_t first_index = 0;
};

// What writing a block needs, kept for the next block.
struct BlockScratch {
    HashSlots table{16};
    std::vector<BytesView> texts;
    std::vector<std::uint32_t> indices;
    std::vector<DictPlan> plans;
    std::vector<BytesView> path;
    Bytes out;
};

// A block's writer reserves at most this much before it grows.
inline constexpr std::size_t kMaxBlockReserve = std::size_t{64} << 20;

// The block over `columns`, "_n" holding `names` when given, written into
// scratch.out; no value once it reaches `limit` bytes, as it would not be kept.
std::optional<BytesView> write_block(std::span<const Column> columns, std::optional<std::span<const BytesView>> names,
                                     std::size_t limit, BlockScratch& scratch);

// ---- strategies/columnar/block_writer.cpp

namespace {

// Decimal digits of the largest index of `distinct` texts, counted in integers.
std::size_t index_digits(std::size_t distinct) {
    std::size_t largest = distinct < 2 ? 0 : distinct - 1;
    std::size_t digits = 1;
    while (largest >= 10) {
        largest /= 10;
        ++digits;
    }
    return digits;
}

// Columns with at most this many texts find repeats by comparing them.
constexpr std::size_t kCompareDirectly = 8;

bool counted(const Entry& entry) { return entry.kind != EntryKind::Absent && entry.kind != EntryKind::Null; }

// build_dictionaries for one column: true when its distinct texts and n
// indices take fewer bytes than the n texts themselves. The texts (in order of
// first appearance) and each entry's index are appended to the scratch lists.
bool build_dictionary(const Column& column, BlockScratch& scratch, DictPlan& plan) {
    std::size_t n = 0;
    std::size_t total = 0;
    for (const Entry& entry : column.entries) {
        if (!counted(entry)) continue;
        ++n;
        total += written_text(column, entry).size();
    }
    if (n < 2) return false;
    plan.first_text = scratch.texts.size();
    plan.first_index = scratch.indices.size();
    scratch.indices.resize(plan.first_index + column.entries.size());
    // A few texts are compared directly; more are found by keyed hash.
    const bool hashed = n > kCompareDirectly;
    if (hashed) scratch.table.clear();
    std::size_t dict_bytes = 0;
    const auto give_up = [&] {
        scratch.texts.resize(plan.first_text);
        scratch.indices.resize(plan.first_index);
        return false;
    };
    for (std::size_t row = 0; row < column.entries.size(); ++row) {
        const Entry& entry = column.entries[row];
        if (!counted(entry)) continue;
        const BytesView text = written_text(column, entry);
        const std::size_t next = scratch.texts.size() - plan.first_text;
        const auto same = [&](std::size_t index) { return scratch.texts[plan.first_text + index] == text; };
        std::size_t index = 0;
        bool inserted = false;
        if (hashed) {
            std::tie(index, inserted) = scratch.table.find_or_insert(keyed_hash::hash(text), next, same);
        } else {
            while (index < next && !same(index)) ++index;
            inserted = index == next;
        }
        if (inserted) {
            scratch.texts.push_back(text);
            dict_bytes += text.size();
            // Both terms only grow: once they reach the total, no dictionary can pay.
            if (dict_bytes + n * index_digits(next + 1) >= total) return give_up();
        }
        scratch.indices[plan.first_index + row] = static_cast<std::uint32_t>(index);
    }
    plan.text_count = scratch.texts.size() - plan.first_text;
    return true;
}

// compute_absent_positions: whether any entry of any column is absent.
bool any_absent(std::span<const Column> columns) {
    return std::any_of(columns.begin(), columns.end(), [](const Column& column) {
        return std::any_of(column.entries.begin(), column.entries.end(),
                           [](const Entry& e) { return e.kind == EntryKind::Absent; });
    });
}

// ColKey::write_json: a plain key as a string, a path as the array of its segments.
void write_key(std::span<const Column> columns, const Column& column, std::vector<BytesView>& path,
               JsonWriter& writer) {
    if (!column.nested) {
        writer.string(column.segment);
        return;
    }
    path.clear();
    for (const Column* c = &column;; c = &columns[c->parent]) {
        path.push_back(c->segment);
        if (c->parent == Column::kRow) break;
    }
    writer.begin_array();
    for (auto it = path.rbegin(); it != path.rend(); ++it) writer.string(*it);
    writer.end_array();
}

void write_absent_field(std::span<const Column> columns, JsonWriter& writer) {
    writer.key(kAbsentMember);
    writer.begin_array();
    for (const Column& column : columns) {
        writer.begin_array();
        for (std::size_t row = 0; row < column.entries.size(); ++row)
            if (column.entries[row].kind == EntryKind::Absent) writer.i64(static_cast<std::int64_t>(row));
        writer.end_array();
    }
    writer.end_array();
}

// write_cols for one column, straight into the block's bytes: an absent entry
// or null as null, an entry of a dictionary column as its index, any other as
// its text.
void write_column(const Column& column, const DictPlan& plan, const BlockScratch& scratch, Bytes& out) {
    out.push_back('[');
    for (std::size_t row = 0; row < column.entries.size(); ++row) {
        if (row != 0) out.push_back(',');
        const Entry& entry = column.entries[row];
        if (!counted(entry)) {
            out.append("null", 4);
        } else if (plan.has) {
            char digits[10];
            const auto end = std::to_chars(digits, digits + sizeof digits, scratch.indices[plan.first_index + row]).ptr;
            out.append(digits, static_cast<std::size_t>(end - digits));
        } else {
            out.append(written_text(column, entry));
        }
    }
    out.push_back(']');
}

}  // namespace

std::optional<BytesView> write_block(std::span<const Column> columns, std::optional<std::span<const BytesView>> names,
                                     std::size_t limit, BlockScratch& scratch) {
    scratch.texts.clear();
    scratch.indices.clear();
    scratch.plans.assign(columns.size(), DictPlan{});
    bool any_dict = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        scratch.plans[i].has = build_dictionary(columns[i], scratch, scratch.plans[i]);
        any_dict |= scratch.plans[i].has;
    }

    // A block worth keeping is shorter than `limit`: one allocation, as a rule.
    JsonWriter writer = JsonWriter::over(std::move(scratch.out), std::min(limit, kMaxBlockReserve));
    const auto done = [&](bool kept) -> std::optional<BytesView> {
        scratch.out = std::move(writer).into_bytes();
        if (!kept || scratch.out.size() >= limit) return std::nullopt;
        return BytesView(scratch.out);
    };
    writer.begin_object();
    writer.key(kTypeMember);
    writer.string(kBlockTag);
    if (names) {
        writer.key(kNamesMember);
        writer.begin_array();
        for (const BytesView name : *names) writer.string(name);
        writer.end_array();
    }
    writer.key(kKeysMember);
    writer.begin_array();
    for (const Column& column : columns) write_key(columns, column, scratch.path, writer);
    writer.end_array();
    if (any_dict) {
        writer.key(kDictMember);
        writer.begin_object();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const DictPlan& plan = scratch.plans[i];
            if (!plan.has) continue;
            writer.key(columns[i].name);  // write_dict_key
            writer.begin_array();         // write_dict_values
            for (std::size_t t = 0; t < plan.text_count; ++t) writer.raw_value(scratch.texts[plan.first_text + t]);
            writer.end_array();
        }
        writer.end_object();
    }
    if (any_absent(columns)) write_absent_field(columns, writer);
    writer.key(kColsMember);
    Bytes& out = writer.raw_value_buffer();
    out.push_back('[');
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (out.size() >= limit) return done(false);
        if (i != 0) out.push_back(',');
        write_column(columns[i], scratch.plans[i], scratch, out);
    }
    out.push_back(']');
    writer.end_object();
    return done(true);
}

// ---- strategies/columnar/array_compress.hpp

struct Placement {
    std::size_t place;  // the deepest level at which the block's own text stands in any pass
    std::size_t orig;   // the level of the array or object the block replaces
};

// The text that try_compress_array reads: an array whose "[" is the first
// non-whitespace byte at or after `start` in `text`. Errors count indices from
// `start`. The array is at most `bound` bytes long: the size rule declines
// against that early. When `bound_is_length`, the block must be shorter than
// `bound`; otherwise shorter than the array itself.
struct ArraySource {
    BytesView text;
    std::size_t start;
    std::size_t bound;
    bool bound_is_length;
};

struct CompressedBlock {
    Bytes bytes;
    std::size_t end;  // just after the array or object, in the source text
};

// The block for the array, or no value to decline.
[[nodiscard]] Result<std::optional<CompressedBlock>> try_compress_array(const ArraySource& source, Placement where);

class StatePool;

// Compresses one array after another (or the object form), reusing its
// working storage; a block it returns stays valid until its next call.
class ArraysCompression {
public:
    ArraysCompression();
    ~ArraysCompression();

    [[nodiscard]] Result<std::optional<CompressedBlock>> array(const ArraySource& source, Placement where);
    [[nodiscard]] Result<std::optional<CompressedBlock>> object(BytesView text, std::size_t first, std::size_t bound);

private:
    std::unique_ptr<StatePool> pool_;
};

// The object form: the block for a whole text whose first value, at `first`,
// is an object whose member values are all objects; no value to decline. The
// block must be shorter than `bound` (the text's length, for the pipeline).
[[nodiscard]] Result<std::optional<CompressedBlock>> try_compress_object(BytesView text, std::size_t first,
                                                                         std::size_t bound);

// ---- strategies/columnar/array_compress.cpp

namespace {

// The deepest level at which the decoder's walk reads a non-empty container.
constexpr std::size_t kMaxLevel = static_cast<std::size_t>(Tokenizer::kMaxDepth) + 1;
// Levels from a block down to its entries: "_c" (or "_d"), the column, the entry.
constexpr std::size_t kEntryOffset = 3;

// How many levels a value standing at `level` may nest (non-empty containers).
int depth_budget(std::size_t level) {
    return level > kMaxLevel ? 0 : static_cast<int>(std::min<std::size_t>(kMaxLevel + 1 - level, Tokenizer::kMaxDepth));
}

// What became of a row, or of an object inside one.
enum class Taken : bool { No, Yes };

// Tables start this small: most arrays inside rows have a few columns.
constexpr std::size_t kSmallTable = 16;

// What compressing one array needs; kept for the next array at the same
// nesting, so that the many small arrays inside rows allocate nothing anew.
struct ArrayState {
    std::vector<Column> columns;  // the first `used` belong to the array at hand
    std::size_t used = 0;
    std::vector<std::uint32_t> row_order;
    HashSlots children{kSmallTable};  // columns by (parent, member name)
    HashSlots names{kSmallTable};     // columns by name
    ByteArena arena;     // decoded names, joined names, and the blocks of arrays inside rows
    std::string joined;
    std::vector<BytesView> row_names;
    BlockScratch block;

    void reset() {
        used = 0;
        row_order.clear();
        children.clear();
        names.clear();
        arena.clear();
        row_names.clear();
    }
};

}  // namespace

// One state per nesting of arrays, reused by siblings.
class StatePool {
public:
    ArrayState& at(std::size_t generation) {
        while (states_.size() < generation) states_.push_back(std::make_unique<ArrayState>());
        ArrayState& state = *states_[generation - 1];
        state.reset();
        return state;
    }

private:
    std::vector<std::unique_ptr<ArrayState>> states_;
};

namespace {

// A block written into its state's scratch, valid until that state is used again.
struct BlockText {
    BytesView bytes;
    std::size_t end;
};

Result<std::optional<BlockText>> compress_array(const ArraySource& source, Placement where, StatePool& pool,
                                                std::size_t generation);

class ArrayCompressor {
public:
    // Errors count indices from `base`. `generation`: 1 for an array of the
    // text, one more for each row holding it.
    ArrayCompressor(BytesView text, std::size_t base, std::size_t bound, Placement where, StatePool& pool,
                    std::size_t generation)
        : text_(text),
          base_(base),
          bound_(bound),
          where_(where),
          pool_(pool),
          generation_(generation),
          s_(pool.at(generation)) {}

    // The rows of the array opening at `base_`, whitespace before it allowed.
    Result<std::optional<BlockText>> run_array(bool bound_is_length) {
        Tokenizer tok(text_, base_);
        TOVAK_TRY_ASSIGN(std::optional<char> next, here(tok.next_array()));
        if (!next || *next != '{') return std::nullopt;
        if (!block_fits()) return std::nullopt;
        while (next) {
            if (*next != '{') return std::nullopt;
            TOVAK_TRY_ASSIGN(const Taken taken, take_row(tok));
            if (taken == Taken::No) return std::nullopt;
            TOVAK_TRY_ASSIGN(next, here(tok.array_step()));
        }
        const std::size_t end = tok.position();
        const std::size_t limit = bound_is_length ? bound_ : end - base_;
        return finish(std::nullopt, limit, end);
    }

    // The rows of the object form: the member values of the object whose "{" is at `open`.
    Result<std::optional<BlockText>> run_object(std::size_t open) {
        Tokenizer tok(text_, open);
        TOVAK_TRY_ASSIGN(std::optional<std::string_view> name, here(tok.known_object()));
        if (!name || !block_fits()) return std::nullopt;
        while (name) {
            s_.row_names.push_back(keep(*name));
            TOVAK_TRY_ASSIGN(const char first, here(tok.peek()));
            if (first != '{') return std::nullopt;
            TOVAK_TRY_ASSIGN(const Taken taken, take_row(tok));
            if (taken == Taken::No) return std::nullopt;
            TOVAK_TRY_ASSIGN(name, here(tok.next_key()));
        }
        return finish(std::span<const BytesView>(s_.row_names), bound_, tok.position());
    }

private:
    // A tokenizer result as a pipeline result, indices counted from base_.
    template <class T>
    Result<T> here(TokResult<T> result) const {
        return from_token(std::move(result), base_);
    }

    // The block's own members stand two levels below it.
    bool block_fits() const { return where_.place + 2 <= kMaxLevel; }

    // A decoded name kept for the life of the compression: a view of the text
    // when it is one (no escapes), else a copy.
    BytesView keep(BytesView name) {
        const std::less<const char*> before;
        if (!before(name.data(), text_.data()) && !before(text_.data() + text_.size(), name.data() + name.size()))
            return name;
        return s_.arena.store(name);
    }

    // process_row for the row object at the tokenizer, flattened in one pass
    // that checks its grammar as it goes. A fault is reported as a skip of the
    // whole row would name it, against this array's text; only a row that
    // skips cleanly leaves a fault in decoding a name standing.
    Result<Taken> take_row(Tokenizer& tok) {
        const std::size_t row_start = tok.position();
        Result<Taken> taken = flatten_object(tok, Column::kRow, 0, row_start);
        if (!taken) {
            Tokenizer exact(text_, row_start);
            TOVAK_TRY(here(exact.known_skip()));
            return taken;
        }
        if (*taken == Taken::No) return Taken::No;
        for (Column& column : columns())
            if (column.seen_row != rows_) column.entries.push_back(Entry{});
        ++rows_;
        // "_c" alone takes at least columns * (2 * rows + 1) bytes.
        if (s_.used * (2 * rows_ + 1) >= bound_) return Taken::No;
        return Taken::Yes;
    }

    // A fault in a value, named by the row's exact skip in take_row.
    static std::unexpected<OptimizeError> value_fault() {
        return std::unexpected(OptimizeError::deserialization_failed("malformed value"));
    }

    // flatten_object: the members of the object whose "{" the tokenizer is on,
    // at column `parent` (kRow: the row itself), `chain` members below the row.
    // Name faults count indices from the object's own start.
    Result<Taken> flatten_object(Tokenizer& tok, std::size_t parent, std::size_t chain, std::size_t object_start) {
        auto name = tok.known_object();
        for (std::size_t position = 0;; ++position) {
            if (!name) return std::unexpected(from_token(std::move(name), object_start).error());
            if (!*name) return Taken::Yes;
            // The object must stay readable where it stands once the block is rebuilt.
            if (position == 0 && where_.orig + 1 + chain > kMaxLevel) return Taken::No;
            // Column order could make "_y" the first member of a rebuilt object.
            if (**name == kTypeMember) return Taken::No;
            const std::size_t value_start = skip_json_space(text_, tok.position());
            if (value_start == text_.size()) return value_fault();
            const char first = text_[value_start];
            const std::size_t column = column_for(parent, position, **name, first == '{' || chain > 0);
            if (column == kDecline) return Taken::No;
            tok.set_position(value_start);
            TOVAK_TRY_ASSIGN(const Taken taken, take_value(tok, column, chain + 1, first));
            if (taken == Taken::No) return Taken::No;
            name = tok.next_key();
        }
    }

    // The value at the tokenizer, the member `column` at `chain`, into the column.
    Result<Taken> take_value(Tokenizer& tok, std::size_t column, std::size_t chain, char first) {
        const std::size_t start = tok.position();
        const char* const data = text_.data();
        const char* const end = data + text_.size();
        Entry entry{data + start, 0, EntryKind::Value};
        if (first == '{') {
            s_.columns[column].entries.push_back(Entry{data + start, 0, EntryKind::Object});
            s_.columns[column].holds_object = true;
            TOVAK_TRY_ASSIGN(const Taken taken, flatten_object(tok, column, chain, start));
            if (taken == Taken::No) return Taken::No;
            return set_size(s_.columns[column].entries.back(), tok.position() - start);
        }
        if (first == '[') {
            int depth = 0;
            const char* const after = fast::skip_value_measured(data + start, end, Tokenizer::kMaxDepth, depth);
            if (after == nullptr) return value_fault();
            const std::size_t length = static_cast<std::size_t>(after - data) - start;
            tok.set_position(start + length);
            // An array inside a row is compressed on its own, one level further in.
            const std::size_t orig = where_.orig + 1 + chain;
            const Placement inner{std::max(where_.place + kEntryOffset, orig), orig};
            TOVAK_TRY_ASSIGN(std::optional<BlockText> block,
                             compress_array(ArraySource{text_, start, length, true}, inner, pool_, generation_ + 1));
            if (block) {
                // Kept before a sibling array writes over its state.
                const BytesView kept = s_.arena.store(block->bytes);
                entry.data = kept.data();
                if (set_size(entry, kept.size()) == Taken::No) return Taken::No;
                return append(column, entry);
            }
            // Kept as it is: it must nest shallowly enough both in the block and where it stands.
            const std::size_t level = std::max(where_.place + kEntryOffset, where_.orig + 1 + chain);
            if (depth > depth_budget(level) || set_size(entry, length) == Taken::No) return Taken::No;
            return append(column, entry);
        }
        const char* const after = fast::skip_value(data + start, end, 0);
        if (after == nullptr) return value_fault();
        tok.set_position(static_cast<std::size_t>(after - data));
        if (first == 'n') entry.kind = EntryKind::Null;
        if (set_size(entry, tok.position() - start) == Taken::No) return Taken::No;
        return append(column, entry);
    }

    std::span<Column> columns() { return std::span<Column>(s_.columns.data(), s_.used); }

    Taken append(std::size_t column, const Entry& entry) {
        Column& c = s_.columns[column];
        c.holds_value |= entry.kind == EntryKind::Value;
        c.entries.push_back(entry);
        return Taken::Yes;
    }

    // Entries keep 32-bit sizes; a longer value is left where it is.
    static Taken set_size(Entry& entry, std::size_t size) {
        if (size > std::numeric_limits<std::uint32_t>::max()) return Taken::No;
        entry.size = static_cast<std::uint32_t>(size);
        return Taken::Yes;
    }

    static constexpr std::size_t kDecline = static_cast<std::size_t>(-1);

    // The column of member `name`, the `position`-th member of an object at
    // `parent`, marked as seen in this row; kDecline when the row names it a
    // second time, or the column cannot be made.
    std::size_t column_for(std::size_t parent, std::size_t position, BytesView name, bool nested) {
        std::vector<std::uint32_t>& order = parent == Column::kRow ? s_.row_order : s_.columns[parent].member_order;
        std::size_t column = kDecline;
        // Rows mostly repeat their members in the same order.
        if (position < order.size() && s_.columns[order[position]].segment == name) {
            column = order[position];
        } else {
            column = find_or_add(parent, name);
            if (column == kDecline) return kDecline;
            // The columns may have grown: look the order list up again.
            std::vector<std::uint32_t>& list = parent == Column::kRow ? s_.row_order : s_.columns[parent].member_order;
            if (position < list.size()) list[position] = static_cast<std::uint32_t>(column);
            else list.push_back(static_cast<std::uint32_t>(column));
        }
        Column& c = s_.columns[column];
        if (c.seen_row == rows_) return kDecline;  // one entry per row and column
        c.seen_row = rows_;
        c.nested |= nested;
        return column;
    }

    std::size_t find_or_add(std::size_t parent, BytesView name) {
        // Keyed: names come from the input and must not be choosable to collide.
        const std::uint64_t parent_key = parent + 1;  // kRow becomes 0
        const std::uint64_t hash = keyed_hash::hash(parent_key, name);
        const auto same = [&](std::size_t i) { return s_.columns[i].parent == parent && s_.columns[i].segment == name; };
        const std::size_t found = s_.children.find(hash, same);
        if (found != HashSlots::kNone) return found;
        // The size rule, before the column's entries are made.
        if ((s_.used + 1) * (2 * (rows_ + 1) + 1) >= bound_) return kDecline;
        BytesView segment = keep(name);
        BytesView joined = segment;
        std::size_t chain = 1;
        if (parent != Column::kRow) {
            const Column& up = s_.columns[parent];
            chain = up.chain + 1;
            s_.joined.assign(up.name).append(".").append(name);
            joined = s_.arena.store(s_.joined);
        }
        // Two columns with one name would share a dictionary and a key_map entry.
        const std::size_t index = s_.used;
        const auto same_name = [&](std::size_t i) { return s_.columns[i].name == joined; };
        if (!s_.names.find_or_insert(keyed_hash::hash(joined), index, same_name).second) return kDecline;
        s_.children.find_or_insert(hash, index, [](std::size_t) { return false; });
        if (s_.used == s_.columns.size()) s_.columns.emplace_back();
        Column& column = s_.columns[s_.used++];
        column.reset();
        column.parent = parent;
        column.segment = segment;
        column.name = joined;
        column.chain = chain;
        column.entries.assign(rows_, Entry{});
        return index;
    }

    Result<std::optional<BlockText>> finish(std::optional<std::span<const BytesView>> names, std::size_t limit,
                                            std::size_t end) {
        if (rows_ < 2 || s_.used == 0) return std::nullopt;
        for (const Column& column : columns()) {
            for (std::size_t up = column.parent; up != Column::kRow && !s_.columns[up].has_descendants;
                 up = s_.columns[up].parent)
                s_.columns[up].has_descendants = true;
        }
        // A value beside objects would come back as an object.
        for (const Column& column : columns())
            if (column.has_descendants && column.holds_value) return std::nullopt;
        const std::optional<BytesView> block = write_block(columns(), names, limit, s_.block);
        if (!block) return std::nullopt;
        return BlockText{*block, end};
    }

    BytesView text_;
    std::size_t base_;
    std::size_t bound_;
    Placement where_;
    StatePool& pool_;
    std::size_t generation_;
    ArrayState& s_;
    std::size_t rows_ = 0;
};

Result<std::optional<BlockText>> compress_array(const ArraySource& source, Placement where, StatePool& pool,
                                                std::size_t generation) {
    // Blocks nest no deeper than the decoder rebuilds them.
    if (generation > kMaxBlockNesting) return std::nullopt;
    return ArrayCompressor(source.text, source.start, source.bound, where, pool, generation)
        .run_array(source.bound_is_length);
}

// A block kept beyond its state's next use.
Result<std::optional<CompressedBlock>> owned(const Result<std::optional<BlockText>>& block) {
    if (!block) return std::unexpected(block.error());
    if (!*block) return std::nullopt;
    return CompressedBlock{Bytes((*block)->bytes), (*block)->end};
}

}  // namespace

ArraysCompression::ArraysCompression() : pool_(std::make_unique<StatePool>()) {}
ArraysCompression::~ArraysCompression() = default;

Result<std::optional<CompressedBlock>> ArraysCompression::array(const ArraySource& source, Placement where) {
    return owned(compress_array(source, where, *pool_, 1));
}

Result<std::optional<CompressedBlock>> ArraysCompression::object(BytesView text, std::size_t first, std::size_t bound) {
    return owned(ArrayCompressor(text, 0, bound, Placement{1, 1}, *pool_, 1).run_object(first));
}

Result<std::optional<CompressedBlock>> try_compress_array(const ArraySource& source, Placement where) {
    return ArraysCompression().array(source, where);
}

Result<std::optional<CompressedBlock>> try_compress_object(BytesView text, std::size_t first, std::size_t bound) {
    return ArraysCompression().object(text, first, bound);
}

// ---- strategies/columnar/compress.cpp


namespace {

// The scan enters containers down to this level; a text nesting deeper is left alone.
constexpr std::size_t kMaxScanLevel = static_cast<std::size_t>(Tokenizer::kMaxDepth);

// The scan's test on the array opening at `open`: its first element is an
// object none of whose member values is an object or an array (an empty object
// qualifies). Whatever cannot be read is no candidate.
bool qualifies(BytesView text, std::size_t open) {
    Tokenizer tok(text, open);
    auto first = tok.known_array();
    if (!first || !*first || **first != '{') return false;
    auto name = tok.known_object();
    while (true) {
        if (!name) return false;
        if (!*name) return true;
        auto c = tok.peek();
        if (!c || *c == '{' || *c == '[' || !tok.known_skip()) return false;
        name = tok.next_key();
    }
}

using candidate_scan::Range;
using candidate_scan::Replacement;

// Every candidate compressed; the kept blocks spliced into one buffer of exact size.
Result<std::optional<Bytes>> splice_blocks(BytesView text, const std::vector<Range>& ranges,
                                           ArraysCompression& compression) {
    std::vector<Replacement> kept;
    for (const Range& range : ranges) {
        const std::size_t length = range.end - range.start;
        TOVAK_TRY_ASSIGN(std::optional<CompressedBlock> block,
                         compression.array(ArraySource{text, range.start, length, true},
                                           Placement{range.level, range.level}));
        if (block) {
            kept.push_back(Replacement{range, std::move(block->bytes)});
            continue;
        }
        // Arrays left in place must stay readable at their depth; the
        // tokenizer's skip has already bounded the one at the top.
        const int budget = static_cast<int>(Tokenizer::kMaxDepth + 2) - static_cast<int>(range.level);
        if (range.level > 1 && (budget <= 0 || fast::nests_deeper_than(text.substr(range.start, length), budget)))
            return std::nullopt;
    }
    if (kept.empty() || block_marker::holds_block(text, kBlockTag)) return std::nullopt;
    return candidate_scan::splice(text, kept);
}

Result<std::optional<Bytes>> compress_text(BytesView text) {
    const std::size_t first = skip_json_space(text, 0);
    if (first >= text.size())
        return std::unexpected(reader::jerr(TokenError{TokenErrorKind::EofWhileParsingValue, text.size()}));
    // The decoder's walk drops whatever follows a rebuilt first value.
    const auto only_space_after = [text](std::size_t end) { return skip_json_space(text, end) == text.size(); };
    // A whole-text block replaces the text, unless that would lose or misread something.
    const auto whole = [&](CompressedBlock& block) -> std::optional<Bytes> {
        if (!only_space_after(block.end) || block_marker::holds_block(text, kBlockTag)) return std::nullopt;
        return std::move(block.bytes);
    };
    ArraysCompression compression;
    bool root_tried = false;
    if (text[first] == '[') {
        TOVAK_TRY_ASSIGN(std::optional<CompressedBlock> block,
                         compression.array(ArraySource{text, 0, text.size(), true}, Placement{1, 1}));
        if (block) return whole(*block);
        root_tried = true;
    } else if (text[first] == '{' && !is_columnar_format(text)) {
        TOVAK_TRY_ASSIGN(std::optional<CompressedBlock> block, compression.object(text, first, text.size()));
        if (block) return whole(*block);
    }
    TOVAK_TRY_ASSIGN(const std::optional<std::vector<Range>> ranges,
                     candidate_scan::find(text, first, kMaxScanLevel, qualifies, root_tried));
    if (!ranges || ranges->empty()) return std::nullopt;
    return splice_blocks(text, *ranges, compression);
}

}  // namespace


Result<std::optional<Bytes>> strategy_try_compress(BytesView text) {
    // Running out of memory while analysing is a decline, not a failed compression.
    try {
        return columnar::compress_text(text);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace

// ColumnarStrategy::try_compress as it was.
inline Result<std::optional<Bytes>> try_compress(BytesView text) { return strategy_try_compress(text); }

}  // namespace tovak::optimize::reference::columnar
