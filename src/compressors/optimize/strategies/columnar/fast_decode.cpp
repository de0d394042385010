// The one-walk reading: each block read in the writer's member order, its values scanned on pointers, the
// blocks among them rebuilt right where they are met, so decoding reads the text about once whatever the
// nesting of blocks. It gives up, leaving the decision to the passes, whenever its result could differ.
//
// The passes would walk every intermediate text, each within the walker's
// nesting limit; this reading checks the same by carrying, for every block,
// how deep its own text nests and how deep its region gets at any later pass.
#include <algorithm>
#include <deque>
#include <unordered_map>
#include <vector>

#include "compressors/optimize/shared/block_marker.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/scan.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/shared/traverse.hpp"
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/columnar/rebuild.hpp"
#include "compressors/optimize/strategies/columnar/rows.hpp"

namespace tovak::optimize::columnar {

namespace {

// The deepest level at which the walker reads a non-empty container.
constexpr int kMaxLevel = Tokenizer::kMaxDepth + 1;
// How deep the reading by the letter lets an element of a column or of a
// dictionary nest: each column, and each dictionary element, is skipped with
// the tokenizer's limit.
constexpr int kColumnElementDepth = Tokenizer::kMaxDepth - 1;
constexpr int kDictElementDepth = Tokenizer::kMaxDepth;
constexpr std::size_t kOutputReserveFactor = 4;

// A value of a block as this reading keeps it.
struct Value {
    BytesView text;
    int written_depth = 0;  // as it stands in the block's text
    int rebuilt_depth = 0;  // the deepest it gets at any later pass (blocks among it rebuilt or not)
    bool settled = false;   // a dictionary entry checked, or rebuilt, for writing
};

// A rebuilt block: its bytes, how far its text ran, how deep its text nests,
// and how deep its region nests at any later pass.
struct FastBlock {
    Bytes bytes;
    std::size_t end = 0;
    int text_depth = 0;
    int rebuilt_depth = 0;
};

// Depth of a container holding children as deep as `deepest`, or 0 when empty.
int container_depth(bool empty, int deepest) { return empty ? 0 : 1 + deepest; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The block reader, for one block and the blocks among its values.
class BlockReader {
public:
    BlockReader(BytesView block, std::size_t generation) : block_(block), tok_(block), generation_(generation) {}

    std::optional<FastBlock> run() {
        if (generation_ > kMaxBlockNesting) return std::nullopt;
        if (!read_members()) return std::nullopt;
        if (keys_.empty() || columns_.columns() == 0 || keys_.size() != columns_.columns()) return std::nullopt;
        if (object_form_ && names_.empty()) return std::nullopt;
        FastBlock result;
        result.end = end_;
        result.text_depth = text_depth_;
        // Rows repeat their member names: room for them, within a few times the block.
        std::size_t names = 0;
        for (const ColKey& key : keys_) names += key.member_name().size() + 4;
        const std::size_t capacity =
            block_.size() + std::min(rows_ * names, kOutputReserveFactor * block_.size());
        auto rebuilt = write_rebuilt(object_form_ ? std::optional(std::span<const std::string>(names_)) : std::nullopt,
                                     keys_, columns_, rows_, capacity, true);
        if (!rebuilt) return std::nullopt;
        result.bytes = std::move(*rebuilt);
        result.rebuilt_depth = rows_ == 0 ? 0 : std::max(1, rebuilt_depth_);
        return result;
    }

private:
    using Dict = std::vector<Value>;

    bool read_members() {
        auto name = tok_.next_object();
        if (!name || !*name || **name != kTypeMember || !tok_.next_str()) return false;
        auto next = tok_.next_key();
        if (!next || !*next) return false;
        if (**next == kNamesMember) {
            object_form_ = true;
            if (!read_names()) return false;
            if (!(next = tok_.next_key()) || !*next) return false;
        }
        if (**next != kKeysMember || !read_keys()) return false;
        if (!(next = tok_.next_key()) || !*next) return false;
        if (**next == kDictMember) {
            if (!read_dicts()) return false;
            if (!(next = tok_.next_key()) || !*next) return false;
        }
        if (**next == kAbsentMember) {
            if (!read_absent()) return false;
            if (!(next = tok_.next_key()) || !*next) return false;
        }
        if (**next != kColsMember || !read_columns()) return false;
        // "_c" must be the last member: a later one could replace what was read.
        next = tok_.next_key();
        if (!next || *next) return false;
        end_ = tok_.position();
        text_depth_ = 1 + member_depth_;
        return true;
    }

    void member(int depth) { member_depth_ = std::max(member_depth_, depth); }

    // The elements of the array at the tokenizer, each handed to `element(first byte)`.
    template <class Element>
    bool each_element(Element&& element) {
        auto next = tok_.next_array();
        while (next && *next) {
            if (!element(**next)) return false;
            next = tok_.array_step();
        }
        return next.has_value();
    }

    bool read_names() {
        const bool ok = each_element([&](char) {
            auto text = tok_.next_str();
            if (!text) return false;
            names_.emplace_back(*text);
            return true;
        });
        member(container_depth(names_.empty(), 0));
        return ok;
    }

    bool read_keys() {
        bool paths = false;
        const bool ok = each_element([&](char first) {
            if (first == '"') {
                auto text = tok_.next_str();
                if (!text) return false;
                keys_.push_back(ColKey{ColKey::Kind::Plain, {std::string(*text)}});
                return true;
            }
            if (first != '[') return false;  // a skipped key: left to the reading by the letter
            ColKey key{ColKey::Kind::Nested, {}};
            const bool read = each_element([&](char) {
                auto text = tok_.next_str();
                if (!text) return false;
                key.segments.emplace_back(*text);
                return true;
            });
            paths |= !key.segments.empty();
            keys_.push_back(std::move(key));
            return read;
        });
        member(container_depth(keys_.empty(), paths ? 1 : 0));
        return ok;
    }

    bool read_dicts() {
        auto name = tok_.next_object();
        int deepest = -1;
        while (name && *name) {
            std::string owned(**name);
            Dict entries;
            int entry_depth = -1;
            const bool ok = each_element([&](char) {
                Value value;
                if (!skip_measured(kDictElementDepth, value)) return false;
                entry_depth = std::max(entry_depth, value.written_depth);
                entries.push_back(value);
                return true;
            });
            if (!ok) return false;
            deepest = std::max(deepest, container_depth(entries.empty(), entry_depth));
            dicts_.insert_or_assign(std::move(owned), Dict(std::move(entries)));
            name = tok_.next_key();
        }
        member(container_depth(deepest < 0, deepest));
        return name.has_value();
    }

    bool read_absent() {
        int deepest = -1;
        const bool ok = each_element([&](char first) {
            if (first != '[') return false;
            std::vector<std::uint64_t> positions;
            const bool read = each_element([&](char) {
                auto digits = tok_.next_number_bytes();
                if (!digits) return false;
                const auto position = int_parse::parse_u64(*digits);
                // Kept in order, so each column finds its positions with one cursor.
                if (!position || (!positions.empty() && *position < positions.back())) return false;
                positions.push_back(*position);
                return true;
            });
            deepest = std::max(deepest, container_depth(positions.empty(), 0));
            absent_.push_back(std::move(positions));
            return read;
        });
        member(container_depth(absent_.empty(), deepest));
        return ok;
    }

    // A value's text from the tokenizer's position, skipped within `limit`
    // levels; its depth measured.
    bool skip_measured(int limit, Value& value) {
        const char* const data = block_.data();
        const char* const start = data + skip_json_space(block_, tok_.position());
        int depth = 0;
        const char* const end = fast::skip_value_measured(start, data + block_.size(), limit, depth);
        if (end == nullptr) return false;
        value.text = BytesView(start, static_cast<std::size_t>(end - start));
        value.written_depth = value.rebuilt_depth = depth;
        tok_.set_position(static_cast<std::size_t>(end - data));
        return true;
    }

    bool read_columns() {
        columns_.starts.push_back(0);
        int deepest = -1;
        std::size_t index = 0;
        const bool ok = each_element([&](char first) {
            if (first != '[' || index >= keys_.size()) return false;
            int column_depth = -1;
            if (!read_column(index, column_depth)) return false;
            deepest = std::max(deepest, container_depth(column_depth < 0, column_depth));
            columns_.starts.push_back(columns_.values.size());
            if (index == 0 && !object_form_) rows_ = columns_.count(0);
            ++index;
            return true;
        });
        if (object_form_) rows_ = names_.size();
        member(container_depth(deepest < 0, deepest));
        return ok;
    }

    // One column's elements, each a value (absent ones left empty), their
    // deepest written depth into `deepest`.
    bool read_column(std::size_t column, int& deepest) {
        const ColKey& key = keys_[column];
        const auto dict_it = dicts_.find(key.name());
        Dict* const dict = dict_it == dicts_.end() ? nullptr : &dict_it->second;
        const std::vector<std::uint64_t>* absent = column < absent_.size() ? &absent_[column] : nullptr;
        std::size_t cursor = 0;
        // Values beyond the rows are still checked, but never written.
        const std::size_t visible_rows = object_form_ ? names_.size() : column == 0 ? SIZE_MAX : rows_;
        const int chain = key.nested() ? std::max<int>(1, static_cast<int>(key.segments.size())) : 1;
        std::size_t row = 0;
        return each_element([&](char first) {
            bool present = row < visible_rows;
            if (absent != nullptr) {
                while (cursor < absent->size() && (*absent)[cursor] < row) ++cursor;
                if (cursor < absent->size() && (*absent)[cursor] == row) present = false;
            }
            ++row;
            Value value;
            if (!read_element(first, dict, present, value)) return false;
            deepest = std::max(deepest, value.written_depth);
            if (present) rebuilt_depth_ = std::max(rebuilt_depth_, 1 + chain + value.rebuilt_depth);
            columns_.values.push_back(present ? value.text : BytesView());
            return true;
        });
    }

    bool read_element(char first, Dict* dict, bool present, Value& value) {
        const char* const data = block_.data();
        const char* p = data + tok_.position();
        const char* const end = data + block_.size();
        if (first == 'n') {
            if (end - p < 4 || BytesView(p, 4) != "null") return false;
            value.text = "null";
            tok_.set_position(tok_.position() + 4);
            return true;
        }
        if (dict != nullptr && (first == '-' || is_digit(first) || first == 'I' || first == 'N')) {
            // A plain non-negative integer, nothing else: the reading by the letter names any fault.
            const char* const digits = p;
            std::uint64_t index = 0;
            while (p != end && is_digit(*p)) {
                if (__builtin_mul_overflow(index, 10u, &index) || __builtin_add_overflow(index, *p - '0', &index))
                    return false;
                ++p;
            }
            if (p == digits || (*digits == '0' && p - digits > 1)) return false;
            if (p != end && (*p == '.' || *p == 'e' || *p == 'E')) return false;
            if (index >= dict->size()) return false;
            tok_.set_position(static_cast<std::size_t>(p - data));
            Value& entry = (*dict)[index];
            if (present && !settle(entry)) return false;
            value = entry;
            value.written_depth = 0;  // the index itself
            return true;
        }
        if (first == '{' && present && is_columnar_format(BytesView(p, static_cast<std::size_t>(end - p)))) {
            // A block among the values: rebuilt now, one block further in.
            const std::size_t start = tok_.position();
            std::optional<FastBlock> inner = BlockReader(block_.substr(start), generation_ + 1).run();
            if (!inner || inner->text_depth > kColumnElementDepth) return false;
            const Bytes& kept = rebuilt_.emplace_back(std::move(inner->bytes));
            value.text = kept;
            value.written_depth = inner->text_depth;
            value.rebuilt_depth = std::max(inner->text_depth, inner->rebuilt_depth);
            tok_.set_position(start + inner->end);
            return true;
        }
        if (!skip_measured(kColumnElementDepth, value)) return false;
        return !present || !holds_lookalike(value.text);
    }

    // A dictionary entry about to be written: a block rebuilt once, anything
    // else checked once for blocks inside it.
    bool settle(Value& entry) {
        if (entry.settled) return true;
        const BytesView text = entry.text;
        if (!text.empty() && text.front() == '{' && is_columnar_format(text)) {
            std::optional<FastBlock> inner = BlockReader(text, generation_ + 1).run();
            if (!inner || inner->end != text.size()) return false;
            const Bytes& kept = rebuilt_.emplace_back(std::move(inner->bytes));
            entry.text = kept;
            entry.rebuilt_depth = std::max(inner->text_depth, inner->rebuilt_depth);
        } else if (holds_lookalike(text)) {
            return false;
        }
        entry.settled = true;
        return true;
    }

    // A container value holding a block somewhere inside: a later walk would
    // rebuild it, which this reading leaves to the passes.
    static bool holds_lookalike(BytesView text) {
        return (text.front() == '[' || text.front() == '{') && block_marker::holds_block(text, kBlockTag);
    }

    BytesView block_;
    Tokenizer tok_;
    std::size_t generation_;
    bool object_form_ = false;
    std::vector<std::string> names_;
    std::vector<ColKey> keys_;
    std::unordered_map<std::string, Dict, keyed_hash::BytesHash, std::equal_to<>> dicts_;
    std::vector<std::vector<std::uint64_t>> absent_;
    ColumnValues columns_;
    std::size_t rows_ = 0;
    std::size_t end_ = 0;
    int member_depth_ = 0;
    int text_depth_ = 0;
    int rebuilt_depth_ = 0;
    std::deque<Bytes> rebuilt_;  // blocks among the values, rebuilt; never moved
};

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
// error and marks it given up.
class OneWalkHook {
public:
    explicit OneWalkHook(BytesView text) : text_(text), levels_(text) {}

    bool claims(BytesView from_brace) const { return is_columnar_format(from_brace); }

    Result<std::optional<Bytes>> operator()(BytesView object) const {
        std::optional<FastBlock> block = BlockReader(object, 1).run();
        if (!block) return give_up();
        // The walk has read this block's text at its level; what grows deeper
        // once rebuilt must still be readable there.
        const bool root = object.data() == text_.data();
        if (root) {
            if (block->rebuilt_depth > kMaxLevel) return give_up();
        } else if (block->rebuilt_depth > block->text_depth) {
            const std::size_t level = levels_.level_at(static_cast<std::size_t>(object.data() - text_.data()));
            if (level - 1 + static_cast<std::size_t>(block->rebuilt_depth) > static_cast<std::size_t>(kMaxLevel))
                return give_up();
        }
        return std::move(block->bytes);
    }

    bool gave_up() const { return gave_up_; }

private:
    std::unexpected<OptimizeError> give_up() const {
        gave_up_ = true;
        return std::unexpected(OptimizeError::decompression_failed("decode by passes"));
    }

    BytesView text_;
    mutable LevelScanner levels_;
    mutable bool gave_up_ = false;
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
