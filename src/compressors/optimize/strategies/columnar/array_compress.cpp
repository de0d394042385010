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
//
// Rows are read once, and the block is declined as soon as a lower bound of its
// length reaches what it must stay below; a decline that comes earlier than the
// rules above would have come is only taken when the rest of the array could
// not have made the reading fail (see rest_is_clean), else reading goes on.
#include "compressors/optimize/strategies/columnar/array_compress.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "compressors/optimize/shared/byte_arena.hpp"
#include "compressors/optimize/shared/decimal.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/hash_slots.hpp"
#include "compressors/optimize/shared/keyed_hash.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/shared/scan.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/strategies/columnar/columns.hpp"
#include "compressors/optimize/strategies/columnar/rebuild.hpp"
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

// Tables start this small: most arrays inside rows have a few columns.
constexpr std::size_t kSmallTable = 16;

// What compressing one array needs; kept for the next array at the same
// nesting, so that the many small arrays inside rows allocate nothing anew.
struct ArrayState {
    std::vector<Column> columns;  // the first `used` belong to the array at hand
    std::size_t used = 0;
    std::vector<std::uint32_t> row_order;
    // The member orders of columns that held objects; the first `orders_used` are taken.
    std::vector<std::vector<std::uint32_t>> member_orders;
    std::size_t orders_used = 0;
    HashSlots children{kSmallTable};  // columns by (parent, member name)
    HashSlots names{kSmallTable};     // columns by name, once some name holds a "."
    std::vector<BytesView> column_names;  // the same names, by column
    ByteArena arena;     // decoded names, joined names, and the blocks of arrays inside rows
    std::string joined;
    std::vector<BytesView> row_names;
    BlockScratch block;

    void reset() {
        used = 0;
        orders_used = 0;
        row_order.clear();
        children.clear();
        names.clear();
        column_names.clear();
        arena.clear();
        row_names.clear();
    }
};

using decimal::digits;
using decimal::digits_below;

// Least bytes that the members of the row object whose "{" is at `p` add to a
// block as columns: every member at any depth through objects is a column of
// its own (a row that names one twice is declined), with its key (its decoded
// name taken as no longer than its plain bytes, an escaped one as empty), the
// brackets and commas around its column and its own entry. Stops once `enough`
// is reached, and wherever it cannot read on plainly, counting what it read.
std::size_t row_columns_least(const char* p, const char* const end, std::size_t enough) {
    std::size_t path[Tokenizer::kMaxDepth + 1];  // bytes of the open objects' keys, written as paths
    std::size_t depth = 0;                       // open objects below the row
    std::size_t total = 0;
    p = fast::skip_space(p + 1, end);
    if (p == end || *p == '}') return 0;
    for (;;) {
        // At a member name.
        if (p == end || *p != '"') return total;
        const char* const close = scan::find_string_special(p + 1, end);
        if (close == end) return total;
        std::size_t length = static_cast<std::size_t>(close - (p + 1));
        if (*close == '"') {
            p = close + 1;
        } else {
            length = 0;
            if (!(p = fast::skip_string(p, end))) return total;
        }
        const std::size_t as_path = (depth == 0 ? 2 : path[depth - 1] + 1) + length + 2;
        total += (depth == 0 ? length + 2 : as_path) + 3 + 2;
        if (total >= enough) return total;
        p = fast::skip_space(p, end);
        if (p == end || *p != ':') return total;
        p = fast::skip_space(p + 1, end);
        if (p == end) return total;
        if (*p == '{') {
            if (depth == Tokenizer::kMaxDepth) return total;
            p = fast::skip_space(p + 1, end);
            if (p != end && *p != '}') {
                path[depth++] = as_path;
                continue;
            }
            if (p == end) return total;
            ++p;
        } else if (!(p = fast::skip_value(p, end))) {
            return total;
        }
        // After a value: close objects until another member follows.
        for (;;) {
            p = fast::skip_space(p, end);
            if (p == end) return total;
            if (*p == ',') {
                p = fast::skip_space(p + 1, end);
                break;
            }
            if (*p != '}' || depth == 0) return total;
            --depth;
            ++p;
        }
    }
}

// Rows after which the columns are given room for the whole array.
constexpr std::size_t kRowsBeforeReserve = 512;

// A row this long is measured by row_columns_least before it is read further:
// its members may take more room as columns than the whole text has.
constexpr std::size_t kProbeRowAfter = 64 * 1024;

// Least bytes of a block, before its columns: {"_y":"columnar","_k":[],"_c":[]}
// with the brackets of the last column counted in per column.
constexpr std::size_t kLeastBlock = 31;
// Least bytes an absent entry adds: null and a comma in "_c", a comma after its row number in "_a".
constexpr std::size_t kAbsentEntry = 6;

}  // namespace

// One state per nesting of arrays, reused by siblings; and how the arrays of
// the current call may decline early.
class StatePool {
public:
    EarlyDecline early = EarlyDecline::Check;
    bool owed = false;  // an Owed early decline was taken

    ArrayState& at(std::size_t generation) {
        while (states_.size() < generation) states_.push_back(std::make_unique<ArrayState>());
        ArrayState& state = *states_[generation - 1];
        state.reset();
        return state;
    }

    // The block just written by the outermost array's state.
    Bytes take_block() { return std::move(states_.front()->block.out); }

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
            row_start_ = tok.position();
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
        in_object_ = true;
        least_ += 7;  // ,"_n":[ and ]
        Tokenizer tok(text_, open);
        TOVAK_TRY_ASSIGN(std::optional<std::string_view> name, here(tok.known_object()));
        if (!name || !block_fits()) return std::nullopt;
        while (name) {
            s_.row_names.push_back(keep(*name));
            least_ += name->size() + 3;
            TOVAK_TRY_ASSIGN(const char first, here(tok.peek()));
            if (first != '{') return std::nullopt;
            row_start_ = tok.position();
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
    BytesView keep(BytesView name) { return in_text(name) ? name : s_.arena.store(name); }

    bool in_text(BytesView name) const {
        const std::less<const char*> before;
        return !before(name.data(), text_.data()) && !before(text_.data() + text_.size(), name.data() + name.size());
    }

    // process_row for the row object at the tokenizer, flattened in one pass
    // that checks its grammar as it goes. A fault is reported as a skip of the
    // whole row would name it, against this array's text; only a row that
    // skips cleanly leaves a fault in decoding a name standing.
    Result<Taken> take_row(Tokenizer& tok) {
        const std::size_t row_start = tok.position();
        seen_ = 0;
        Result<Taken> taken = flatten_object(tok, Column::kRow, 0, row_start);
        if (!taken) {
            Tokenizer exact(text_, row_start);
            TOVAK_TRY(here(exact.known_skip()));
            return taken;
        }
        if (*taken == Taken::No) return Taken::No;
        // The columns this row left out: their absent entries are added when the column is next met.
        least_ += (s_.used - seen_) * (kAbsentEntry + digits(rows_));
        ++rows_;
        if (rows_ == kRowsBeforeReserve) reserve_entries(tok.position());
        // "_c" alone takes at least columns * (2 * rows + 1) bytes.
        if (s_.used * (2 * rows_ + 1) >= bound_) return Taken::No;
        return over_bound() ? Taken::No : Taken::Yes;
    }

    // Whether the block is sure to be too long, and the array may be declined
    // now: the bound says so, and reading on could not have failed. Once the
    // rest of the array is found unclean, it is read to its end as before.
    bool over_bound() { return over_bound(least_); }
    bool over_bound(std::size_t least) {
        if (least < bound_ || read_all_) return false;
        if (pool_.early == EarlyDecline::Trusted) return true;
        if (pool_.early == EarlyDecline::Owed && generation_ == 1) {
            pool_.owed = true;
            return true;
        }
        const char* const end = text_.data() + text_.size();
        if (fast::rest_is_clean(text_.data() + row_start_, end, in_object_, Tokenizer::kMaxDepth)) return true;
        read_all_ = true;
        return false;
    }

    // Room in every column that each row fills so far for the rows the rest
    // of the array holds if they run as long as these did, a little more: the
    // entries then grow once instead of doubling.
    void reserve_entries(std::size_t position) {
        const std::size_t read = position - base_;
        if (read == 0 || bound_ <= read) return;
        const double per_byte = static_cast<double>(rows_) / static_cast<double>(read);
        const auto rows = static_cast<std::size_t>(per_byte * static_cast<double>(bound_) * 1.05) + 16;
        for (Column& column : columns())
            if (column.entries.size() == rows_ && column.entries.capacity() < rows) column.entries.reserve(rows);
    }

    // Whether the current row has run long enough to be measured, once.
    bool long_row() {
        if (probed_row_ == rows_ || here_ - row_start_ < std::max(kProbeRowAfter, bound_ / 32)) return false;
        probed_row_ = rows_;
        return bound_ > kLeastBlock;
    }

    // A fault in a value, named by the row's exact skip in take_row.
    static std::unexpected<OptimizeError> value_fault() {
        return std::unexpected(OptimizeError::deserialization_failed("malformed value"));
    }

    // flatten_object: the members of the object whose "{" the tokenizer is on,
    // at column `parent` (kRow: the row itself), `chain` members below the row.
    // Name faults count indices from the object's own start.
    Result<Taken> flatten_object(Tokenizer& tok, std::size_t parent, std::size_t chain, std::size_t object_start) {
        for (std::size_t position = 0;; ++position) {
            // Members repeat from row to row: a name whose bytes are those of
            // the column the last object here had at this position is taken
            // as that column; any other is read by the tokenizer.
            std::size_t column = known_member(tok, parent, position);
            std::string_view name;
            if (column == kEnd) return Taken::Yes;
            if (column == kUnknown) {
                auto read = position == 0 ? tok.known_object() : tok.next_key();
                if (!read) return std::unexpected(from_token(std::move(read), object_start).error());
                if (!*read) return Taken::Yes;
                name = **read;
            }
            // The object must stay readable where it stands once the block is rebuilt.
            if (position == 0 && where_.orig + 1 + chain > kMaxLevel) return Taken::No;
            // Column order could make "_y" the first member of a rebuilt object (no column has that name).
            if (column == kUnknown && name == kTypeMember) return Taken::No;
            const char* const data = text_.data();
            const auto value_start = static_cast<std::size_t>(fast::skip_space(data + tok.position(), data + text_.size()) - data);
            if (value_start == text_.size()) return value_fault();
            here_ = value_start;
            const char first = text_[value_start];
            const bool nested = first == '{' || chain > 0;
            column = column == kUnknown ? column_for(parent, position, name, nested) : seen(column, nested);
            if (column == kDecline) return Taken::No;
            tok.set_position(value_start);
            TOVAK_TRY_ASSIGN(const Taken taken, take_value(tok, column, chain + 1, first));
            if (taken == Taken::No) return Taken::No;
        }
    }

    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-2);
    static constexpr std::size_t kEnd = static_cast<std::size_t>(-3);

    // At the object's "{" (position 0) or just after a member value: kEnd,
    // the tokenizer past the object's "}"; the column of a member whose name
    // stands in the bytes that column's name stood in, the tokenizer past its
    // colon; else kUnknown, the tokenizer where it was.
    std::size_t known_member(Tokenizer& tok, std::size_t parent, std::size_t position) {
        const char* const data = text_.data();
        const char* const end = data + text_.size();
        const char* p = fast::skip_space(data + tok.position() + (position == 0 ? 1 : 0), end);
        if (p == end) return kUnknown;
        if (*p == '}') {
            tok.set_position(static_cast<std::size_t>(p + 1 - data));
            return kEnd;
        }
        if (position != 0) {
            if (*p != ',') return kUnknown;
            p = fast::skip_space(p + 1, end);
        }
        const std::vector<std::uint32_t>* order = &s_.row_order;
        if (parent != Column::kRow) {
            const std::uint32_t list = s_.columns[parent].order;
            if (list == Column::kNoOrder) return kUnknown;
            order = &s_.member_orders[list];
        }
        if (position >= order->size()) return kUnknown;
        const std::size_t column = (*order)[position];
        const Column& c = s_.columns[column];
        const std::size_t quoted = c.segment.size() + 2;
        if (!c.plain_name || static_cast<std::size_t>(end - p) <= quoted ||
            std::memcmp(p, c.segment.data() - 1, quoted) != 0)
            return kUnknown;
        p = fast::skip_space(p + quoted, end);
        if (p == end || *p != ':') return kUnknown;
        tok.set_position(static_cast<std::size_t>(p + 1 - data));
        return column;
    }

    // The value at the tokenizer, the member `column` at `chain`, into the column.
    Result<Taken> take_value(Tokenizer& tok, std::size_t column, std::size_t chain, char first) {
        const std::size_t start = tok.position();
        const char* const data = text_.data();
        const char* const end = data + text_.size();
        Entry entry{data + start, 0, EntryKind::Value};
        if (first == '{') {
            Column& c = s_.columns[column];
            c.entries.push_back(Entry{data + start, 0, EntryKind::Object});
            c.holds_object = true;
            least_ += 2;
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
        if (entry.kind == EntryKind::Value) {
            c.holds_value = true;
            // The column's first value text is written whole somewhere: in "_c" or in its dictionary.
            if (!c.counted_text) {
                c.counted_text = true;
                least_ += entry.size - 1;
            }
        }
        least_ += entry.kind == EntryKind::Null ? 5 : 2;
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

    // The member columns of `parent`, in the order the last object there gave them.
    std::vector<std::uint32_t>& member_order(std::size_t parent) {
        if (parent == Column::kRow) return s_.row_order;
        Column& up = s_.columns[parent];
        if (up.order == Column::kNoOrder) {
            if (s_.orders_used == s_.member_orders.size()) s_.member_orders.emplace_back();
            up.order = static_cast<std::uint32_t>(s_.orders_used++);
            s_.member_orders[up.order].clear();
        }
        return s_.member_orders[up.order];
    }

    // The column of member `name`, the `position`-th member of an object at
    // `parent`, marked as seen in this row; kDecline when the row names it a
    // second time, or the column cannot be made.
    std::size_t column_for(std::size_t parent, std::size_t position, BytesView name, bool nested) {
        std::vector<std::uint32_t>* order = &member_order(parent);
        std::size_t column = kDecline;
        // Rows mostly repeat their members in the same order.
        if (position < order->size() && s_.columns[(*order)[position]].segment == name) {
            column = (*order)[position];
        } else {
            column = find_or_add(parent, name);
            if (column == kDecline) return kDecline;
            // The columns may have grown: look the order list up again.
            order = &member_order(parent);
            if (position < order->size()) (*order)[position] = static_cast<std::uint32_t>(column);
            else order->push_back(static_cast<std::uint32_t>(column));
        }
        return seen(column, nested);
    }

    // The column marked as seen in this row; kDecline when the row names it a second time.
    std::size_t seen(std::size_t column, bool nested) {
        Column& c = s_.columns[column];
        if (c.seen_row == rows_) return kDecline;  // one entry per row and column
        c.seen_row = rows_;
        ++seen_;
        if (c.rows != rows_) c.absent_until(rows_);
        ++c.rows;
        if (nested && !c.nested) {
            c.nested = true;
            least_ += c.path_bytes - (c.segment.size() + 2);
        }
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
        if (long_row() && over_bound(kLeastBlock + row_columns_least(text_.data() + row_start_, text_.data() + text_.size(),
                                                                     bound_ - kLeastBlock)))
            return kDecline;
        const BytesView segment = keep(name);
        std::size_t chain = 1;
        std::size_t path_bytes = 2 + segment.size() + 2;  // ["name"]
        if (parent != Column::kRow) {
            const Column& up = s_.columns[parent];
            chain = up.chain + 1;
            path_bytes = up.path_bytes + 1 + segment.size() + 2;  // ,"name"
        }
        // Two columns with one name would share a dictionary and a key_map entry.
        // Names joined with "." can only meet when some member name holds a "."
        // (otherwise a name tells its path), so they are kept only from then on.
        const std::size_t index = s_.used;
        if (!dotted_ && segment.find('.') != BytesView::npos) start_names();
        if (dotted_ && !add_name(index, parent, segment)) return kDecline;
        s_.children.find_or_insert(hash, index, [](std::size_t) { return false; });
        if (s_.used == s_.columns.size()) s_.columns.emplace_back();
        Column& column = s_.columns[s_.used++];
        column.reset();
        column.parent = parent;
        column.segment = segment;
        column.plain_name = in_text(name);  // read from the text between its quotes
        column.chain = chain;
        column.path_bytes = path_bytes;
        column.absent_until(rows_);
        // Its key as a plain name, its brackets in "_c" and a comma in each of "_k" and "_c", and
        // the rows before this one, absent.
        least_ += segment.size() + 2 + 3 + kAbsentEntry * rows_ + digits_below(rows_);
        if (over_bound()) return kDecline;
        return index;
    }

    // The name of a new column (its segments joined with "."), added to the
    // names: false when another column has it already.
    bool add_name(std::size_t index, std::size_t parent, BytesView segment) {
        BytesView joined = segment;
        if (parent != Column::kRow) {
            s_.joined.assign(s_.column_names[parent]).append(".").append(segment);
            joined = s_.arena.store(s_.joined);
        }
        const auto same_name = [&](std::size_t i) { return s_.column_names[i] == joined; };
        if (!s_.names.find_or_insert(keyed_hash::hash(joined), index, same_name).second) return false;
        s_.column_names.push_back(joined);
        return true;
    }

    // The names of the columns made so far, from the first "." on.
    void start_names() {
        dotted_ = true;
        for (std::size_t i = 0; i < s_.used; ++i) {
            const bool added = add_name(i, s_.columns[i].parent, s_.columns[i].segment);
            (void)added;  // no two of them can meet: none holds a "."
        }
    }

    Result<std::optional<BlockText>> finish(std::optional<std::span<const BytesView>> names, std::size_t limit,
                                            std::size_t end) {
        if (rows_ < 2 || s_.used == 0) return std::nullopt;
        for (Column& column : columns()) column.absent_until(rows_);
        for (const Column& column : columns()) {
            for (std::size_t up = column.parent; up != Column::kRow && !s_.columns[up].has_descendants;
                 up = s_.columns[up].parent)
                s_.columns[up].has_descendants = true;
        }
        // A value beside objects would come back as an object.
        for (const Column& column : columns())
            if (column.has_descendants && column.holds_value) return std::nullopt;
        const std::optional<BytesView> block = write_block(columns(), rows_, names, limit, s_.block);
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
    std::size_t seen_ = 0;          // columns the current row has given an entry
    std::size_t row_start_ = 0;     // where the current row begins
    std::size_t here_ = 0;          // the member value being read
    std::size_t probed_row_ = Column::kNever;  // the row measured by row_columns_least
    std::size_t least_ = kLeastBlock;  // bytes the block takes at least, from what is read so far
    bool in_object_ = false;        // the rows are the member values of an object
    bool read_all_ = false;         // the rest could fail: no early decline
    bool dotted_ = false;           // some column name holds a "."
};

Result<std::optional<BlockText>> compress_array(const ArraySource& source, Placement where, StatePool& pool,
                                                std::size_t generation) {
    // Blocks nest no deeper than the decoder rebuilds them.
    if (generation > kMaxBlockNesting) return std::nullopt;
    // Arrays of anything but objects are common inside rows: declined before a state is taken.
    const char* const end = source.text.data() + source.text.size();
    const char* p = fast::skip_space(source.text.data() + source.start, end);
    if (p != end && *p == '[') {
        p = fast::skip_space(p + 1, end);
        if (p != end && *p != '{') return std::nullopt;
    }
    return ArrayCompressor(source.text, source.start, source.bound, where, pool, generation)
        .run_array(source.bound_is_length);
}

// A block kept beyond its state's next use.
// The block's bytes are the outermost state's scratch: taken over, not copied.
Result<std::optional<CompressedBlock>> owned(const Result<std::optional<BlockText>>& block, StatePool& pool) {
    if (!block) return std::unexpected(block.error());
    if (!*block) return std::nullopt;
    return CompressedBlock{pool.take_block(), (*block)->end};
}

}  // namespace

ArraysCompression::ArraysCompression() : pool_(std::make_unique<StatePool>()) {}
ArraysCompression::~ArraysCompression() = default;

Result<std::optional<CompressedBlock>> ArraysCompression::array(const ArraySource& source, Placement where,
                                                                EarlyDecline early) {
    pool_->early = early;
    pool_->owed = false;
    return owned(compress_array(source, where, *pool_, 1), *pool_);
}

Result<std::optional<CompressedBlock>> ArraysCompression::object(BytesView text, std::size_t first, std::size_t bound,
                                                                 EarlyDecline early) {
    pool_->early = early;
    pool_->owed = false;
    return owned(ArrayCompressor(text, 0, bound, Placement{1, 1}, *pool_, 1).run_object(first), *pool_);
}

bool ArraysCompression::check_owed() const { return pool_->owed; }

void ArraysCompression::release() { pool_ = std::make_unique<StatePool>(); }

Result<std::optional<CompressedBlock>> try_compress_array(const ArraySource& source, Placement where) {
    return ArraysCompression().array(source, where);
}

Result<std::optional<CompressedBlock>> try_compress_object(BytesView text, std::size_t first, std::size_t bound) {
    return ArraysCompression().object(text, first, bound);
}

}  // namespace tovak::optimize::columnar
