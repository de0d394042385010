// Path-tree decoder: one copy-on-change walk that turns every block back into the array of its records.
#include <string>

#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/path_utils.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/shared/traverse.hpp"
#include "compressors/optimize/strategies/pathtree/marker.hpp"
#include "compressors/optimize/strategies/pathtree/mod.hpp"
#include "compressors/optimize/strategies/pathtree/token_result.hpp"
#include "compressors/optimize/strategies/pathtree/types.hpp"
#include "try.hpp"

namespace tovak::optimize {

namespace pathtree {

namespace {

constexpr std::size_t kArrayReserveFactor = 3;

// The members of a recognised block, by last occurrence; "_r" as its raw text
// from just after the colon.
Result<CompressedMeta> read_meta(BytesView block) {
    CompressedMeta meta;
    JsonReader reader(block);
    TOVAK_TRY(from_token(reader.tokenizer().peek()));  // onto the "{"
    TOVAK_TRY(reader.for_each_field([&meta](std::string_view name, JsonReader& r) -> Result<void> {
        Tokenizer& tok = r.tokenizer();
        if (name == kRootMember) {
            TOVAK_TRY_ASSIGN(meta.root, r.skip_and_slice());
            return {};
        }
        if (name == kTypeMember || name == kSeparatorMember || name == kPathMember) {
            TOVAK_TRY_ASSIGN(const std::string_view text, from_token(tok.next_str()));
            if (name == kSeparatorMember) meta.separator.emplace(text);
            else if (name == kPathMember) meta.path_member.emplace(text);
            return {};
        }
        return from_token(tok.next_skip());
    }));
    if (!meta.separator) return std::unexpected(OptimizeError::invalid_format("missing _sep"));
    if (!meta.path_member) return std::unexpected(OptimizeError::invalid_format("missing _path_field"));
    if (!meta.root) return std::unexpected(OptimizeError::invalid_format("missing _tree"));
    return meta;
}

// collect_recursive and read_leaf_attrs over the root node's text. One tokenizer
// reads the whole tree in place (the root's raw slice has already checked its
// grammar and depth), and each record is written as soon as it is read: an
// error drops the whole writer, so nothing partial survives. Errors are
// reported as if each node had been read by a tokenizer of its own, their
// indices counted from the start of that node's slice.
class TreeReader {
public:
    TreeReader(const CompressedMeta& meta, JsonWriter& out)
        : tok_(*meta.root), separator_(*meta.separator), path_member_(*meta.path_member), out_(out) {}

    Result<void> read_root() { return node(0); }

private:
    // A node whose slice starts at `base`, the tokenizer standing there.
    Result<void> node(std::size_t base) {
        TOVAK_TRY_ASSIGN(std::optional<std::string_view> name, from_token(tok_.next_object(), base));
        if (!name) return {};  // an empty node holds no record
        TOVAK_TRY_ASSIGN(const char first, from_token(tok_.peek(), base));
        if (*name != kOwnRecord && first != '{') return leaf(*name, base);
        while (name) {
            TOVAK_TRY(member(*name));
            TOVAK_TRY_ASSIGN(name, from_token(tok_.next_key(), base));
        }
        return {};
    }

    // One member of an inner node: its own record ("_e") or a child. Its slice
    // starts where the tokenizer stands.
    Result<void> member(std::string_view name) {
        const std::size_t base = tok_.position();
        if (name == kOwnRecord) {
            TOVAK_TRY_ASSIGN(const std::optional<std::string_view> first, from_token(tok_.next_object(), base));
            if (!first) return std::unexpected(OptimizeError::invalid_format("empty leaf node"));
            return leaf(*first, base);
        }
        const std::size_t parent_size = path_.size();
        path_utils::append_segment(path_, name, separator_);
        TOVAK_TRY(node(base));
        path_.resize(parent_size);
        return {};
    }

    // read_leaf_attrs: the tokenizer is at the value of the member `first_name`.
    // Values are copied from where the tokenizer stands, so whitespace after a
    // colon stays with its value.
    Result<void> leaf(std::string_view first_name, std::size_t base) {
        out_.begin_object();
        out_.key(path_member_);
        out_.string(path_);
        std::optional<std::string_view> name = first_name;
        while (name) {
            out_.key(*name);
            const std::size_t start = tok_.position();
            TOVAK_TRY(from_token(tok_.next_skip(), base));
            out_.raw_value(tok_.slice_to_current(start));
            TOVAK_TRY_ASSIGN(name, from_token(tok_.next_key(), base));
        }
        out_.end_object();
        return {};
    }

    Tokenizer tok_;
    std::string_view separator_;
    std::string_view path_member_;
    JsonWriter& out_;
    std::string path_;  // the current node's path; children append to it and cut it back
};

// The walk's hook: the array of a block's records, or no replacement for any other object.
Result<std::optional<Bytes>> rebuild_block(BytesView object) {
    if (!is_block(object)) return std::nullopt;
    TOVAK_TRY_ASSIGN(const CompressedMeta meta, read_meta(object));
    // Records repeat the paths the tree shares, so the array outgrows its block;
    // reserving a few times the block spares the regrowth (pages never written
    // are never touched).
    JsonWriter out = JsonWriter::with_capacity(kArrayReserveFactor * object.size());
    out.begin_array();
    TOVAK_TRY(TreeReader(meta, out).read_root());
    out.end_array();
    return std::move(out).into_bytes();
}

}  // namespace

}  // namespace pathtree

Result<Bytes> PathTreeStrategy::decompress(BytesView text) const {
    TOVAK_TRY_ASSIGN(std::optional<Bytes> rebuilt, traverse::walk(text, pathtree::rebuild_block));
    if (!rebuilt) return Bytes(text);
    return std::move(*rebuilt);
}

}  // namespace tovak::optimize
