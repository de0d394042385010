// One-pass reading of a path tree: names, separators and leaf members scanned on pointers, names
// with escapes through the tokenizer; any fault only means "read it exactly instead".
#include "compressors/optimize/strategies/pathtree/one_pass.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "compressors/optimize/shared/fast_integer_array.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/path_utils.hpp"
#include "compressors/optimize/shared/scan.hpp"
#include "compressors/optimize/strategies/pathtree/types.hpp"

namespace tovak::optimize::pathtree {

namespace {

// The bytes from `from` to `to` (std::string's iterator-pair append takes a slower, general path).
inline void append_span(Bytes& out, const char* from, const char* to) {
    out.append(from, static_cast<std::size_t>(to - from));
}

// Whitespace is rare between the tree's tokens: one comparison rules it out.
[[gnu::always_inline]] inline const char* space(const char* p, const char* end) {
    if (p != end && static_cast<unsigned char>(*p) > ' ') return p;
    return fast::skip_space(p, end);
}

class OnePassTree {
public:
    OnePassTree(Tokenizer& tok, std::string_view separator, std::string_view path_member, int max_depth, Bytes& records)
        : tok_(tok),
          data_(tok.text().data()),
          end_(data_ + tok.text().size()),
          p_(data_ + tok.position()),
          separator_(separator),
          max_depth_(max_depth),
          out_(records) {
        prefix_.append("{\"", 2);
        JsonWriter::append_escaped(prefix_, path_member);
        prefix_.append("\":\"", 3);
        prefix_size_ = prefix_.size();
        prefix_.resize(prefix_size_ + 256);
        JsonWriter::append_escaped(escaped_separator_, separator_);
    }

    bool read_root() {
        if (!node(1)) return false;
        tok_.set_position(static_cast<std::size_t>(p_ - data_));
        return true;
    }

private:
    // A node whose object is at nesting level `depth`, from p_ (whitespace before it allowed).
    bool node(int depth) {
        const char* const brace = space(p_, end_);
        if (brace == end_ || *brace != '{') return false;
        const char* const first = space(brace + 1, end_);
        if (first == end_) return false;
        if (*first == '}') {  // an empty node holds no record
            p_ = first + 1;
            return true;
        }
        if (depth > max_depth_) return false;
        std::optional<std::string_view> name = first_name(brace, first);
        if (!name) return false;
        const char* const value = space(p_, end_);
        if (value == end_) return false;
        if (*name != kOwnRecord && *value != '{') {
            // Whitespace after the first colon drops out here.
            const bool as_written = value == p_ && name->data() == first + 1 && value == first + name->size() + 3;
            p_ = value;
            return leaf(*name, as_written ? first : nullptr, depth);
        }
        for (;;) {
            if (!member(*name, depth + 1)) return false;
            const char* const after = p_;
            const char* const next = space(after, end_);
            if (next == end_) return false;
            if (*next == '}') {
                p_ = next + 1;
                return true;
            }
            if (*next != ',') return false;
            name = plain_member_name(space(next + 1, end_));
            if (!name) {
                tok_.set_position(static_cast<std::size_t>(after - data_));
                const TokResult<std::optional<std::string_view>> read = tok_.next_key();
                if (!read || !*read) return false;
                name = **read;
                p_ = data_ + tok_.position();
            }
        }
    }

    // The first member name of the non-empty object whose brace is at `brace`, its name's quote
    // (or whatever stands there) at `first`; p_ left just after the colon.
    std::optional<std::string_view> first_name(const char* brace, const char* first) {
        if (std::optional<std::string_view> name = plain_member_name(first)) return name;
        tok_.set_position(static_cast<std::size_t>(brace - data_));
        const TokResult<std::optional<std::string_view>> read = tok_.known_object();
        if (!read || !*read) return std::nullopt;
        p_ = data_ + tok_.position();
        return **read;
    }

    // One member of an inner node: its own record ("_e") or a child, an object at level `depth`,
    // from p_.
    bool member(std::string_view name, int depth) {
        if (name == kOwnRecord) {
            const char* const brace = space(p_, end_);
            if (brace == end_ || *brace != '{') return false;
            const char* const first = space(brace + 1, end_);
            // An empty own record is a fault the exact reading names.
            if (first == end_ || *first == '}' || depth > max_depth_) return false;
            const std::optional<std::string_view> leaf_name = first_name(brace, first);
            if (!leaf_name) return false;
            const bool as_written = leaf_name->data() == first + 1 && p_ == first + leaf_name->size() + 3;
            return leaf(*leaf_name, as_written ? first : nullptr, depth);
        }
        if (is_text_slice(name)) {
            if (const char* const past = compact_leaf_child(name, depth)) {
                p_ = past;
                return true;
            }
        }
        const PathEnd parent = path_end_;
        const std::size_t parent_path = path_.size();
        const std::size_t parent_prefix = prefix_size_;
        // Escaping maps byte by byte, so the path's escaped form grows by its new tail's.
        if (name.empty() || (!parent.empty && !parent.separator)) {
            if (escaped_separator_.size() <= 2) {
                append_short(prefix_.data() + prefix_size_, escaped_separator_);
                prefix_size_ += escaped_separator_.size();
            } else {
                append_prefix(escaped_separator_);
            }
        }
        if (is_text_slice(name)) {
            append_text_to_prefix(name);
        } else {
            Bytes escaped;
            JsonWriter::append_escaped(escaped, name);
            append_prefix(escaped);
        }
        if (separator_.size() == 1) {
            // The path now ends with the name, or with the separator put in for an empty name.
            path_end_ = {false, name.empty() || name.back() == separator_.front()};
        } else {
            path_utils::append_segment(path_, name, separator_);
            path_end_ = {path_.empty(), std::string_view(path_).ends_with(separator_)};
        }
        const bool read = node(depth);
        path_end_ = parent;
        path_.resize(parent_path);
        prefix_size_ = parent_prefix;
        return read;
    }

    // member for a child `name` (a slice of the text) that is a leaf written compactly, from its
    // brace on (`{"name":value,...}`): its record is written at once, in one piece, with neither
    // the path nor the node's reading entered. Past the child, or null to read it as any other.
    const char* compact_leaf_child(std::string_view name, int depth) {
        const char* const brace = space(p_, end_);
        if (end_ - brace < 3 || *brace != '{' || brace[1] != '"' || depth > max_depth_) return nullptr;
        const char* const quote = brace + 1;
        const char* const close = scan::find_plain_ascii_end(quote + 1, end_);
        if (end_ - close < 3 || close[1] != ':') return nullptr;
        const char* const value = close + 2;
        if (*value == '{' || fast::is_space(*value) || std::string_view(quote + 1, close) == kOwnRecord) {
            // The child is read as a node next: its first name need not be scanned again.
            scanned_quote_ = quote;
            scanned_close_ = close;
            return nullptr;
        }
        const char* const past = compact_leaf_end(value, max_depth_ - depth);
        if (past == nullptr) return nullptr;
        const PathEnd parent = path_end_;
        const bool separator = name.empty() || (!parent.empty && !parent.separator);
        const auto text = static_cast<std::size_t>(past - quote);
        char* out = append_uninitialized(
            out_, (records_ != 0) + prefix_size_ + (separator ? escaped_separator_.size() : 0) + name.size() + 2 + text);
        if (records_++ != 0) *out++ = ',';
        std::memcpy(out, prefix_.data(), prefix_size_);
        out += prefix_size_;
        if (separator) {
            if (escaped_separator_.size() <= 2) append_short(out, escaped_separator_);
            else std::memcpy(out, escaped_separator_.data(), escaped_separator_.size());
            out += escaped_separator_.size();
        }
        std::memcpy(out, name.data(), name.size());
        out += name.size();
        *out++ = '"';
        *out++ = ',';
        std::memcpy(out, quote, text);
        return past;
    }

    // The separator as written (`\\` for a backslash) when it is at most two bytes, stored as it is.
    static void append_short(char* out, std::string_view bytes) {
        if (!bytes.empty()) out[0] = bytes.front();
        if (bytes.size() == 2) out[1] = bytes.back();
    }

    // prefix_ keeps room for 16 bytes past its end, for a short name copied as one vector (and a
    // separator of two bytes stored as it is).
    void append_prefix(std::string_view bytes) {
        if (prefix_.size() - prefix_size_ < bytes.size() + 16) prefix_.resize(2 * (prefix_size_ + bytes.size() + 16));
        std::memcpy(prefix_.data() + prefix_size_, bytes.data(), bytes.size());
        prefix_size_ += bytes.size();
    }

    // append_prefix for a slice of the text: one 16-byte copy when it is that short and the text
    // goes on that far.
    void append_text_to_prefix(std::string_view name) {
#if defined(__SSE2__)
        if (name.size() <= 16 && end_ - name.data() >= 16 && prefix_.size() - prefix_size_ >= 32) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(prefix_.data() + prefix_size_),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(name.data())));
            prefix_size_ += name.size();
            return;
        }
#endif
        append_prefix(name);
    }

    // A leaf object at level `depth`, p_ at the value of its member `first`: the record is appended
    // as one value. Whitespace after a colon stays with its value; whitespace around a comma or
    // before a colon drops out. What the record repeats of the text as it stands (values, plain
    // names, the commas and colons between them) is copied in one piece. A leaf value's own
    // non-empty containers may nest `budget` levels before the reading would pass the root's limit.
    //
    // `written`: the first name's quote when the text from there to p_ is the name as the record
    // writes it (`"name":`); a leaf written compactly from there on is then copied whole.
    bool leaf(std::string_view first, const char* written, int depth) {
        const int budget = max_depth_ - depth;
        if (written != nullptr) {
            if (const char* const past = compact_leaf_end(p_, budget)) {
                // The record in one piece: a comma, the opening up to the path, the text as it stands.
                const auto text = static_cast<std::size_t>(past - written);
                char* out = append_uninitialized(out_, (records_ != 0) + prefix_size_ + 2 + text);
                if (records_++ != 0) *out++ = ',';
                std::memcpy(out, prefix_.data(), prefix_size_);
                out += prefix_size_;
                *out++ = '"';
                *out++ = ',';
                std::memcpy(out, written, text);
                p_ = past;
                return true;
            }
        }
        Bytes& buf = out_;
        if (records_++ != 0) buf.push_back(',');
        buf.append(prefix_.data(), prefix_size_);
        buf.append("\",", 2);
        append_key(first);
        const char* p = p_;
        const char* copied = p;  // the text from here to p is still to be copied
        for (;;) {
            const char* const value = space(p, end_);
            if (value == end_) return false;
            const char* const value_end = skip_leaf_value(value, budget);
            if (value_end == nullptr) return false;
            const char* const next = space(value_end, end_);
            if (next == end_) return false;
            if (*next == '}') {
                if (next == value_end) {
                    append_span(buf, copied, next + 1);
                } else {
                    append_span(buf, copied, value_end);
                    buf.push_back('}');
                }
                p_ = next + 1;
                return true;
            }
            if (*next != ',') return false;
            const char* const quote = space(next + 1, end_);
            if (quote == end_ || *quote != '"') return false;
            if (const char* const close = plain_name_end(quote, end_)) {
                const char* const colon = space(close + 1, end_);
                if (colon == end_ || *colon != ':') return false;
                // Written as it stands unless whitespace around the comma or before the colon drops out.
                if (next != value_end || quote != next + 1 || colon != close + 1) {
                    append_span(buf, copied, value_end);
                    buf.push_back(',');
                    append_span(buf, quote, close + 1);
                    buf.push_back(':');
                    copied = colon + 1;
                }
                p = colon + 1;
                continue;
            }
            append_span(buf, copied, value_end);
            tok_.set_position(static_cast<std::size_t>(value_end - data_));
            const TokResult<std::optional<std::string_view>> name = tok_.next_key();
            if (!name || !*name) return false;
            buf.push_back(',');
            append_key(**name);
            p = copied = data_ + tok_.position();
        }
    }

    // Past the closing brace of a leaf whose first value is at `p`, when the leaf is written with
    // no whitespace between its members and colons and only plain ASCII names: the record is then
    // the text as it stands. Null when unsure, for the member-by-member reading.
    const char* compact_leaf_end(const char* p, int budget) {
        for (std::size_t member = 1;; ++member) {
            if (p == end_) return nullptr;
            const char* value_end;
            if (*p == '"') value_end = fast::skip_string(p, end_);
            else if (fast::is_digit(*p)) value_end = skip_unsigned(p);
            else if (fast::is_space(*p)) return nullptr;
            else value_end = skip_leaf_value(p, budget);
            if (value_end == nullptr || end_ - value_end < 2) return nullptr;
            if (*value_end == '}') return value_end + 1;
            if (const std::size_t seen = seen_name(member, value_end)) {
                p = value_end + seen;
                continue;
            }
            if (*value_end != ',' || value_end[1] != '"') return nullptr;
            const char* const close = scan::find_plain_ascii_end(value_end + 2, end_);
            if (end_ - close < 2 || close[1] != ':') return nullptr;
            p = close + 2;
            keep_name(member, value_end, p);
        }
    }

#if defined(__SSE2__)
    // Leaves repeat their member names in the same order: the names of the last compact leaves
    // after their first are kept as they stood (`,"name":`, at most 16 bytes), by position. The
    // same bytes at the same position in the next leaf are the same plain name, and need no scan.
    struct SeenName {
        __m128i bytes;
        int mask = 0;  // one bit per byte of the name as it stood; none when nothing is kept
    };
    static constexpr std::size_t kSeenNames = 8;
    SeenName seen_names_[kSeenNames] = {};

    // The length of the name kept for position `member` when it stands at `at` as it did; 0 when
    // it does not (or nothing is kept, or the text may end within 16 bytes).
    std::size_t seen_name(std::size_t member, const char* at) const {
        if (member >= kSeenNames || end_ - at < 16 || seen_names_[member].mask == 0) return 0;
        const SeenName& seen = seen_names_[member];
        const int equal = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), seen.bytes));
        if ((equal & seen.mask) != seen.mask) return 0;
        return static_cast<std::size_t>(std::countr_one(static_cast<unsigned>(seen.mask)));
    }

    // Keeps the name scanned at position `member`, standing as [from, to).
    void keep_name(std::size_t member, const char* from, const char* to) {
        const auto length = static_cast<std::size_t>(to - from);
        if (member >= kSeenNames || length > 16 || end_ - from < 16) return;
        seen_names_[member] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)),
                               static_cast<int>((1u << length) - 1)};
    }
#else
    std::size_t seen_name(std::size_t, const char*) const { return 0; }
    void keep_name(std::size_t, const char*, const char*) {}
#endif

    // Past the number whose first digit is at `p`: an integer of fewer than 16 digits on one or two
    // word loads, anything longer or with a fraction or an exponent through the exact scan.
    const char* skip_unsigned(const char* p) const {
        if (end_ - p >= 16) {
            std::size_t digits = digit_run(p);
            if (digits == 8) digits += digit_run(p + 8);
            if (digits < 16) {
                const char next = p[digits];
                if ((p[0] != '0' || digits == 1) && next != '.' && (next | 0x20) != 'e') return p + digits;
            }
        }
        return fast::skip_number(p, end_);
    }

    // How many of the 8 bytes at `p` lead with ASCII digits.
    static std::size_t digit_run(const char* p) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        if constexpr (std::endian::native != std::endian::little) x = __builtin_bswap64(x);
        const std::uint64_t not_digit = fast::non_digit_bytes(x);
        return not_digit == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(not_digit)) >> 3;
    }

    // Past the leaf value at `value`; scalars straight to their own scan, compact arrays of
    // integers and nulls (a leaf's counts) to theirs. Null on any fault.
    const char* skip_leaf_value(const char* value, int budget) const {
        if (*value != '{' && *value != '[') return fast::skip_scalar(value, end_);
        if (*value == '[' && budget > 0) {
            if (const char* const past = fast::skip_integer_array(value, end_)) return past;
        }
        return fast::skip_value(value, end_, budget);
    }

    // A plain member name at `at` (see plain_name_end) as a slice of the text, p_ left just after
    // its colon; nothing when the tokenizer is to read it.
    std::optional<std::string_view> plain_member_name(const char* at) {
        if (at == scanned_quote_) {
            p_ = scanned_close_ + 2;
            return std::string_view(at + 1, static_cast<std::size_t>(scanned_close_ - at - 1));
        }
        if (at == end_ || *at != '"') return std::nullopt;
        const char* const close = plain_name_end(at, end_);
        if (close == nullptr) return std::nullopt;
        const char* const colon = space(close + 1, end_);
        if (colon == end_ || *colon != ':') return std::nullopt;
        p_ = colon + 1;
        return std::string_view(at + 1, static_cast<std::size_t>(close - at - 1));
    }

    // The closing quote of the name whose opening quote is at `quote`, when it holds no special
    // byte and is valid UTF-8: then it is its own decoded and escaped form. Null otherwise.
    static const char* plain_name_end(const char* quote, const char* end) {
        if (const char* const close = scan::find_plain_ascii_end(quote + 1, end); close != end) return close;
        return scan::plain_string_end(quote + 1, end);
    }

    // A decoded name that is a slice of the text was read without decoding, so it holds no byte to escape.
    bool is_text_slice(std::string_view name) const {
        const auto at = reinterpret_cast<std::uintptr_t>(name.data());
        const auto text = reinterpret_cast<std::uintptr_t>(data_);
        return at >= text && at - text <= static_cast<std::uintptr_t>(end_ - data_);
    }

    // A member name as JsonWriter::key writes it.
    void append_key(std::string_view name) {
        out_.push_back('"');
        if (is_text_slice(name)) out_.append(name);
        else JsonWriter::append_escaped(out_, name);
        out_.append("\":", 2);
    }

    Tokenizer& tok_;
    const char* const data_;
    const char* const end_;
    const char* p_;  // where the reading stands
    std::string_view separator_;
    int max_depth_;
    Bytes& out_;
    std::size_t records_ = 0;
    // The last plain name scanned ahead, its quote and its closing quote, the colon right after it.
    const char* scanned_quote_ = nullptr;
    const char* scanned_close_ = nullptr;
    // What the separator to put in before a name depends on: whether the current node's path is
    // empty, and whether it ends with the separator. A one-byte separator needs no more; any other
    // keeps the path itself, which children append to and cut back.
    struct PathEnd {
        bool empty = true;
        bool separator = true;
    };
    PathEnd path_end_;
    std::string path_;
    // A record's opening up to its escaped path, its first prefix_size_ bytes: grown and cut back
    // as the path is; the separator as it is written there.
    Bytes prefix_;
    std::size_t prefix_size_ = 0;
    Bytes escaped_separator_;
};

}  // namespace

bool read_tree_one_pass(Tokenizer& tok, std::string_view separator, std::string_view path_member, int max_depth,
                        Bytes& records) {
    return OnePassTree(tok, separator, path_member, max_depth, records).read_root();
}

}  // namespace tovak::optimize::pathtree
