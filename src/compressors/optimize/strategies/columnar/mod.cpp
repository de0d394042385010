// ColumnarStrategy's identity in the pipeline and the two recognition tests; the directions live in
// compress.cpp and decompress.cpp.
#include "compressors/optimize/strategies/columnar/mod.hpp"

#include "compressors/optimize/shared/block_marker.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/strategies/columnar/types.hpp"

namespace tovak::optimize {

BlockType ColumnarStrategy::block_type() const { return BlockType::Columnar; }

bool is_columnar_format(BytesView text) { return block_marker::is_block(text, columnar::kBlockTag); }

bool ColumnarStrategy::has_names_field(BytesView text) {
    Tokenizer tok(text);
    auto name = tok.next_object();
    while (name && *name) {
        if (**name == columnar::kNamesMember) return true;
        if (!tok.next_skip()) return false;
        name = tok.next_key();
    }
    return false;
}

}  // namespace tovak::optimize
