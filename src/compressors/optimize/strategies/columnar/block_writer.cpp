// Block writing: each column's dictionary when it saves bytes, the absence lists, and the block's members in order.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <tuple>
#include <vector>

#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/keyed_hash.hpp"
#include "compressors/optimize/strategies/columnar/columns.hpp"
#include "compressors/optimize/strategies/columnar/types.hpp"

namespace tovak::optimize::columnar {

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

}  // namespace tovak::optimize::columnar
