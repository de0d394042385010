// ColumnarStrategy: arrays of similar objects, and objects of objects, become columns with key lists,
// value dictionaries and absence lists, and back.
#pragma once

#include <optional>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/strategy.hpp"

namespace tovak::optimize {

// Whether `text` is a columnar block: an object whose first member is "_y"
// holding the string "columnar" (both compared decoded). Never fails.
bool is_columnar_format(BytesView text);

// Stateless. Compression declines rather than write a block that would not
// read back to the same data (see array_compress.cpp and compress.cpp).
class ColumnarStrategy final : public SegmentStrategy {
public:
    BlockType block_type() const override;

    // The text as one block (a whole array, or an object whose members are all
    // objects), or with each array that a block stores in fewer bytes replaced
    // by it; no value when there is none. Fails with DeserializationFailed on a
    // text whose first value cannot be read.
    [[nodiscard]] Result<std::optional<Bytes>> try_compress(BytesView data) const override;

    // Clear where the text can have no whole-text block and no array whose
    // first element is an object of scalars: it has nothing to rewrite.
    std::unique_ptr<TextScreen> screen(BytesView data) const override;

    // Every block in the text, and every block its rows hold, rebuilt into the
    // array or object it stands for; a text without blocks comes back as a copy.
    [[nodiscard]] Result<Bytes> decompress(BytesView data) const override;

    // Whether some top-level member of the object `text` is named "_n": the
    // block is then in the object form. False on anything unreadable.
    static bool has_names_field(BytesView text);
};

}  // namespace tovak::optimize
