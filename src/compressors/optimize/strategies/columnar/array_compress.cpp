// try_compress_array and the object form: rows read once each, flattened into columns keyed by (parent column,
// member name), and checked against everything a block could not carry back.
//
// Beyond the block format's own rules, the rows are declined when their block
// would read back to other data: a member named "_y" anywhere in a row (column
// order could put it first, making an object that a decoder takes for a
// block), a row that names a member twice or whose plain name equals a joined
// path (one column must hold one entry per row), a column with descendants that
// also holds a value other than an object or null (it reads back as an object),
// and values nested deeper than the decoder can walk wherever the block puts
// them. A column without descendants keeps its objects' own text ({}) instead
// of the marker, so that empty objects come back as they were.
#include "compressors/optimize/strategies/columnar/array_compress.hpp"

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <vector>

#include "compressors/optimize/shared/byte_arena.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/hash_slots.hpp"
#include "compressors/optimize/shared/keyed_hash.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/strategies/columnar/columns.hpp"
#include "compressors/optimize/strategies/columnar/types.hpp"
#include "try.hpp"

namespace tovak::optimize::columnar {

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

class ArrayCompressor {
public:
    // Errors count indices from `base`.
    ArrayCompressor(BytesView text, std::size_t base, std::size_t bound, Placement where)
        : text_(text), base_(base), bound_(bound), where_(where) {}

    // The rows of the array opening at `base_`, whitespace before it allowed.
    Result<std::optional<CompressedBlock>> run_array(bool bound_is_length) {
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
    Result<std::optional<CompressedBlock>> run_object(std::size_t open) {
        Tokenizer tok(text_, open);
        TOVAK_TRY_ASSIGN(std::optional<std::string_view> name, here(tok.known_object()));
        if (!name || !block_fits()) return std::nullopt;
        std::vector<BytesView> names;
        while (name) {
            names.push_back(keep(*name));
            TOVAK_TRY_ASSIGN(const char first, here(tok.peek()));
            if (first != '{') return std::nullopt;
            TOVAK_TRY_ASSIGN(const Taken taken, take_row(tok));
            if (taken == Taken::No) return std::nullopt;
            TOVAK_TRY_ASSIGN(name, here(tok.next_key()));
        }
        return finish(std::span<const BytesView>(names), bound_, tok.position());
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
        return arena_.store(name);
    }

    // process_row for the row object at the tokenizer: skipped first (its faults
    // reported against this array's text), then flattened in one pass.
    Result<Taken> take_row(Tokenizer& tok) {
        const std::size_t row_start = tok.position();
        // The row must stay readable where it stands once the block is rebuilt.
        const char* const data = text_.data();
        const char* const row_end = fast::skip_value(data + row_start, data + text_.size(), depth_budget(where_.orig + 1));
        if (row_end == nullptr) {
            // A fault, which the exact skip names, or nesting too deep for the decoder.
            TOVAK_TRY(here(tok.known_skip()));
            return Taken::No;
        }
        tok.set_position(static_cast<std::size_t>(row_end - data));
        row_end_ = static_cast<std::size_t>(row_end - data);
        Tokenizer row(text_, row_start);
        TOVAK_TRY_ASSIGN(const Taken taken, flatten_object(row, Column::kRow, 0, row_start));
        if (taken == Taken::No) return Taken::No;
        for (Column& column : columns_)
            if (column.seen_row != rows_) column.entries.push_back(Entry{});
        ++rows_;
        // "_c" alone takes at least columns * (2 * rows + 1) bytes.
        if (columns_.size() * (2 * rows_ + 1) >= bound_) return Taken::No;
        return Taken::Yes;
    }

    // flatten_object: the members of the object whose "{" the tokenizer is on,
    // at column `parent` (kRow: the row itself), `chain` members below the row.
    // Name faults count indices from the object's own start.
    Result<Taken> flatten_object(Tokenizer& tok, std::size_t parent, std::size_t chain, std::size_t object_start) {
        auto name = tok.known_object();
        for (std::size_t position = 0;; ++position) {
            if (!name) return std::unexpected(from_token(std::move(name), object_start).error());
            if (!*name) return Taken::Yes;
            // Column order could make "_y" the first member of a rebuilt object.
            if (**name == kTypeMember) return Taken::No;
            const std::size_t value_start = skip_json_space(text_, tok.position());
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
            columns_[column].entries.push_back(Entry{data + start, 0, EntryKind::Object});
            columns_[column].holds_object = true;
            TOVAK_TRY_ASSIGN(const Taken taken, flatten_object(tok, column, chain, start));
            if (taken == Taken::No) return Taken::No;
            return set_size(columns_[column].entries.back(), tok.position() - start);
        }
        if (first == '[') {
            // An array inside a row is compressed on its own, one level further in.
            const std::size_t orig = where_.orig + 1 + chain;
            const Placement inner{std::max(where_.place + kEntryOffset, orig), orig};
            TOVAK_TRY_ASSIGN(std::optional<CompressedBlock> block,
                             try_compress_array(ArraySource{text_, start, row_end_ - start, false}, inner));
            if (block) {
                const Bytes& kept = nested_blocks_.emplace_back(std::move(block->bytes));
                entry.data = kept.data();
                tok.set_position(block->end);
                if (set_size(entry, kept.size()) == Taken::No) return Taken::No;
                return append(column, entry);
            }
            // Kept as it is: it must nest shallowly enough both in the block and where it stands.
            const std::size_t level = std::max(where_.place + kEntryOffset, where_.orig + 1 + chain);
            const char* const after = fast::skip_value(data + start, end, depth_budget(level));
            if (after == nullptr) return Taken::No;  // the row's grammar was checked: too deep
            tok.set_position(static_cast<std::size_t>(after - data));
            if (set_size(entry, tok.position() - start) == Taken::No) return Taken::No;
            return append(column, entry);
        }
        // A scalar, its grammar checked with the row.
        const char* const after = fast::skip_value(data + start, end, 0);
        tok.set_position(static_cast<std::size_t>(after - data));
        if (first == 'n') entry.kind = EntryKind::Null;
        if (set_size(entry, tok.position() - start) == Taken::No) return Taken::No;
        return append(column, entry);
    }

    Taken append(std::size_t column, const Entry& entry) {
        Column& c = columns_[column];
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
        std::vector<std::uint32_t>& order = parent == Column::kRow ? row_order_ : columns_[parent].member_order;
        std::size_t column = kDecline;
        // Rows mostly repeat their members in the same order.
        if (position < order.size() && columns_[order[position]].segment == name) {
            column = order[position];
        } else {
            column = find_or_add(parent, name);
            if (column == kDecline) return kDecline;
            // columns_ may have grown: look the order list up again.
            std::vector<std::uint32_t>& list = parent == Column::kRow ? row_order_ : columns_[parent].member_order;
            if (position < list.size()) list[position] = static_cast<std::uint32_t>(column);
            else list.push_back(static_cast<std::uint32_t>(column));
        }
        Column& c = columns_[column];
        if (c.seen_row == rows_) return kDecline;  // one entry per row and column
        c.seen_row = rows_;
        c.nested |= nested;
        return column;
    }

    std::size_t find_or_add(std::size_t parent, BytesView name) {
        // Keyed: names come from the input and must not be choosable to collide.
        const std::uint64_t parent_key = parent + 1;  // kRow becomes 0
        const std::uint64_t hash = keyed_hash::hash(parent_key, name);
        const auto same = [&](std::size_t i) { return columns_[i].parent == parent && columns_[i].segment == name; };
        const std::size_t found = children_.find(hash, same);
        if (found != HashSlots::kNone) return found;
        // The size rule, before the column's entries are made.
        if ((columns_.size() + 1) * (2 * (rows_ + 1) + 1) >= bound_) return kDecline;
        const std::size_t index = columns_.size();
        Column column;
        column.parent = parent;
        column.segment = keep(name);
        if (parent == Column::kRow) {
            column.name = column.segment;
        } else {
            const Column& up = columns_[parent];
            column.chain = up.chain + 1;
            joined_.assign(up.name).append(".").append(name);
            column.name = arena_.store(joined_);
        }
        // Two columns with one name would share a dictionary and a key_map entry.
        const auto same_name = [&](std::size_t i) { return columns_[i].name == column.name; };
        if (!names_.find_or_insert(keyed_hash::hash(column.name), index, same_name).second) return kDecline;
        children_.find_or_insert(hash, index, [](std::size_t) { return false; });
        column.entries.assign(rows_, Entry{});
        columns_.push_back(std::move(column));
        return index;
    }

    Result<std::optional<CompressedBlock>> finish(std::optional<std::span<const BytesView>> names, std::size_t limit,
                                                  std::size_t end) {
        if (rows_ < 2 || columns_.empty()) return std::nullopt;
        for (const Column& column : columns_) {
            for (std::size_t up = column.parent; up != Column::kRow && !columns_[up].has_descendants;
                 up = columns_[up].parent)
                columns_[up].has_descendants = true;
        }
        // A value beside objects would come back as an object.
        for (const Column& column : columns_)
            if (column.has_descendants && column.holds_value) return std::nullopt;
        std::optional<Bytes> block = write_block(columns_, names, limit);
        if (!block) return std::nullopt;
        return CompressedBlock{std::move(*block), end};
    }

    BytesView text_;
    std::size_t base_;
    std::size_t bound_;
    Placement where_;
    std::size_t rows_ = 0;
    std::size_t row_end_ = 0;  // just after the row being flattened
    std::vector<Column> columns_;
    std::vector<std::uint32_t> row_order_;
    HashSlots children_;  // columns by (parent, member name)
    HashSlots names_;     // columns by name
    ByteArena arena_;
    std::deque<Bytes> nested_blocks_;  // blocks of arrays inside rows; never moved
    std::string joined_;
};

}  // namespace

Result<std::optional<CompressedBlock>> try_compress_array(const ArraySource& source, Placement where) {
    return ArrayCompressor(source.text, source.start, source.bound, where).run_array(source.bound_is_length);
}

Result<std::optional<CompressedBlock>> try_compress_object(BytesView text, std::size_t first, std::size_t bound) {
    return ArrayCompressor(text, 0, bound, Placement{1, 1}).run_object(first);
}

}  // namespace tovak::optimize::columnar
