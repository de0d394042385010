// Block writing: each column's dictionary when it saves bytes, the absence lists, and the block's members in order.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "compressors/optimize/shared/hash_slots.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/keyed_hash.hpp"
#include "compressors/optimize/strategies/columnar/columns.hpp"
#include "compressors/optimize/strategies/columnar/types.hpp"

namespace tovak::optimize::columnar {

namespace {

constexpr std::size_t kMaxReserve = std::size_t{64} << 20;

// DictInfo: a column's distinct texts in order of first appearance, and the
// index of each of its entries (absent and null entries have none).
struct DictInfo {
    std::vector<BytesView> texts;
    std::vector<std::uint32_t> index_of_entry;
};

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

bool counted(const Entry& entry) { return entry.kind != EntryKind::Absent && entry.kind != EntryKind::Null; }

// The column's dictionary, when its texts and n indices take fewer bytes than
// the n texts themselves.
std::optional<DictInfo> build_dictionary(const Column& column) {
    std::size_t n = 0;
    std::size_t total = 0;
    for (const Entry& entry : column.entries) {
        if (!counted(entry)) continue;
        ++n;
        total += written_text(column, entry).size();
    }
    if (n < 2) return std::nullopt;
    DictInfo dict;
    dict.index_of_entry.resize(column.entries.size());
    HashSlots table;
    std::size_t dict_bytes = 0;
    for (std::size_t row = 0; row < column.entries.size(); ++row) {
        const Entry& entry = column.entries[row];
        if (!counted(entry)) continue;
        const BytesView text = written_text(column, entry);
        const auto same = [&](std::size_t index) { return dict.texts[index] == text; };
        const auto [index, inserted] = table.find_or_insert(keyed_hash::hash(text), dict.texts.size(), same);
        if (inserted) {
            dict.texts.push_back(text);
            dict_bytes += text.size();
            // Both terms only grow: once they reach the total, no dictionary can pay.
            if (dict_bytes + n * index_digits(dict.texts.size()) >= total) return std::nullopt;
        }
        dict.index_of_entry[row] = static_cast<std::uint32_t>(index);
    }
    if (dict.texts.size() == n) return std::nullopt;
    return dict;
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

void write_dict_values(const DictInfo& dict, JsonWriter& writer) {
    writer.begin_array();
    for (const BytesView text : dict.texts) writer.raw_value(text);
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

void write_column(const Column& column, const std::optional<DictInfo>& dict, JsonWriter& writer) {
    writer.begin_array();
    for (std::size_t row = 0; row < column.entries.size(); ++row) {
        const Entry& entry = column.entries[row];
        if (!counted(entry)) writer.null();
        else if (dict) writer.i64(dict->index_of_entry[row]);
        else writer.raw_value(written_text(column, entry));
    }
    writer.end_array();
}

}  // namespace

std::optional<Bytes> write_block(std::span<const Column> columns, std::optional<std::span<const BytesView>> names,
                                 std::size_t limit) {
    std::vector<std::optional<DictInfo>> dicts;
    dicts.reserve(columns.size());
    for (const Column& column : columns) dicts.push_back(build_dictionary(column));

    // A block worth keeping is shorter than `limit`: one allocation, as a rule.
    JsonWriter writer = JsonWriter::with_capacity(std::min(limit, kMaxReserve));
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
    std::vector<BytesView> path;
    for (const Column& column : columns) write_key(columns, column, path, writer);
    writer.end_array();
    if (std::any_of(dicts.begin(), dicts.end(), [](const auto& d) { return d.has_value(); })) {
        writer.key(kDictMember);
        writer.begin_object();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (!dicts[i]) continue;
            writer.key(columns[i].name);  // write_dict_key
            write_dict_values(*dicts[i], writer);
        }
        writer.end_object();
    }
    if (any_absent(columns)) write_absent_field(columns, writer);
    if (writer.buffer().size() >= limit) return std::nullopt;
    writer.key(kColsMember);
    writer.begin_array();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        write_column(columns[i], dicts[i], writer);
        if (writer.buffer().size() >= limit) return std::nullopt;
    }
    writer.end_array();
    writer.end_object();
    if (writer.buffer().size() >= limit) return std::nullopt;
    return std::move(writer).into_bytes();
}

}  // namespace tovak::optimize::columnar
