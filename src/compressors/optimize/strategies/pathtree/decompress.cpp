// Path-tree decoder: one copy-on-change walk that turns every block back into the array of its records,
// each block read in one pass when it follows the writer's member order, else exactly.
#include <string>

#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/path_utils.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/shared/traverse.hpp"
#include "compressors/optimize/shared/block_marker.hpp"
#include "compressors/optimize/strategies/pathtree/mod.hpp"
#include "compressors/optimize/strategies/pathtree/one_pass.hpp"
#include "compressors/optimize/strategies/pathtree/rebuild.hpp"
#include "compressors/optimize/strategies/pathtree/types.hpp"
#include "try.hpp"

namespace tovak::optimize {

namespace pathtree {

namespace {

constexpr std::size_t kArrayReserveFactor = 3;

// Leaving the one-pass reading: what the error says does not matter, as the
// block is then read exactly.
std::unexpected<OptimizeError> give_up() { return std::unexpected(OptimizeError::invalid_format("read exactly")); }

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

// collect_recursive and read_leaf_attrs over the root node's text, each record
// written as soon as it is read: an error drops the whole writer, so nothing
// partial survives. A tokenizer of the root's raw slice, whose grammar and depth
// the slice has already checked. Errors are reported as if each node had been
// read by a tokenizer of its own, their indices counted from the start of that
// node's slice.
class TreeReader {
public:
    TreeReader(Tokenizer& tok, std::string_view separator, std::string_view path_member, JsonWriter& out)
        : tok_(tok), separator_(separator), path_member_(path_member), out_(out) {}

    Result<void> read_root() { return node(tok_.position(), 1); }

private:
    // A node whose slice starts at `base`, the tokenizer standing there; the
    // node's object is at nesting level `depth`.
    Result<void> node(std::size_t base, int depth) {
        TOVAK_TRY_ASSIGN(std::optional<std::string_view> name, from_token(tok_.next_object(), base));
        if (!name) return {};  // an empty node holds no record
        TOVAK_TRY_ASSIGN(const char first, from_token(tok_.peek(), base));
        if (*name != kOwnRecord && first != '{') return leaf(*name, base);
        while (name) {
            TOVAK_TRY(member(*name, depth + 1));
            TOVAK_TRY_ASSIGN(name, from_token(tok_.next_key(), base));
        }
        return {};
    }

    // One member of an inner node: its own record ("_e") or a child, an object
    // at level `depth`. Its slice starts where the tokenizer stands.
    Result<void> member(std::string_view name, int depth) {
        const std::size_t base = tok_.position();
        if (name == kOwnRecord) {
            TOVAK_TRY_ASSIGN(const std::optional<std::string_view> first, from_token(tok_.next_object(), base));
            if (!first) return std::unexpected(OptimizeError::invalid_format("empty leaf node"));
            return leaf(*first, base);
        }
        const std::size_t parent_size = path_.size();
        path_utils::append_segment(path_, name, separator_);
        TOVAK_TRY(node(base, depth));
        path_.resize(parent_size);
        return {};
    }

    // read_leaf_attrs: the tokenizer is at the value of the member `first_name`
    // of a leaf object. Values are copied from where the tokenizer stands, so
    // whitespace after a colon stays with its value.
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

    Tokenizer& tok_;
    std::string_view separator_;
    std::string_view path_member_;
    JsonWriter& out_;
    std::string path_;  // the current node's path; children append to it and cut it back
};

// Records repeat the paths the tree shares, so the array outgrows its block;
// reserving a few times the block spares the regrowth (pages never written
// are never touched).
JsonWriter records_writer(BytesView block) { return JsonWriter::with_capacity(kArrayReserveFactor * block.size()); }

// The walk's hook: a block becomes the array of its records, handed over
// whole when it reads in one pass.
struct BlockHook {
    bool may_claim(BytesView raw_name) const { return block_marker::may_be_type_member(raw_name); }
    bool claims(BytesView from_brace) const { return block_marker::is_block(from_brace, kBlockTag); }
    std::optional<std::size_t> replace_into(BytesView from_brace, int level, Bytes& out) const {
        return rebuild_one_pass_into(from_brace, traverse::nesting_budget(level), out);
    }
    Result<std::optional<Bytes>> operator()(BytesView block) const {
        if (std::optional<Bytes> records = rebuild_one_pass(block)) return records;
        return rebuild_exact(block);
    }
};

// The one-pass reading of the block at the start of `from_brace`, its records
// written by `out`; the block's length, or nothing.
std::optional<std::size_t> read_one_pass(BytesView from_brace, int max_depth, JsonWriter& out) {
    // Its members' values nest one level less than the block.
    const int member_depth = max_depth - 1;
    std::optional<std::string> separator;
    std::optional<std::string> path_member;
    bool tree_read = false;
    out.begin_array();
    JsonReader reader(from_brace);
    if (const TokResult<char> first = reader.tokenizer().peek(); !first || *first != '{') return std::nullopt;
    const Result<void> members = reader.for_each_field([&](std::string_view name, JsonReader& r) -> Result<void> {
        Tokenizer& tok = r.tokenizer();
        const bool replaces = name == kRootMember || name == kSeparatorMember || name == kPathMember;
        // A later occurrence would replace what the records were written with.
        if (tree_read && replaces) return give_up();
        if (name == kRootMember) {
            if (!separator || !path_member) return give_up();
            if (!read_tree_one_pass(tok, *separator, *path_member, member_depth, out.raw_value_buffer())) return give_up();
            tree_read = true;
            return {};
        }
        if (name == kTypeMember || replaces) {
            TOVAK_TRY_ASSIGN(const std::string_view text, from_token(tok.next_str()));
            if (name == kSeparatorMember) separator.emplace(text);
            else if (name == kPathMember) path_member.emplace(text);
            return {};
        }
        // Any other member: skipped within the nesting left to it.
        if (!tok.peek()) return give_up();
        const char* const data = from_brace.data();
        const char* const end = fast::skip_value(data + tok.position(), data + from_brace.size(), member_depth);
        if (end == nullptr) return give_up();
        tok.set_position(static_cast<std::size_t>(end - data));
        return {};
    });
    if (!members || !tree_read) return std::nullopt;
    out.end_array();
    return reader.tokenizer().position();
}

}  // namespace

std::optional<Bytes> rebuild_one_pass(BytesView block) {
    JsonWriter out = records_writer(block);
    if (!read_one_pass(block, traverse::nesting_budget(1), out)) return std::nullopt;
    return std::move(out).into_bytes();
}

std::optional<std::size_t> rebuild_one_pass_into(BytesView from_brace, int max_depth, Bytes& out) {
    // The length handed back is the block's own: nothing may stand before its brace.
    if (from_brace.empty() || from_brace.front() != '{') return std::nullopt;
    // Records repeat the paths the tree shares: room for a few times the
    // text, as records_writer gives (pages never written are never touched).
    out.reserve(out.size() + kArrayReserveFactor * from_brace.size());
    JsonWriter writer = JsonWriter::after(std::move(out));
    const std::optional<std::size_t> length = read_one_pass(from_brace, max_depth, writer);
    out = std::move(writer).into_bytes();
    return length;
}

Result<Bytes> rebuild_exact(BytesView block) {
    TOVAK_TRY_ASSIGN(const CompressedMeta meta, read_meta(block));
    JsonWriter out = records_writer(block);
    out.begin_array();
    Tokenizer tok(*meta.root);
    TOVAK_TRY(TreeReader(tok, *meta.separator, *meta.path_member, out).read_root());
    out.end_array();
    return std::move(out).into_bytes();
}

}  // namespace pathtree

Result<Bytes> PathTreeStrategy::decompress(BytesView text) const {
    TOVAK_TRY_ASSIGN(std::optional<Bytes> rebuilt, traverse::walk(text, pathtree::BlockHook{}));
    if (!rebuilt) return Bytes(text);
    return std::move(*rebuilt);
}

}  // namespace tovak::optimize
