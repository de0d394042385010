// Path-tree decoder: one copy-on-change walk that turns every block back into the array of its records,
// each block read in one pass when it follows the writer's member order, else exactly.
#include <cstdint>
#include <cstring>
#include <string>

#include "compressors/optimize/shared/fast_integer_array.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/path_utils.hpp"
#include "compressors/optimize/shared/reader.hpp"
#include "compressors/optimize/shared/scan.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/shared/traverse.hpp"
#include "compressors/optimize/shared/block_marker.hpp"
#include "compressors/optimize/strategies/pathtree/mod.hpp"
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
// partial survives.
//
// Exact reading: a tokenizer of the root's raw slice, whose grammar and depth
// the slice has already checked. Errors are reported as if each node had been
// read by a tokenizer of its own, their indices counted from the start of that
// node's slice.
//
// One-pass reading: the block's own tokenizer, standing at the root. Nothing
// is checked yet, so the reader keeps within what the root's skip would
// accept (nesting of non-empty containers at most `max_depth` levels, the root
// being the first); any error only means "read it exactly instead".
class TreeReader {
public:
    enum class Mode : bool { Exact, OnePass };

    TreeReader(Tokenizer& tok, std::string_view separator, std::string_view path_member, JsonWriter& out, Mode mode,
               int max_depth = Tokenizer::kMaxDepth)
        : tok_(tok),
          separator_(separator),
          path_member_(path_member),
          out_(out),
          mode_(mode),
          max_depth_(max_depth),
          prefix_(JsonWriter::with_capacity(mode == Mode::OnePass ? 128 : 0)) {
        if (mode_ == Mode::OnePass) {
            prefix_.raw_value("{\"");
            prefix_.write_escaped_str(path_member_);
            prefix_.raw_value("\":\"");
            JsonWriter separator = JsonWriter::with_capacity(2 * separator_.size());
            separator.write_escaped_str(separator_);
            escaped_separator_ = std::move(separator).into_bytes();
        }
    }

    Result<void> read_root() { return node(tok_.position(), 1); }

private:
    // A node whose slice starts at `base`, the tokenizer standing there; the
    // node's object is at nesting level `depth`.
    Result<void> node(std::size_t base, int depth) {
        if (mode_ == Mode::OnePass) return node_one_pass(depth);
        TOVAK_TRY_ASSIGN(std::optional<std::string_view> name, from_token(tok_.next_object(), base));
        if (!name) return {};  // an empty node holds no record
        TOVAK_TRY(check_depth(depth));
        TOVAK_TRY_ASSIGN(const char first, from_token(tok_.peek(), base));
        if (*name != kOwnRecord && first != '{') return leaf(*name, base, depth);
        while (name) {
            TOVAK_TRY(member(*name, depth + 1));
            TOVAK_TRY_ASSIGN(name, from_token(tok_.next_key(), base));
        }
        return {};
    }

    // node for the one-pass reading: names and separators on pointers, names
    // with escapes through the tokenizer; any error only means giving up.
    Result<void> node_one_pass(int depth) {
        const char* const data = tok_.text().data();
        const char* const end = data + tok_.text().size();
        const char* const brace = fast::skip_space(data + tok_.position(), end);
        if (brace == end || *brace != '{') return give_up();
        const char* const first = fast::skip_space(brace + 1, end);
        if (first == end) return give_up();
        if (*first == '}') {
            tok_.set_position(static_cast<std::size_t>(first + 1 - data));
            return {};
        }
        if (depth > max_depth_) return give_up();
        std::optional<std::string_view> name = plain_member_name(first);
        if (!name) {
            tok_.set_position(static_cast<std::size_t>(brace - data));
            const TokResult<std::optional<std::string_view>> read = tok_.known_object();
            if (!read || !*read) return give_up();
            name = **read;
        }
        const char* const value = fast::skip_space(data + tok_.position(), end);
        if (value == end) return give_up();
        if (*name != kOwnRecord && *value != '{') {
            tok_.set_position(static_cast<std::size_t>(value - data));
            return leaf_one_pass(*name, depth);
        }
        for (;;) {
            TOVAK_TRY(member(*name, depth + 1));
            const char* const after = data + tok_.position();
            const char* const separator = fast::skip_space(after, end);
            if (separator == end) return give_up();
            if (*separator == '}') {
                tok_.set_position(static_cast<std::size_t>(separator + 1 - data));
                return {};
            }
            if (*separator != ',') return give_up();
            name = plain_member_name(fast::skip_space(separator + 1, end));
            if (!name) {
                tok_.set_position(static_cast<std::size_t>(after - data));
                const TokResult<std::optional<std::string_view>> read = tok_.next_key();
                if (!read || !*read) return give_up();
                name = **read;
            }
        }
    }

    // A plain member name at `at` (see plain_name_end) as a slice of the text,
    // the tokenizer left just after its colon; nothing for the tokenizer to read.
    std::optional<std::string_view> plain_member_name(const char* at) {
        const char* const data = tok_.text().data();
        const char* const end = data + tok_.text().size();
        if (at == end || *at != '"') return std::nullopt;
        const char* const close = plain_name_end(at, end);
        if (close == nullptr) return std::nullopt;
        const char* const colon = fast::skip_space(close + 1, end);
        if (colon == end || *colon != ':') return std::nullopt;
        tok_.set_position(static_cast<std::size_t>(colon + 1 - data));
        return std::string_view(at + 1, static_cast<std::size_t>(close - at - 1));
    }

    // One member of an inner node: its own record ("_e") or a child, an object
    // at level `depth`. Its slice starts where the tokenizer stands.
    Result<void> member(std::string_view name, int depth) {
        const std::size_t base = tok_.position();
        if (name == kOwnRecord) {
            TOVAK_TRY_ASSIGN(const std::optional<std::string_view> first, from_token(tok_.next_object(), base));
            if (!first) return std::unexpected(OptimizeError::invalid_format("empty leaf node"));
            TOVAK_TRY(check_depth(depth));
            return leaf(*first, base, depth);
        }
        const std::size_t parent_size = path_.size();
        const std::size_t parent_prefix_size = prefix_.buffer().size();
        path_utils::append_segment(path_, name, separator_);
        // Escaping maps byte by byte, so the path's escaped form grows by its
        // new tail's: the separator, when one was put in, and the name.
        if (mode_ == Mode::OnePass) {
            if (path_.size() - parent_size > name.size()) prefix_.raw_value(escaped_separator_);
            if (is_text_slice(name)) prefix_.raw_value(name);
            else prefix_.write_escaped_str(name);
        }
        TOVAK_TRY(node(base, depth));
        path_.resize(parent_size);
        if (mode_ == Mode::OnePass) prefix_.truncate(parent_prefix_size);
        return {};
    }

    // read_leaf_attrs: the tokenizer is at the value of the member `first_name`
    // of a leaf object at level `depth`. Values are copied from where the
    // tokenizer stands, so whitespace after a colon stays with its value.
    Result<void> leaf(std::string_view first_name, std::size_t base, int depth) {
        if (mode_ == Mode::OnePass) return leaf_one_pass(first_name, depth);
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

    // leaf for the one-pass reading: the record is appended as one value, its
    // names and values scanned on pointers. A name with an escape goes through
    // the tokenizer; a fault gives up. A leaf value's own non-empty containers
    // may nest `budget` levels before the reading would pass the root's limit.
    // What the record repeats of the text as it stands (values, plain names,
    // the commas and colons between them) is copied in one piece.
    Result<void> leaf_one_pass(std::string_view first_name, int depth) {
        const char* const data = tok_.text().data();
        const char* const end = data + tok_.text().size();
        const int budget = max_depth_ - depth;
        Bytes& buf = out_.raw_value_buffer();
        buf.append(prefix_.buffer());
        buf.append("\",", 2);
        append_key(buf, first_name);
        const char* p = data + tok_.position();
        const char* copied = p;  // the text from here to p is still to be copied
        for (;;) {
            const char* const value = fast::skip_space(p, end);
            if (value == end) return give_up();
            // Scalars straight to their own scan, arrays of numbers to theirs.
            const char* value_end;
            if (*value == '{' || *value == '[') {
                value_end = *value == '[' && budget > 0 ? skip_number_array(value, end) : nullptr;
                if (value_end == nullptr) value_end = fast::skip_value(value, end, budget);
            } else {
                value_end = fast::skip_scalar(value, end);
            }
            if (value_end == nullptr) return give_up();
            // Whitespace after the colon stays with its value.
            const char* const next = fast::skip_space(value_end, end);
            if (next == end) return give_up();
            if (*next == '}') {
                if (next == value_end) {
                    buf.append(copied, next + 1);
                } else {
                    buf.append(copied, value_end);
                    buf.push_back('}');
                }
                p = next + 1;
                break;
            }
            if (*next != ',') return give_up();
            const char* const quote = fast::skip_space(next + 1, end);
            if (quote == end || *quote != '"') return give_up();
            if (const char* const close = plain_name_end(quote, end)) {
                const char* const colon = fast::skip_space(close + 1, end);
                if (colon == end || *colon != ':') return give_up();
                // Written as it stands unless whitespace around the comma or before the colon drops out.
                if (next != value_end || quote != next + 1 || colon != close + 1) {
                    buf.append(copied, value_end);
                    buf.push_back(',');
                    buf.append(quote, close + 1);
                    buf.push_back(':');
                    copied = colon + 1;
                }
                p = colon + 1;
                continue;
            }
            buf.append(copied, value_end);
            tok_.set_position(static_cast<std::size_t>(value_end - data));
            const TokResult<std::optional<std::string_view>> name = tok_.next_key();
            if (!name || !*name) return give_up();
            buf.push_back(',');
            append_key(buf, **name);
            p = copied = data + tok_.position();
        }
        tok_.set_position(static_cast<std::size_t>(p - data));
        return {};
    }

    // Past a compact array of numbers and nulls at `p` (a leaf's counts, say),
    // checked as the validating skip checks it; null when it is anything else,
    // for that skip to read.
    [[gnu::noinline]] static const char* skip_number_array(const char* p, const char* end) {
        if (const char* const past = fast::skip_integer_array(p, end)) return past;
        for (const char* q = p + 1; q != end;) {
            if (*q == 'n') {
                if (end - q < 5 || std::memcmp(q, "null", 4) != 0) return nullptr;
                q += 4;
            } else if (fast::is_digit(*q) || *q == '-') {
                q = fast::skip_number(q, end);
                if (q == nullptr || q == end) return nullptr;
            } else {
                return nullptr;
            }
            if (*q == ']') return q + 1;
            if (*q != ',') return nullptr;
            ++q;
        }
        return nullptr;
    }

    // The closing quote of the name whose opening quote is at `quote`, when it
    // holds no special byte and is valid UTF-8: then it is its own decoded and
    // escaped form. Null otherwise, for the tokenizer to read it.
    static const char* plain_name_end(const char* quote, const char* end) {
        if (const char* const close = scan::find_plain_ascii_end(quote + 1, end); close != end) return close;
        const char* const close = scan::find_string_special(quote + 1, end);
        const auto len = static_cast<std::size_t>(close - (quote + 1));
        if (close == end || *close != '"' || scan::find_invalid_utf8(quote + 1, len) != len) return nullptr;
        return close;
    }

    // A decoded name that is a slice of the text was read without decoding,
    // so it holds no byte to escape.
    bool is_text_slice(std::string_view name) const {
        const auto at = reinterpret_cast<std::uintptr_t>(name.data());
        const auto text = reinterpret_cast<std::uintptr_t>(tok_.text().data());
        return at >= text && at - text <= tok_.text().size();
    }

    // out_.key's bytes, straight into its buffer.
    void append_key(Bytes& buf, std::string_view name) {
        buf.push_back('"');
        if (is_text_slice(name)) buf.append(name);
        else out_.write_escaped_str(name);
        buf.append("\":", 2);
    }

    Result<void> check_depth(int depth) const {
        if (mode_ == Mode::OnePass && depth > max_depth_) return give_up();
        return {};
    }

    Tokenizer& tok_;
    std::string_view separator_;
    std::string_view path_member_;
    JsonWriter& out_;
    Mode mode_;
    int max_depth_;
    std::string path_;  // the current node's path; children append to it and cut it back
    // One-pass only: a record's opening up to its escaped path, which grows and
    // is cut back with path_; the separator as it is written there.
    JsonWriter prefix_;
    Bytes escaped_separator_;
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
            TOVAK_TRY(TreeReader(tok, *separator, *path_member, out, TreeReader::Mode::OnePass, member_depth).read_root());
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
    TOVAK_TRY(TreeReader(tok, *meta.separator, *meta.path_member, out, TreeReader::Mode::Exact).read_root());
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
