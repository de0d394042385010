// The columns that the compressor gathers from the rows of one array (or object form), as the block writer reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/shared/hash_slots.hpp"

namespace tovak::optimize::columnar {

enum class EntryKind : std::uint8_t {
    Absent,  // rows without the member: a run of `size` of them
    Null,    // the member is null
    Object,  // the member is an object: the marker 1, or its own text when the column gets no descendants
    Value,   // any other value, an array that became a block included
};

// One entry of a column: its kind, and the exact text it stands for (a slice of
// the input, or a nested array's block); for Absent, how many rows in a row.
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
    static constexpr std::uint32_t kNoOrder = static_cast<std::uint32_t>(-1);

    std::size_t parent = kRow;
    BytesView segment;           // the decoded member name
    std::size_t chain = 1;       // members from the row down to this one, itself included
    std::size_t path_bytes = 0;  // decoded bytes of its key written as a path, ["a","b"]
    bool nested = false;         // its key is a path (the member held an object, or it lies inside one)
    bool has_descendants = false;
    bool holds_object = false;
    bool holds_value = false;    // a value that is neither an object nor null
    bool counted_text = false;   // a value text of it has entered the size bound
    bool plain_name = false;     // `segment` is a view of the text between its quotes: no escapes
    std::size_t seen_row = kNever;
    std::size_t rows = 0;        // rows its entries cover, absent runs included
    std::uint32_t order = kNoOrder;  // its list of member columns, once it held an object
    // Entries in row order; rows without the member are gathered in absent runs,
    // the runs after its last member added only when the rows are done.
    std::vector<Entry> entries;

    // Made new for another array, its list's storage kept.
    void reset() {
        parent = kRow;
        segment = BytesView();
        chain = 1;
        path_bytes = 0;
        nested = has_descendants = holds_object = holds_value = counted_text = plain_name = false;
        seen_row = kNever;
        rows = 0;
        order = kNoOrder;
        entries.clear();
    }

    // Absent entries up to (not including) `row`.
    void absent_until(std::size_t row) {
        if (row == rows) return;
        if (!entries.empty() && entries.back().kind == EntryKind::Absent)
            entries.back().size += static_cast<std::uint32_t>(row - rows);
        else
            entries.push_back(Entry{nullptr, static_cast<std::uint32_t>(row - rows), EntryKind::Absent});
        rows = row;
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

// What sizing and writing a block need, kept for the next block.
struct BlockScratch {
    HashSlots table{16};
    std::vector<BytesView> texts;
    std::vector<std::uint32_t> indices;
    std::vector<DictPlan> plans;
    std::vector<BytesView> path;
    std::string joined;
    Bytes out;
};

// The block over `columns` (each covering `rows` rows), "_n" holding `names`
// when given, written into scratch.out; no value when it would take `limit`
// bytes or more, which is found out before anything is written.
std::optional<BytesView> write_block(std::span<const Column> columns, std::size_t rows,
                                     std::optional<std::span<const BytesView>> names, std::size_t limit,
                                     BlockScratch& scratch);

}  // namespace tovak::optimize::columnar
