// Columnar compression of one array of objects, or of one object of objects:
// rows flattened into columns and written as a block.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "bytes.hpp"
#include "compressors/optimize/error.hpp"

namespace tovak::optimize::columnar {

// Where a block stands in the texts that the decoder walks, as nesting levels
// (the document's first value is level 1). A row's values stand at their own
// place once the block is rebuilt, and three levels below the block
// ("_c", the column, the value) while it is not; both must stay readable.
struct Placement {
    std::size_t place;  // the deepest level at which the block's own text stands in any pass
    std::size_t orig;   // the level of the array or object the block replaces
};

// The text that try_compress_array reads: an array whose "[" is the first
// non-whitespace byte at or after `start` in `text`. Errors count indices from
// `start`. The array is at most `bound` bytes long: the size rule declines
// against that early. When `bound_is_length`, the block must be shorter than
// `bound`; otherwise shorter than the array itself.
struct ArraySource {
    BytesView text;
    std::size_t start;
    std::size_t bound;
    bool bound_is_length;
};

// How an array may be declined before its end, once its block is sure to be
// too long: the old reading would have gone on, so it must not have failed.
enum class EarlyDecline : std::uint8_t {
    Check,    // after checking that the rest of the array reads without fault
    Trusted,  // at once: the whole text is known to read without fault
    Owed,     // the outermost array or object at once, its check left to the caller (check_owed)
};

struct CompressedBlock {
    Bytes bytes;
    std::size_t end;  // just after the array or object, in the source text
};

// The block for the array, or no value to decline.
[[nodiscard]] Result<std::optional<CompressedBlock>> try_compress_array(const ArraySource& source, Placement where);

class StatePool;

// Compresses one array after another (or the object form), reusing its
// working storage; a block it returns stays valid until its next call.
class ArraysCompression {
public:
    ArraysCompression();
    ~ArraysCompression();

    [[nodiscard]] Result<std::optional<CompressedBlock>> array(const ArraySource& source, Placement where,
                                                               EarlyDecline early = EarlyDecline::Check);
    [[nodiscard]] Result<std::optional<CompressedBlock>> object(BytesView text, std::size_t first, std::size_t bound,
                                                                EarlyDecline early = EarlyDecline::Check);
    // After a call with EarlyDecline::Owed: whether it declined early, so that
    // the decline stands only if the rest of the text reads without fault.
    bool check_owed() const;
    // Frees the working storage, sized by the largest array so far, before
    // memory is taken for something else; later calls start afresh.
    void release();

private:
    std::unique_ptr<StatePool> pool_;
};

// The object form: the block for a whole text whose first value, at `first`,
// is an object whose member values are all objects; no value to decline. The
// block must be shorter than `bound` (the text's length, for the pipeline).
[[nodiscard]] Result<std::optional<CompressedBlock>> try_compress_object(BytesView text, std::size_t first,
                                                                         std::size_t bound);

}  // namespace tovak::optimize::columnar
