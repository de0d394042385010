// Block parsing by the letter: every member through the tokenizer, errors with the texts and indices a reader reports.
#include "compressors/optimize/strategies/columnar/parse.hpp"

#include "compressors/optimize/shared/tokenizer.hpp"
#include "try.hpp"

namespace tovak::optimize::columnar {

namespace {

// A tokenizer result inside a block, its error wrapped and counted from `base`.
template <class T>
Result<T> in_block(TokResult<T> result, std::size_t base = 0) {
    // Wraps a tokenizer error through block_error with offsets counted from base, which every call
    // here leaves at 0. A void result becomes an empty success.
    if (!result) return std::unexpected(block_error(result.error(), base));
    if constexpr (std::is_void_v<T>) return {};
    else return std::move(*result);
}

// In a column with a dictionary, an element starting with one of these characters is read as an
// entry index. Any other element is kept as its own text.
bool begins_number(char c) { return c == '-' || (c >= '0' && c <= '9') || c == 'I' || c == 'N'; }

Result<std::uint64_t> parse_count(std::string_view digits) {
    // Errors from parse_u64 are reported through integer_error, so a position or index must parse
    // as an unsigned 64-bit integer.
    const auto value = int_parse::parse_u64(digits);
    if (!value) return std::unexpected(integer_error(value.error()));
    return *value;
}

// The elements of the array at the tokenizer, each handed to `element(first byte)`,
// which consumes it. Faults count from `base`.
template <class Element>
Result<void> for_each_element(Tokenizer& tok, std::size_t base, Element&& element) {
    // next_array yields the first byte of the first element, or nothing for an empty array, in
    // which case element is never called. The callback must consume exactly one element, since
    // array_step expects the tokenizer to be just past it.
    TOVAK_TRY_ASSIGN(std::optional<char> next, in_block(tok.next_array(), base));
    while (next) {
        TOVAK_TRY(element(*next));
        TOVAK_TRY_ASSIGN(next, in_block(tok.array_step(), base));
    }
    return {};
}

// A string element gives a plain key and an array of strings gives a nested key; an empty inner
// array gives a nested key with no segments. Any other element is skipped, so the key count falls
// behind the columns and checked_counts rejects the block.
Result<std::vector<ColKey>> parse_keys(Tokenizer& tok) {
    std::vector<ColKey> keys;
    TOVAK_TRY(for_each_element(tok, 0, [&](char first) -> Result<void> {
        if (first == '"') {
            TOVAK_TRY_ASSIGN(const std::string_view name, in_block(tok.next_str()));
            keys.push_back(ColKey{ColKey::Kind::Plain, {std::string(name)}});
            return {};
        }
        if (first == '[') {
            ColKey key{ColKey::Kind::Nested, {}};
            TOVAK_TRY(for_each_element(tok, 0, [&](char) -> Result<void> {
                TOVAK_TRY_ASSIGN(const std::string_view segment, in_block(tok.next_str()));
                key.segments.emplace_back(segment);
                return {};
            }));
            keys.push_back(std::move(key));
            return {};
        }
        // Anything else is no key: the key count drops.
        return in_block(tok.known_skip());
    }));
    return keys;
}

Result<void> parse_dict(Tokenizer& tok, BlockMembers& members) {
    // A second dictionary member in the block replaces the first. Within one member a repeated
    // name keeps its last list, through insert_or_assign.
    members.dicts.clear();
    TOVAK_TRY_ASSIGN(std::optional<std::string_view> name, in_block(tok.next_object()));
    while (name) {
        std::string owned(*name);
        std::vector<BytesView> entries;
        TOVAK_TRY(for_each_element(tok, 0, [&](char) -> Result<void> {
            // Entries are kept as raw text slices of the block, blocks among them included, and
            // are neither decoded nor checked beyond a skip.
            const std::size_t start = tok.position();
            TOVAK_TRY(in_block(tok.known_skip()));
            entries.push_back(tok.slice_to_current(start));
            return {};
        }));
        members.dicts.insert_or_assign(std::move(owned), std::move(entries));
        TOVAK_TRY_ASSIGN(name, in_block(tok.next_key()));
    }
    return {};
}

// One inner list of "_a", read again from its own text.
Result<std::vector<std::uint64_t>> parse_positions(BytesView list) {
    std::vector<std::uint64_t> positions;
    Tokenizer tok(list);
    TOVAK_TRY(for_each_element(tok, 0, [&](char) -> Result<void> {
        TOVAK_TRY_ASSIGN(const std::string_view digits, in_block(tok.next_number_bytes()));
        TOVAK_TRY_ASSIGN(const std::uint64_t position, parse_count(digits));
        positions.push_back(position);
        return {};
    }));
    return positions;
}

Result<std::vector<std::vector<std::uint64_t>>> parse_absent_positions(Tokenizer& tok) {
    std::vector<std::vector<std::uint64_t>> absent;
    // Each inner list is matched to a column by its index, in order.
    TOVAK_TRY(for_each_element(tok, 0, [&](char) -> Result<void> {
        const std::size_t start = tok.position();
        TOVAK_TRY(in_block(tok.known_skip()));
        TOVAK_TRY_ASSIGN(std::vector<std::uint64_t> positions, parse_positions(tok.slice_to_current(start)));
        absent.push_back(std::move(positions));
        return {};
    }));
    return absent;
}

// Records each column array's start and end offsets within the block without reading its elements.
// Those are counted and loaded later from these ranges.
Result<std::vector<std::pair<std::size_t, std::size_t>>> parse_col_ranges(Tokenizer& tok) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    TOVAK_TRY(for_each_element(tok, 0, [&](char) -> Result<void> {
        const std::size_t start = tok.position();
        TOVAK_TRY(in_block(tok.known_skip()));
        ranges.emplace_back(start, tok.position());
        return {};
    }));
    return ranges;
}

}  // namespace

Result<BlockMembers> read_block_members(BytesView block, Form form) {
    BlockMembers members;
    Tokenizer tok(block);
    // Members are read in any order. A repeated keys, absence or column member overwrites the
    // earlier one, and unrecognised members are skipped.
    TOVAK_TRY_ASSIGN(std::optional<std::string_view> name, in_block(tok.next_object()));
    while (name) {
        const std::string_view n = *name;
        if (n == kTypeMember) {
            // The type member's string is consumed but not compared here.
            TOVAK_TRY(in_block(tok.next_str()));
        } else if (n == kNamesMember && form == Form::Object) {
            TOVAK_TRY(for_each_element(tok, 0, [&](char) -> Result<void> {
                TOVAK_TRY_ASSIGN(const std::string_view row_name, in_block(tok.next_str()));
                members.names.emplace_back(row_name);
                return {};
            }));
        } else if (n == kKeysMember) {
            TOVAK_TRY_ASSIGN(members.keys, parse_keys(tok));
        } else if (n == kDictMember) {
            TOVAK_TRY(parse_dict(tok, members));
        } else if (n == kAbsentMember) {
            TOVAK_TRY_ASSIGN(members.absent, parse_absent_positions(tok));
        } else if (n == kColsMember) {
            TOVAK_TRY_ASSIGN(members.col_ranges, parse_col_ranges(tok));
        } else {
            TOVAK_TRY(in_block(tok.next_skip()));
        }
        TOVAK_TRY_ASSIGN(name, in_block(tok.next_key()));
    }
    return members;
}

Result<std::uint64_t> count_array_elements(BytesView block, std::pair<std::size_t, std::size_t> range) {
    // The range is one from parse_col_ranges, so it is re-tokenised on its own. Each element is
    // skipped and counted.
    Tokenizer tok(block.substr(range.first, range.second - range.first));
    std::uint64_t count = 0;
    TOVAK_TRY(for_each_element(tok, 0, [&](char) -> Result<void> {
        ++count;
        return in_block(tok.known_skip());
    }));
    return count;
}

// Flattens every column into one vector, with starts[i] marking where column i begins. For
// example, columns of 3 and 2 values give starts {0, 3, 5}. Every slot is a view into the block,
// directly or through a dictionary entry.
Result<ColumnValues> load_all_column_values(BytesView block, const BlockMembers& members) {
    ColumnValues loaded;
    loaded.starts.push_back(0);
    for (std::size_t i = 0; i < members.col_ranges.size(); ++i) {
        const auto dict_it = members.dicts.find(members.keys[i].name());
        const std::vector<BytesView>* dict = dict_it == members.dicts.end() ? nullptr : &dict_it->second;
        const auto [start, end] = members.col_ranges[i];
        Tokenizer tok(block.substr(start, end - start));
        TOVAK_TRY(for_each_element(tok, 0, [&](char first) -> Result<void> {
            // A null is kept as null, even in a column with a dictionary.
            if (first == 'n') {
                TOVAK_TRY(in_block(tok.next_null()));
                loaded.values.push_back("null");
            } else if (dict != nullptr && begins_number(first)) {
                TOVAK_TRY_ASSIGN(const std::string_view digits, in_block(tok.next_number_bytes()));
                TOVAK_TRY_ASSIGN(const std::uint64_t index, parse_count(digits));
                // An index must name an existing entry. For example, index 4 in a dictionary of 4
                // entries fails through dict_index_error.
                if (index >= dict->size()) return std::unexpected(dict_index_error(index, dict->size()));
                loaded.values.push_back((*dict)[index]);
            } else {
                const std::size_t value_start = tok.position();
                TOVAK_TRY(in_block(tok.known_skip()));
                loaded.values.push_back(tok.slice_to_current(value_start));
            }
            return {};
        }));
        loaded.starts.push_back(loaded.values.size());
    }
    return loaded;
}

// Lists beyond the number of columns, and positions at or beyond a column's value count, are
// ignored. Each remaining position's slot becomes an empty view.
void apply_absent_markers(ColumnValues& values, const std::vector<std::vector<std::uint64_t>>& absent) {
    for (std::size_t i = 0; i < absent.size() && i < values.columns(); ++i) {
        for (const std::uint64_t position : absent[i])
            if (position < values.count(i)) values.values[values.starts[i] + position] = BytesView();
    }
}

}  // namespace tovak::optimize::columnar
