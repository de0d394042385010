// Writing the rows of blocks of the one-walk reading: each block's row template built once per key set, its rows
// written from its columns' element references, the blocks among its values written in place when their row comes.
#include <algorithm>
#include <span>

#include "compressors/optimize/strategies/columnar/one_walk_blocks.hpp"

namespace tovak::optimize::columnar {

namespace {

// A block's rows reserve what its columns say they write, up to this many
// times the block (a larger estimate grows as the rows arrive).
constexpr std::size_t kOutputReserveFactor = 8;
// Texts the row template copies as whole words are at most this long.
constexpr std::size_t kWholeWord = RowTemplate::kWord;

}  // namespace

bool RowsWriter::write(std::size_t generation, std::uint32_t index, Bytes& out) {
    Generation& g = generations_.at(generation);
    const BlockInfo& b = g.blocks[index];
    KeyStore& keys = *b.key_store;
    if (keys.rows_key_block != b.key_block) {
        keys.member_names.clear();
        for (const KeyRef& key : std::span<const KeyRef>(keys.keys).subspan(b.keys.first, b.keys.count))
            keys.member_names.push_back(key.name);
        keys.rows.build(keys.structure, b.key_block, keys.member_names, true);
        keys.rows_key_block = b.key_block;
    }
    g.column_refs.clear();
    for (std::uint32_t c = 0; c < b.columns.count; ++c) {
        const ColumnRun& column = g.columns[b.columns.first + c];
        const bool whole_words = !column.blocks && column.longest <= kWholeWord &&
                                 std::size_t{column.end} + kWholeWord <= b.text.size();
        g.column_refs.push_back(ColumnRefs{g.values.data() + column.first, column.packed, column.longest, whole_words});
    }
    const RowTemplate::Block block{
        b.text, g.column_refs, b.rows,
        b.object_form ? std::span<const BytesView>(g.names).subspan(b.names.first, b.rows) : std::span<const BytesView>(),
        static_cast<std::size_t>(std::min<std::uint64_t>(b.out_bytes, kOutputReserveFactor * b.end + (1 << 16))),
        generation == 1 ? leaves_ : nullptr};
    const bool written = keys.rows.write(block, out, NestedWriter{write_inner, &nested_context(generation)});
    if (generation == 1) restored_ = written && keys.rows.restored();
    return written;
}

RowsWriter::Context& RowsWriter::nested_context(std::size_t generation) {
    while (contexts_.size() < generation) contexts_.push_back(Context{this, contexts_.size() + 2});
    return contexts_[generation - 1];
}

bool RowsWriter::write_inner(void* context, std::uint32_t block, Bytes& out) {
    auto* c = static_cast<Context*>(context);
    return c->writer->write(c->generation, block, out);
}

}  // namespace tovak::optimize::columnar
