// Columnar decoder: one walk that rebuilds every block, nested ones as they are met; the walk pass after pass
// (each block read by the letter) when that cannot be trusted to agree, which also names the exact error.
#include "compressors/optimize/shared/block_marker.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/traverse.hpp"
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/columnar/parse.hpp"
#include "compressors/optimize/strategies/columnar/rebuild.hpp"
#include "compressors/optimize/strategies/columnar/rows.hpp"
#include "try.hpp"

namespace tovak::optimize {

namespace columnar {

namespace {

// Returns the number of column keys, which must equal the number of column arrays, because
// load_all_column_values pairs col_ranges[i] with keys[i]. For example, 3 keys and 2 columns fail
// with "keys count (3) != cols count (2)".
Result<std::size_t> checked_counts(const BlockMembers& members) {
    if (members.keys.size() != members.col_ranges.size())
        return std::unexpected(OptimizeError::invalid_format("keys count (" + std::to_string(members.keys.size()) +
                                                             ") != cols count (" +
                                                             std::to_string(members.col_ranges.size()) + ")"));
    return members.keys.size();
}

// Reads the array form of a block member by member and takes the row count from the number of
// elements in the first column. The other columns are then only required to hold at least that
// many values.
Result<Bytes> reconstruct_array(BytesView block) {
    TOVAK_TRY_ASSIGN(BlockMembers members, read_block_members(block, Form::Array));
    if (members.keys.empty() || members.col_ranges.empty())
        return std::unexpected(OptimizeError::invalid_format("missing keys or cols"));
    TOVAK_TRY(checked_counts(members));
    TOVAK_TRY_ASSIGN(const std::uint64_t rows, count_array_elements(block, members.col_ranges[0]));
    // A first column with no elements gives "[]" straight away, without loading or checking any
    // other column's values.
    if (rows == 0) return Bytes("[]");
    TOVAK_TRY_ASSIGN(ColumnValues values, load_all_column_values(block, members));
    // Absence is applied after dictionary lookup, so an absent slot is blanked whatever its column
    // held there.
    apply_absent_markers(values, members.absent);
    return write_rebuilt(std::nullopt, members.keys, values, rows, block.size());
}

// In the object form the row count is the number of row names. A column with fewer values fails in
// write_rebuilt, and values beyond the last name are never read.
Result<Bytes> reconstruct_object(BytesView block) {
    TOVAK_TRY_ASSIGN(BlockMembers members, read_block_members(block, Form::Object));
    if (members.names.empty() || members.keys.empty() || members.col_ranges.empty())
        return std::unexpected(OptimizeError::invalid_format("missing names, keys, or cols"));
    TOVAK_TRY(checked_counts(members));
    TOVAK_TRY_ASSIGN(ColumnValues values, load_all_column_values(block, members));
    apply_absent_markers(values, members.absent);
    return write_rebuilt(std::span<const std::string>(members.names), members.keys, values, members.names.size(),
                         block.size());
}

// The walk's hook for the reading by passes.
struct ExactHook {
    // Only member names that pass this cheap test get the full columnar-format check in claims.
    // Each claimed object is then rebuilt by the letter, and any error it returns ends the walk
    // with that error.
    bool may_claim(BytesView raw_name) const { return block_marker::may_be_type_member(raw_name); }
    bool claims(BytesView from_brace) const { return is_columnar_format(from_brace); }
    Result<std::optional<Bytes>> operator()(BytesView object) const { return rebuild_block_exact(object); }
};

}  // namespace

// Checks every column first, so nothing is emitted for a block that cannot be rebuilt whole. The
// key texts are encoded once and reused by every row.
Result<Bytes> write_rebuilt(std::optional<std::span<const std::string>> names, std::span<const ColKey> keys,
                            const ColumnValues& values, std::size_t rows, std::size_t capacity) {
    // A short column has no value to read in some row: nothing is written.
    for (std::size_t column = 0; column < values.columns(); ++column) {
        if (values.count(column) < rows)
            return std::unexpected(OptimizeError::invalid_format(
                "column " + std::to_string(column) + " holds " + std::to_string(values.count(column)) +
                " values for " + std::to_string(rows) + " rows"));
    }
    // All key texts go into one buffer, and only their end offsets are recorded while appending.
    // Views taken during the appends could be left dangling when the buffer reallocates.
    Bytes key_bytes;
    std::vector<std::size_t> key_ends;
    for (const ColKey& key : keys) {
        append_key_text(key.member_name(), key_bytes);
        key_ends.push_back(key_bytes.size());
    }
    std::vector<BytesView> key_texts;
    // Each view runs from the previous end to this key's end. For example, encoded lengths 5 and 7
    // give ends {5, 12} and views [0,5) and [5,12).
    for (std::size_t i = 0, start = 0; i < key_ends.size(); start = key_ends[i++])
        key_texts.push_back(BytesView(key_bytes).substr(start, key_ends[i] - start));
    KeyStructure structure;
    structure.build(keys);
    RowWriter writer;
    writer.reset(structure, key_texts, false);

    Bytes out;
    out.reserve(capacity);
    out.push_back(names ? '{' : '[');
    std::vector<BytesView> row(values.columns());
    for (std::size_t r = 0; r < rows; ++r) {
        if (r != 0) out.push_back(',');
        // In the object form each row is preceded by its name, encoded like a key.
        if (names) append_key_text((*names)[r], out);
        std::size_t bytes = 0;
        // The row's views are refreshed in place for each row. Their total size is handed to
        // write_row, and an absent value's empty view adds 0.
        for (std::size_t c = 0; c < row.size(); ++c) bytes += (row[c] = values.at(c, r)).size();
        TOVAK_TRY(writer.write_row(row, bytes, out));
    }
    out.push_back(names ? '}' : ']');
    return out;
}

Result<Bytes> rebuild_block_exact(BytesView block) {
    // The form depends only on whether a top-level "_n" member exists, and that test reads false
    // on unreadable text. Such text therefore goes to the array reading, which reports the error.
    return ColumnarStrategy::has_names_field(block) ? reconstruct_object(block) : reconstruct_array(block);
}

// Each walk rebuilds the blocks it meets, so blocks held in their rows surface in the output and
// are rebuilt by the next walk. The loop ends at the first walk that finds no block and returns
// the latest text. When the first walk finds nothing, a copy of the input is returned.
Result<Bytes> decode_by_passes(BytesView text) {
    Bytes current;
    bool owned = false;
    for (std::size_t pass = 1;; ++pass) {
        const BytesView input = owned ? BytesView(current) : text;
        TOVAK_TRY_ASSIGN(std::optional<Bytes> output, traverse::walk(input, ExactHook{}));
        if (!output) return owned ? std::move(current) : Bytes(text);
        // The check comes after a walk has produced output. With a limit of k, walks 1 through k
        // may rebuild blocks, but if walk k+1 still finds one, decoding fails.
        if (pass > kMaxBlockNesting)
            return std::unexpected(OptimizeError::decompression_failed(
                "blocks nest more than " + std::to_string(kMaxBlockNesting) + " levels deep"));
        current = std::move(*output);
        owned = true;
    }
}

}  // namespace columnar

Result<Bytes> ColumnarStrategy::decompress(BytesView text) const {
    // An empty optional means the one-walk reading gave up because its result could differ. The
    // passes then decide and give the exact error if there is one.
    if (std::optional<Bytes> decoded = columnar::decode_in_one_walk(text)) return std::move(*decoded);
    return columnar::decode_by_passes(text);
}

}  // namespace tovak::optimize
