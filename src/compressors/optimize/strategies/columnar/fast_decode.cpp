// The one-walk reading: each block read in the writer's member order, its columns scanned on pointers once
// (checked, referenced, the blocks among their values read the same way), then its rows written straight into
// the output, each block among the values written in place when its row comes; so the text is read about once
// and every output byte written once, whatever the nesting of blocks. It gives up, leaving the decision to the
// passes, whenever its result could differ.
//
// The passes would walk every intermediate text, each within the walker's
// nesting limit; this reading checks the same by carrying, for every block,
// how deep its own text nests and how deep its region gets at any later pass.
#include <algorithm>

#include "compressors/optimize/shared/scan.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/shared/traverse.hpp"
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/columnar/one_walk_blocks.hpp"
#include "compressors/optimize/strategies/columnar/rebuild.hpp"
#include "heap_release.hpp"

namespace tovak::optimize::columnar {

namespace {

// The deepest level at which the walker reads a non-empty container.
constexpr int kMaxLevel = Tokenizer::kMaxDepth + 1;

// The walk's hook for the one-walk reading: every block is handed over whole,
// its rows written straight into the walk's output. Any doubt leaves the walk
// unsure, and the passes decide.
class OneWalkHook {
public:
    // With `leaves`, each block whose rows were written restored (see
    // RowTemplate::Block::leaves) is noted in `restored`.
    explicit OneWalkHook(const LeafValues* leaves = nullptr, std::vector<TextRange>* restored = nullptr)
        : restored_(restored) {
        writer_.restore_leaves(leaves);
    }
    // The writer's nested contexts point back at it: never moved.
    OneWalkHook(const OneWalkHook&) = delete;
    OneWalkHook& operator=(const OneWalkHook&) = delete;

    bool may_claim(BytesView raw_name) const { return block_marker::may_be_type_member(raw_name); }
    bool claims(BytesView from_brace) const { return is_columnar_format(from_brace); }

    std::optional<std::size_t> replace_into(BytesView from_brace, int level, Bytes& out) const {
        generations_.clear();
        const std::uint32_t block = BlockReader(from_brace, 1, generations_).run();
        if (block == kNone) return std::nullopt;
        const BlockInfo& info = generations_.at(1).blocks[block];
        if (!fits(info, level)) return std::nullopt;
        // What the reading of a large block freed would stay resident beside its
        // rows, the first time the thread reads a block this large.
        thread_local std::size_t largest_block = 0;
        if (grows(largest_block, info.end)) release_freed_memory(info.end);
        const std::size_t start = out.size();
        if (!writer_.write(1, block, out)) return std::nullopt;
        if (restored_ != nullptr && writer_.restored()) restored_->push_back(TextRange{start, out.size()});
        return info.end;
    }

    // Blocks are only taken whole: one that cannot be ends the walk.
    Result<std::optional<Bytes>> operator()(BytesView) const {
        return std::unexpected(OptimizeError::decompression_failed("decode by passes"));
    }

private:
    // The walk reads a block's text within the nesting left at its level (the
    // outermost value is not skipped); what grows deeper once rebuilt must
    // still be readable there.
    static bool fits(const BlockInfo& block, int level) {
        if (level > 1 && block.text_depth > traverse::nesting_budget(level)) return false;
        return level - 1 + block.rebuilt_depth <= kMaxLevel;
    }

    mutable Generations generations_;
    // Kept from block to block, with the contexts it hands to nested blocks.
    mutable RowsWriter writer_{generations_};
    std::vector<TextRange>* restored_;
};

}  // namespace

std::optional<Bytes> decode_in_one_walk(BytesView text, const LeafValues* leaves, std::vector<TextRange>* restored) {
    std::optional<traverse::WalkResult> walked = traverse::walk_fast(text, OneWalkHook(leaves, restored));
    if (!walked || !*walked) return std::nullopt;
    std::optional<Bytes>& rebuilt = **walked;
    return rebuilt ? std::move(*rebuilt) : Bytes(text);
}

}  // namespace tovak::optimize::columnar
