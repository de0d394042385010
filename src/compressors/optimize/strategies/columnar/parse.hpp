// Block parsing: the members of one block read and checked, its columns loaded with dictionary indices
// resolved and absent values marked, every departure from the format an error.
#pragma once

#include <cstdint>
#include <string>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/int_parse.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/strategies/columnar/types.hpp"

namespace tovak::optimize::columnar {

enum class Form : bool { Array, Object };

// A tokenizer fault inside a block: DecompressionFailed around the reader's
// DeserializationFailed text, the index counted from `base`.
inline OptimizeError block_error(TokenError error, std::size_t base = 0) {
    error.index -= base;
    return OptimizeError::decompression_failed(reader::jerr(error).display());
}

// A row position or dictionary index that is no plain non-negative integer.
inline OptimizeError integer_error(int_parse::IntError error) {
    return OptimizeError::decompression_failed(std::string(int_parse::message(error)));
}

inline OptimizeError dict_index_error(std::uint64_t index, std::size_t size) {
    return OptimizeError::decompression_failed("dict index " + std::to_string(index) + " out of range (dict size: " +
                                               std::to_string(size) + ")");
}

// The members of `block` (from its byte 0, whitespace before "{" allowed):
// "_n" in the object form only, "_k", "_d", "_a" and "_c", each by its last
// occurrence except "_n", whose occurrences add up; other members skipped.
[[nodiscard]] Result<BlockMembers> read_block_members(BytesView block, Form form);

// The number of elements of one column's array.
[[nodiscard]] Result<std::uint64_t> count_array_elements(BytesView block, std::pair<std::size_t, std::size_t> range);

// Every column's values, as many as its array has elements, dictionary indices
// resolved; the keys name each column's dictionary (as many keys as ranges).
[[nodiscard]] Result<ColumnValues> load_all_column_values(BytesView block, const BlockMembers& members);

// Makes the listed positions of each column empty (absent); positions and
// lists beyond the columns' values are ignored.
void apply_absent_markers(ColumnValues& values, const std::vector<std::vector<std::uint64_t>>& absent);

}  // namespace tovak::optimize::columnar
