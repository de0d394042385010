// The columns that the compressor gathers from the rows of one array (or object form), as the block writer reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/shared/hash_slots.hpp"

namespace tovak::optimize::columnar {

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

}  // namespace tovak::optimize::columnar
