// Columnar compressor: the whole text as one block (an array of objects, or an object of objects), else every
// candidate array found by the scan, each kept only where its block is shorter, spliced in.
//
// A text is never rewritten when it holds, anywhere, an object that the decoder
// would take for a block, when it nests deeper than the decoder can walk, or
// when more than whitespace follows its first value (the decoder's walk drops
// that text whenever it rebuilds the first value).
#include <vector>

#include "compressors/optimize/shared/block_marker.hpp"
#include "compressors/optimize/shared/candidate_scan.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/shared/scan.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/strategies/columnar/array_compress.hpp"
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/columnar/types.hpp"
#include "try.hpp"

namespace tovak::optimize {

namespace columnar {

namespace {

// The scan enters containers down to this level; a text nesting deeper is left alone.
constexpr std::size_t kMaxScanLevel = static_cast<std::size_t>(Tokenizer::kMaxDepth);

// The scan's test on the array opening at `open`: its first element is an
// object none of whose member values is an object or an array (an empty object
// qualifies). Whatever cannot be read is no candidate.
bool qualifies_exactly(BytesView text, std::size_t open) {
    Tokenizer tok(text, open);
    auto first = tok.known_array();
    if (!first || !*first || **first != '{') return false;
    auto name = tok.known_object();
    while (true) {
        if (!name) return false;
        if (!*name) return true;
        auto c = tok.peek();
        if (!c || *c == '{' || *c == '[' || !tok.known_skip()) return false;
        name = tok.next_key();
    }
}

// qualifies_exactly on pointers while the first element reads plainly; on any doubt, the exact test.
bool qualifies(BytesView text, std::size_t open) {
    const char* const end = text.data() + text.size();
    const std::optional<bool> plain =
        candidate_scan::first_element_plainly(text, open, true, [end](const char*& p) {
            using candidate_scan::Verdict;
            if (*p == '{' || *p == '[') return Verdict::No;
            p = fast::skip_scalar(p, end);
            return p != nullptr ? Verdict::Next : Verdict::Unsure;
        });
    return plain ? *plain : qualifies_exactly(text, open);
}

using candidate_scan::Range;
using candidate_scan::Replacement;

// Every candidate compressed; the kept blocks spliced into one buffer of exact size.
Result<std::optional<Bytes>> splice_blocks(BytesView text, const std::vector<Range>& ranges,
                                           ArraysCompression& compression, EarlyDecline early) {
    std::vector<Replacement> kept;
    for (const Range& range : ranges) {
        const std::size_t length = range.end - range.start;
        TOVAK_TRY_ASSIGN(std::optional<CompressedBlock> block,
                         compression.array(ArraySource{text, range.start, length, true},
                                           Placement{range.level, range.level}, early));
        if (block) {
            kept.push_back(Replacement{range, std::move(block->bytes)});
            continue;
        }
        // Arrays left in place must stay readable at their depth; the
        // tokenizer's skip has already bounded the one at the top.
        const int budget = static_cast<int>(Tokenizer::kMaxDepth + 2) - static_cast<int>(range.level);
        if (range.level > 1 && (budget <= 0 || fast::nests_deeper_than(text.substr(range.start, length), budget)))
            return std::nullopt;
    }
    if (kept.empty() || block_marker::holds_block(text, kBlockTag)) return std::nullopt;
    compression.release();  // the columns are not needed beside the spliced text
    return candidate_scan::splice(text, kept);
}

// The whole text as one block: the array, or the object of objects, at `first`.
Result<std::optional<CompressedBlock>> whole_text_block(BytesView text, std::size_t first,
                                                        ArraysCompression& compression, EarlyDecline early) {
    if (text[first] == '[')
        return compression.array(ArraySource{text, 0, text.size(), true}, Placement{1, 1}, early);
    if (text[first] == '{' && !is_columnar_format(text)) return compression.object(text, first, text.size(), early);
    return std::nullopt;
}

Result<std::optional<Bytes>> compress_text(BytesView text) {
    const std::size_t first = skip_json_space(text, 0);
    if (first >= text.size())
        return std::unexpected(reader::jerr(TokenError{TokenErrorKind::EofWhileParsingValue, text.size()}));
    // The decoder's walk drops whatever follows a rebuilt first value.
    const auto only_space_after = [text](std::size_t end) { return skip_json_space(text, end) == text.size(); };
    // A whole-text block replaces the text, unless that would lose or misread something.
    const auto whole = [&](CompressedBlock& block) -> std::optional<Bytes> {
        if (!only_space_after(block.end) || block_marker::holds_block(text, kBlockTag)) return std::nullopt;
        return std::move(block.bytes);
    };
    ArraysCompression compression;
    // A whole text declined early owes the check that the rest reads without
    // fault; the scan below reads all of it anyway, and pays it when it can.
    TOVAK_TRY_ASSIGN(std::optional<CompressedBlock> block,
                     whole_text_block(text, first, compression, EarlyDecline::Owed));
    if (block) return whole(*block);
    const bool owed = compression.check_owed();
    const bool root_tried = text[first] == '[';
    using Quick = candidate_scan::QuickScanner<decltype(&qualifies)>;
    Quick quick(text, kMaxScanLevel, qualifies, root_tried, owed);
    const Quick::Outcome outcome = quick.run(first);
    // Names inside the candidates are only checked when a check is owed.
    const bool clean = owed && outcome == Quick::Outcome::Read && quick.plain_names();
    if (owed && !clean) {
        // Read again as before, to the fault if there is one.
        TOVAK_TRY_ASSIGN(block, whole_text_block(text, first, compression, EarlyDecline::Check));
        if (block) return whole(*block);
    }
    TOVAK_TRY_ASSIGN(const std::optional<std::vector<Range>> ranges,
                     candidate_scan::find_after(quick, outcome, text, first, kMaxScanLevel, &qualifies, root_tried));
    if (!ranges || ranges->empty()) return std::nullopt;
    return splice_blocks(text, *ranges, compression, clean ? EarlyDecline::Trusted : EarlyDecline::Check);
}

}  // namespace

}  // namespace columnar

Result<std::optional<Bytes>> ColumnarStrategy::try_compress(BytesView text) const {
    // Running out of memory while analysing is a decline, not a failed compression.
    try {
        return columnar::compress_text(text);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace tovak::optimize
