// TemporalStrategy: dates, date-times and epoch numbers of leaf objects become counts or dictionary indices under a "_t" header, and back.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/leaf_values.hpp"
#include "compressors/optimize/shared/strategy.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"

namespace tovak::optimize {

// Stateless. Compression never fails: a text it cannot read, or whose rewrite
// would not read back to the same JSON, is declined (see compress.cpp).
class TemporalStrategy final : public SegmentStrategy {
public:
    BlockType block_type() const override;

    // The temporal wrapper of the text, or no value to decline; never an error.
    [[nodiscard]] Result<std::optional<Bytes>> try_compress(BytesView data) const override;

    // Clear where the text holds no candidate date or epoch number (see screen.hpp).
    std::unique_ptr<TextScreen> screen(BytesView data) const override;

    // The text restored from the current wrapper, else from the older
    // per-field form, else the text unchanged. Fails with DeserializationFailed
    // once a wrapper is recognised and its document cannot be restored.
    [[nodiscard]] Result<Bytes> decompress(BytesView data) const override;
};

namespace temporal {

// An object with at least one member, none of whose values is an object or an
// array. `text` starts at the object's "{"; a text that cannot be read is no leaf.
bool is_leaf_object(BytesView text);

// An empty buffer of `capacity` bytes for the text restored from `input`
// bytes, its first part backed by huge pages where the system offers them.
Bytes output_buffer(std::size_t capacity, std::size_t input);

// Whether the text opens an object whose first member is "_t" holding an
// object, as both wrapper forms do; the tokenizer is then left on that "{".
bool opens_with_header(Tokenizer& tok);

// How decompress_segment reads: in one pass (each value restored before it is
// known to skip, leaves scanned on pointers), or exactly (each value skipped
// first, every leaf read through the tokenizer). Both give the same bytes and
// the same errors; the exact reading is there to hold the other one against.
enum class Reading : std::uint8_t { OnePass, Exact };

// The text restored from the current wrapper; no value when it is not one.
// `prerestored`: containers of the text already restored by the wrapper's leaf
// rules (see RestoreRules); with any, a text that the reading on pointers
// cannot restore whole gives no value or an error, for the caller to restore
// the text as it stood before those containers were written.
[[nodiscard]] Result<std::optional<Bytes>> decompress_segment(BytesView text, Reading reading = Reading::OnePass,
                                                              std::span<const TextRange> prerestored = {});

// The leaf rules of a current wrapper in mode "kv" that `text` opens with,
// for a decoder that writes the wrapper's leaf objects before this one reads
// them, and where the header ends (the text up to there decides the rules);
// no value for any other text.
struct KeyValueLeaves {
    std::unique_ptr<const LeafValues> values;
    std::size_t header_end = 0;
};
std::optional<KeyValueLeaves> key_value_leaves(BytesView text);

}  // namespace temporal

}  // namespace tovak::optimize
