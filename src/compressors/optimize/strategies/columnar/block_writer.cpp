// Block writing: each column's dictionary when it saves bytes, the absence lists, and the block's members in order.
// The block's exact length is worked out first, so that a block that would not be kept is never written.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <tuple>
#include <vector>

#include "compressors/optimize/shared/decimal.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/keyed_hash.hpp"
#include "compressors/optimize/strategies/columnar/columns.hpp"
#include "compressors/optimize/strategies/columnar/types.hpp"

namespace tovak::optimize::columnar {

namespace {

using decimal::digits;
using decimal::digits_below;

// Decimal digits of the largest index of `distinct` texts.
std::size_t index_digits(std::size_t distinct) { return digits(distinct < 2 ? 0 : distinct - 1); }

// A column's distinct texts are compared directly while they are this few, then found by keyed hash.
constexpr std::size_t kCompareDirectly = 8;

bool counted(const Entry& entry) { return entry.kind == EntryKind::Object || entry.kind == EntryKind::Value; }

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
    std::size_t dict_bytes = 0;
    const auto give_up = [&] {
        scratch.texts.resize(plan.first_text);
        scratch.indices.resize(plan.first_index);
        return false;
    };
    bool hashed = false;
    BytesView previous;
    std::size_t previous_index = 0;
    bool has_previous = false;
    for (std::size_t i = 0; i < column.entries.size(); ++i) {
        const Entry& entry = column.entries[i];
        if (!counted(entry)) continue;
        const BytesView text = written_text(column, entry);
        std::size_t index = 0;
        // Runs of one value are common: the entry before is tried first.
        if (has_previous && text == previous) {
            index = previous_index;
        } else {
            const std::size_t next = scratch.texts.size() - plan.first_text;
            const auto same = [&](std::size_t at) { return scratch.texts[plan.first_text + at] == text; };
            bool inserted = false;
            if (hashed) {
                std::tie(index, inserted) = scratch.table.find_or_insert(keyed_hash::hash(text), next, same);
            } else {
                while (index < next && !same(index)) ++index;
                inserted = index == next;
                if (inserted && next == kCompareDirectly) {
                    // Too many to compare: the texts so far go into the table.
                    hashed = true;
                    scratch.table.clear();
                    for (std::size_t at = 0; at < next; ++at)
                        scratch.table.find_or_insert(keyed_hash::hash(scratch.texts[plan.first_text + at]), at,
                                                     [](std::size_t) { return false; });
                    scratch.table.find_or_insert(keyed_hash::hash(text), next, [](std::size_t) { return false; });
                }
            }
            if (inserted) {
                scratch.texts.push_back(text);
                dict_bytes += text.size();
                // Both terms only grow: once they reach the total, no dictionary can pay.
                if (dict_bytes + n * index_digits(next + 1) >= total) return give_up();
            }
            previous = text;
            previous_index = index;
            has_previous = true;
        }
        scratch.indices[plan.first_index + i] = static_cast<std::uint32_t>(index);
    }
    plan.text_count = scratch.texts.size() - plan.first_text;
    return true;
}

// The column's members from the row down, into `path` (row end last).
void path_of(std::span<const Column> columns, const Column& column, std::vector<BytesView>& path) {
    path.clear();
    for (const Column* c = &column;; c = &columns[c->parent]) {
        path.push_back(c->segment);
        if (c->parent == Column::kRow) break;
    }
}

// Sizes of the parts the writer below writes, each as it writes it.
std::size_t key_size(std::span<const Column> columns, const Column& column, std::vector<BytesView>& path) {
    if (!column.nested) return JsonWriter::escaped_size(column.segment) + 2;
    path_of(columns, column, path);
    std::size_t size = 2 + path.size() - 1;
    for (const BytesView segment : path) size += JsonWriter::escaped_size(segment) + 2;
    return size;
}

// The column's name (segments joined with "."), escaped.
std::size_t name_size(std::span<const Column> columns, const Column& column, std::vector<BytesView>& path) {
    path_of(columns, column, path);
    std::size_t size = path.size() - 1;
    for (const BytesView segment : path) size += JsonWriter::escaped_size(segment);
    return size;
}

std::size_t dict_size(const DictPlan& plan, const BlockScratch& scratch) {
    std::size_t size = 2 + plan.text_count - 1;
    for (std::size_t t = 0; t < plan.text_count; ++t) size += scratch.texts[plan.first_text + t].size();
    return size;
}

// The column's "_c" array, and (into `absent`) its "_a" array.
std::size_t column_size(const Column& column, std::size_t rows, const DictPlan& plan, const BlockScratch& scratch,
                        std::size_t& absent) {
    std::size_t size = 2 + rows - 1;
    std::size_t absent_rows = 0;
    absent = 2;
    std::size_t row = 0;
    for (std::size_t i = 0; i < column.entries.size(); ++i) {
        const Entry& entry = column.entries[i];
        if (entry.kind == EntryKind::Absent) {
            size += 4 * std::size_t{entry.size};
            absent += digits_below(row + entry.size) - digits_below(row);
            absent_rows += entry.size;
            row += entry.size;
            continue;
        }
        ++row;
        if (!counted(entry)) size += 4;
        else if (plan.has) size += digits(scratch.indices[plan.first_index + i]);
        else size += written_text(column, entry).size();
    }
    if (absent_rows != 0) absent += absent_rows - 1;
    return size;
}

void write_key(std::span<const Column> columns, const Column& column, std::vector<BytesView>& path,
               JsonWriter& writer) {
    if (!column.nested) {
        writer.string(column.segment);
        return;
    }
    path_of(columns, column, path);
    writer.begin_array();
    for (auto it = path.rbegin(); it != path.rend(); ++it) writer.string(*it);
    writer.end_array();
}

// write_dict_key: the column's name (its segments joined with ".") as a member name of "_d".
void write_dict_key(std::span<const Column> columns, const Column& column, BlockScratch& scratch, JsonWriter& writer) {
    path_of(columns, column, scratch.path);
    scratch.joined.clear();
    for (auto it = scratch.path.rbegin(); it != scratch.path.rend(); ++it) {
        if (it != scratch.path.rbegin()) scratch.joined.push_back('.');
        scratch.joined.append(*it);
    }
    writer.key(scratch.joined);
}

void append_number(Bytes& out, std::size_t value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, static_cast<std::size_t>(end - text));
}

// The column's "_a" array: its absent rows.
void write_absent(const Column& column, Bytes& out) {
    out.push_back('[');
    bool first = true;
    std::size_t row = 0;
    for (const Entry& entry : column.entries) {
        if (entry.kind != EntryKind::Absent) {
            ++row;
            continue;
        }
        for (const std::size_t end = row + entry.size; row < end; ++row) {
            if (!first) out.push_back(',');
            first = false;
            append_number(out, row);
        }
    }
    out.push_back(']');
}

// write_cols for one column: an absent entry or null as null, an entry of a
// dictionary column as its index, any other as its text.
void write_column(const Column& column, const DictPlan& plan, const BlockScratch& scratch, Bytes& out) {
    out.push_back('[');
    bool first = true;
    for (std::size_t i = 0; i < column.entries.size(); ++i) {
        const Entry& entry = column.entries[i];
        const std::size_t count = entry.kind == EntryKind::Absent ? entry.size : 1;
        for (std::size_t k = 0; k < count; ++k) {
            if (!first) out.push_back(',');
            first = false;
            if (!counted(entry)) out.append("null", 4);
            else if (plan.has) append_number(out, scratch.indices[plan.first_index + i]);
            else out.append(written_text(column, entry));
        }
    }
    out.push_back(']');
}

constexpr std::string_view kOpen = "{\"_y\":\"columnar\"";

}  // namespace

std::optional<BytesView> write_block(std::span<const Column> columns, std::size_t rows,
                                     std::optional<std::span<const BytesView>> names, std::size_t limit,
                                     BlockScratch& scratch) {
    scratch.texts.clear();
    scratch.indices.clear();
    scratch.plans.assign(columns.size(), DictPlan{});
    // ,"_k":[ ... ] ,"_c":[ ... ] }
    std::size_t size = kOpen.size() + 7 + columns.size() + 7 + columns.size() + 1;
    if (names) {
        size += 7 + names->size();
        for (const BytesView name : *names) size += JsonWriter::escaped_size(name) + 2;
    }
    bool any_dict = false;
    bool any_absent = false;
    std::size_t dicts = 0;
    std::size_t absent = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& column = columns[i];
        DictPlan& plan = scratch.plans[i];
        plan.has = build_dictionary(column, scratch, plan);
        size += key_size(columns, column, scratch.path);
        if (plan.has) {
            any_dict = true;
            dicts += name_size(columns, column, scratch.path) + 3 + dict_size(plan, scratch) + 1;
        }
        std::size_t column_absent = 0;
        size += column_size(column, rows, plan, scratch, column_absent);
        absent += column_absent;
        any_absent |= column_absent > 2;
        if (size >= limit) return std::nullopt;
    }
    if (any_dict) size += 7 + dicts;                              // ,"_d":{ ... }: the last comma is the "}"
    if (any_absent) size += 7 + absent + columns.size();         // ,"_a":[ ... ]
    if (size >= limit) return std::nullopt;

    JsonWriter writer = JsonWriter::over(std::move(scratch.out), size);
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
            write_dict_key(columns, columns[i], scratch, writer);
            writer.begin_array();
            for (std::size_t t = 0; t < plan.text_count; ++t) writer.raw_value(scratch.texts[plan.first_text + t]);
            writer.end_array();
        }
        writer.end_object();
    }
    if (any_absent) {
        writer.key(kAbsentMember);
        Bytes& out = writer.raw_value_buffer();
        out.push_back('[');
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i != 0) out.push_back(',');
            write_absent(columns[i], out);
        }
        out.push_back(']');
    }
    writer.key(kColsMember);
    Bytes& out = writer.raw_value_buffer();
    out.push_back('[');
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i != 0) out.push_back(',');
        write_column(columns[i], scratch.plans[i], scratch, out);
    }
    out.push_back(']');
    writer.end_object();
    scratch.out = std::move(writer).into_bytes();
    if (scratch.out.size() >= limit) return std::nullopt;
    return BytesView(scratch.out);
}

}  // namespace tovak::optimize::columnar
