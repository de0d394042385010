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

namespace tovak::optimize::columnar {

namespace {

// The deepest level at which the walker reads a non-empty container.
constexpr int kMaxLevel = Tokenizer::kMaxDepth + 1;

// The level of the byte at `at` in a text whose prefix before it is well-formed
// JSON: one more than the containers open there. Asked in text order, it scans
// each byte once.
class LevelScanner {
public:
    explicit LevelScanner(BytesView text) : text_(text) {}

    std::size_t level_at(std::size_t offset) {
        const char* const data = text_.data();
        while (pos_ < offset) {
            const char c = data[pos_];
            if (c == '"') {
                // Past the string: escapes hold no quote that ends it.
                const char* p = data + pos_ + 1;
                const char* const end = data + offset;
                while (p < end) {
                    p = scan::find_string_special(p, end);
                    if (p == end || *p == '"') break;
                    p += *p == '\\' ? 2 : 1;
                }
                pos_ = std::min(static_cast<std::size_t>(p - data) + 1, offset);
                continue;
            }
            if (c == '{' || c == '[') ++open_;
            else if (c == '}' || c == ']') --open_;
            ++pos_;
        }
        return open_ + 1;
    }

private:
    BytesView text_;
    std::size_t pos_ = 0;
    std::size_t open_ = 0;
};

// The walk's hook for the one-walk reading. Any doubt ends the walk with an
// error, and the passes decide.
class OneWalkHook {
public:
    explicit OneWalkHook(BytesView text) : text_(text), levels_(text) {}

    bool claims(BytesView from_brace) const { return is_columnar_format(from_brace); }

    Result<std::optional<Bytes>> operator()(BytesView object) const {
        generations_.clear();
        const std::uint32_t block = BlockReader(object, 1, generations_).run();
        if (block == kNone || !fits(object, generations_.at(1).blocks[block])) return give_up();
        Bytes rows;
        if (!RowsWriter(generations_).write(1, block, rows)) return give_up();
        return rows;
    }

private:
    // The walk has read this block's text at its level; what grows deeper
    // once rebuilt must still be readable there.
    bool fits(BytesView object, const BlockInfo& block) const {
        if (object.data() == text_.data()) return block.rebuilt_depth <= kMaxLevel;  // the first value: level 1
        if (block.rebuilt_depth <= block.text_depth) return true;
        const std::size_t level = levels_.level_at(static_cast<std::size_t>(object.data() - text_.data()));
        return level - 1 + static_cast<std::size_t>(block.rebuilt_depth) <= static_cast<std::size_t>(kMaxLevel);
    }

    std::unexpected<OptimizeError> give_up() const {
        return std::unexpected(OptimizeError::decompression_failed("decode by passes"));
    }

    BytesView text_;
    mutable LevelScanner levels_;
    mutable Generations generations_;
};

}  // namespace

std::optional<Bytes> decode_in_one_walk(BytesView text) {
    const OneWalkHook hook(text);
    Result<std::optional<Bytes>> walked = traverse::walk(text, hook);
    if (!walked) return std::nullopt;
    if (!*walked) return Bytes(text);
    return std::move(**walked);
}

}  // namespace tovak::optimize::columnar
