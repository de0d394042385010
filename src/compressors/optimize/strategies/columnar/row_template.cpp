// Row template: RowWriter's rules decided once per block. The handled flags of a row depend only on the keys (the
// first column at a path, in key order, is the only one that can write its children), so the visiting order is
// one fixed list; a row then costs one pass over that list, a comma, a name and a value per present member.
#include "compressors/optimize/strategies/columnar/row_template.hpp"

#include <algorithm>
#include <cstring>

#include "huge_pages.hpp"

namespace tovak::optimize::columnar {

namespace {

constexpr std::size_t kWord = RowTemplate::kWord;
constexpr BytesView kTypeMemberText = R"(,"_y":)";

bool is_container(char c) { return c == '{' || c == '['; }


// `size` bytes of `from` to `to`; both may be touched up to kWord bytes
// past `to` and `from` when `size` fits in a word.
inline void copy_padded(char* to, const char* from, std::size_t size) {
    if (size <= kWord) {
        std::memcpy(to, from, kWord);
    } else {
        std::memcpy(to, from, size);
    }
}

}  // namespace

void RowTemplate::build(const KeyStructure& structure, std::uint32_t block, std::span<const BytesView> member_names,
                        bool refuse_type_member_first) {
    refuse_type_member_first_ = refuse_type_member_first;
    steps_.clear();
    step_names_.clear();
    fields_of_ = nullptr;
    keys_.clear();
    const KeyStructure::Block& b = structure.block(block);
    node_taken_.assign(b.nodes, 0);

    std::vector<Frame>& frames = frames_;
    frames.assign(1, Frame{structure.top_level(b), 0, 0});
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next == frame.columns.size()) {
            if (frames.size() > 1) {
                steps_[frame.open].skip = static_cast<std::uint32_t>(steps_.size() + 1);
                steps_.push_back(Step{0, 0, 0, static_cast<std::uint32_t>(steps_.size() + 1), Kind::Close, 0});
                step_names_.emplace_back();
            }
            frames.pop_back();
            continue;
        }
        const std::uint32_t column = frame.columns[frame.next++];
        Step step{column - b.first_column, static_cast<std::uint32_t>(keys_.size()), 0, 0, Kind::Leaf, 0};
        // The member's comma goes with its name: one copy writes both.
        keys_.push_back(',');
        append_key_text(member_names[step.column], keys_);
        step.key_size = static_cast<std::uint32_t>(keys_.size() - step.key);
        if (refuse_type_member_first_ && BytesView(keys_).substr(step.key) == kTypeMemberText) step.flags |= kTypeMember;
        step.skip = static_cast<std::uint32_t>(steps_.size() + 1);
        if (structure.has_descendants(column)) {
            // The object nests as deep as the lists above it.
            const std::size_t depth = frames.size() - 1;
            if (depth + 1 > kMaxKeyChain) step.flags |= kTooDeep;
            step.kind = Kind::EmptyObject;
            const std::uint32_t node = structure.node_of(column);
            if (!node_taken_[node - b.first_node]) {
                node_taken_[node - b.first_node] = 1;
                const std::span<const std::uint32_t> children = structure.children(node);
                if (!children.empty() && !(step.flags & kTooDeep)) {
                    step.kind = Kind::Open;
                    frames.push_back(Frame{children, 0, static_cast<std::uint32_t>(steps_.size())});
                }
            }
        }
        steps_.push_back(step);
        step_names_.push_back(member_names[step.column]);
    }
    keys_.append(kWord, '\0');
}

// Room for `n` more bytes at the end of `out`. A buffer moved to fresh memory
// asks for huge pages under its first `expected` bytes but the last huge page
// they reach (a huge page touched is held whole), as the temporal output does.
void RowTemplate::grow(Bytes& out, std::size_t n, std::size_t expected) {
    const char* const before = out.data();
    append_uninitialized(out, n);
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (out.data() != before && expected > kHugePage)
        advise_huge_pages(out.data(), std::min(out.capacity(), expected - kHugePage));
}

void RowTemplate::make_room(Bytes& out, std::size_t need) {
    const std::size_t used = static_cast<std::size_t>(w_ - out.data());
    out.resize(used);
    // The whole capacity, so that the next rows find room without asking.
    grow(out, std::max(need, out.capacity() - used), 0);
    w_ = out.data() + used;
    limit_ = out.data() + out.size();
}

bool RowTemplate::write(const Block& block, Bytes& out, NestedWriter nested) {
    text_ = block.text.data();
    text_size_ = block.text.size();
    restored_ = false;
    if (block.leaves != nullptr && bind(block, block.leaves)) {
        if (write_rows<true>(block, out, nested)) {
            restored_ = true;
            return true;
        }
    }
    bind(block, nullptr);
    return write_rows<false>(block, out, nested);
}

bool RowTemplate::bind(const Block& block, const LeafValues* leaves) {
    leaves_ = leaves;
    bound_.clear();
    row_room_ = 2 * kWord;
    restored_room_ = 0;
    if (leaves != nullptr && fields_of_ != leaves) {
        step_fields_.clear();
        const std::uint64_t lengths = leaves->name_lengths();
        for (const BytesView name : step_names_) {
            const bool known = (lengths >> std::min<std::size_t>(name.size(), 63) & 1) != 0;
            step_fields_.push_back(known ? leaves->field(name) : LeafValues::kNoField);
        }
        fields_of_ = leaves;
    }
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        const Step& step = steps_[i];
        // An object among a row's members makes it no leaf.
        if (leaves != nullptr && step.kind != Kind::Leaf) return false;
        const bool close = step.kind == Kind::Close;
        const ColumnRefs column = close ? ColumnRefs{} : block.columns[step.column];
        const std::uint32_t longest = column.longest;
        const bool whole = step.kind == Kind::Leaf && step.flags == 0 && step.key_size <= kWord && column.whole_words;
        const std::size_t field = leaves != nullptr ? step_fields_[i] : LeafValues::kNoField;
        const Kind kind = field != LeafValues::kNoField ? Kind::Restored : whole ? Kind::ShortLeaf : step.kind;
        bound_.push_back(Bound{column.cells, keys_.data() + step.key, step.key_size, step.skip, kind, step.flags,
                               column.packed, field});
        const std::size_t value_room = kind == Kind::Restored ? date_utils::kMaxUnitsText : 4;
        row_room_ += 3 + step.key_size + std::max<std::size_t>(longest, value_room);
        restored_room_ += kind == Kind::Restored ? date_utils::kMaxUnitsText : 0;
    }
    // The object form's names, escaped once.
    names_.clear();
    name_ends_.clear();
    std::size_t longest_name = 0;
    for (const BytesView name : block.names) {
        const std::size_t before = names_.size();
        append_key_text(name, names_);
        name_ends_.push_back(names_.size());
        longest_name = std::max(longest_name, names_.size() - before);
    }
    names_.append(kWord, '\0');
    row_room_ += longest_name;
    return true;
}

template <bool kRestore>
bool RowTemplate::write_rows(const Block& block, Bytes& out, NestedWriter nested) {
    const std::size_t base = out.size();
    // Restored values outgrow what the block's estimate counted for them:
    // room for the longest, so that the rows are mostly not moved while
    // written (room not written is never touched), within a bound of the
    // estimate, which is bounded by the block's length.
    const std::size_t restored = std::min(restored_room_ * block.rows, 2 * block.reserve);
    grow(out, block.reserve + restored + row_room_, base + block.reserve);
    w_ = out.data() + base;
    limit_ = out.data() + out.size();
    const bool object_form = !block.names.empty();
    *w_++ = object_form ? '{' : '[';
    for (std::size_t row = 0; row < block.rows; ++row) {
        if (static_cast<std::size_t>(limit_ - w_) < row_room_) make_room(out, row_room_);
        if (row != 0) *w_++ = ',';
        if (object_form) {
            const std::size_t start = row == 0 ? 0 : name_ends_[row - 1];
            copy_padded(w_, names_.data() + start, name_ends_[row] - start);
            w_ += name_ends_[row] - start;
        }
        if (!write_row<kRestore>(row, out, nested)) {
            out.resize(base);
            return false;
        }
    }
    if (limit_ == w_) make_room(out, 1);
    *w_++ = object_form ? '}' : ']';
    out.resize(static_cast<std::size_t>(w_ - out.data()));
    return true;
}

// Each object's members are written with a comma before each; the first
// member's comma then becomes the object's brace ("{}" when none came).
template <bool kRestore>
bool RowTemplate::write_row(std::size_t row, Bytes& out, NestedWriter nested) {
    const Bound* const steps = bound_.data();
    const std::size_t count = bound_.size();
    const std::ptrdiff_t word_safe = static_cast<std::ptrdiff_t>(text_size_) - static_cast<std::ptrdiff_t>(kWord);
    opened_.clear();
    char* w = w_;
    char* open = w;
    for (std::size_t i = 0; i < count;) {
        const Bound& step = steps[i];
        if (step.kind == Kind::ShortLeaf) [[likely]] {
            const ValueRef value = step.at(row);
            ++i;
            if (value.size == 0) continue;
            if (kRestore && is_container(text_[value.offset])) return false;
            std::memcpy(w, step.key, kWord);
            w += step.key_size;
            std::memcpy(w, text_ + value.offset, kWord);
            w += value.size;
            continue;
        }
        if constexpr (kRestore) {
            // Only leaves here: each member a scalar, each field's value restored.
            const ValueRef value = step.at(row);
            ++i;
            if (value.size == 0) continue;
            if (value.size == ValueRef::kBlock) return false;
            const char* const text = text_ + value.offset;
            if (is_container(*text)) return false;
            if ((step.flags & kTypeMember) && w == open) return false;
            copy_padded(w, step.key, step.key_size);
            w += step.key_size;
            std::string_view restored;
            char buf[date_utils::kMaxUnitsText];
            if (step.kind == Kind::Restored) {
                if (leaves_->restore_value(step.field, text, text + value.size, buf, restored) != text + value.size)
                    return false;
            }
            if (restored.empty()) restored = std::string_view(text, value.size);
            std::memcpy(w, restored.data(), restored.size());
            w += restored.size();
            continue;
        }
        if (step.kind == Kind::Close) [[unlikely]] {
            if (w == open) {
                w[0] = '{';
                w[1] = '}';
                w += 2;
            } else {
                *open = '{';
                *w++ = '}';
            }
            open = opened_.back();
            opened_.pop_back();
            ++i;
            continue;
        }
        const ValueRef value = step.at(row);
        if (value.size == 0) {
            i = step.skip;
            continue;
        }
        if ((step.flags & kTypeMember) && w == open) [[unlikely]] return false;
        copy_padded(w, step.key, step.key_size);
        w += step.key_size;
        if (step.kind == Kind::Leaf) [[likely]] {
            if (value.size == ValueRef::kBlock) [[unlikely]] {
                // A block among the values: its rows go straight in, then the row goes on.
                char* const before = out.data();
                out.resize(static_cast<std::size_t>(w - before));
                if (!nested.write(nested.context, value.offset, out)) return false;
                const std::ptrdiff_t moved = out.data() - before;
                open += moved;
                for (char*& o : opened_) o += moved;
                w_ = out.data() + out.size();
                limit_ = w_;
                make_room(out, row_room_);
                w = w_;
            } else if (static_cast<std::ptrdiff_t>(value.offset) <= word_safe && value.size <= kWord) {
                std::memcpy(w, text_ + value.offset, kWord);
                w += value.size;
            } else {
                std::memcpy(w, text_ + value.offset, value.size);
                w += value.size;
            }
            ++i;
            continue;
        }
        if (value.size == 4 && std::memcmp(text_ + value.offset, "null", 4) == 0) {
            std::memcpy(w, "null", 4);
            w += 4;
            i = step.skip;
            continue;
        }
        // Any other value only shows that the object is there (the marker 1).
        if (step.flags & kTooDeep) return false;
        if (step.kind == Kind::Open) {
            opened_.push_back(open);
            open = w;
            ++i;
            continue;
        }
        w[0] = '{';
        w[1] = '}';
        w += 2;
        i = step.skip;
    }
    if (w == open) {
        w[0] = '{';
        w[1] = '}';
        w += 2;
    } else {
        *open = '{';
        *w++ = '}';
    }
    w_ = w;
    return true;
}

}  // namespace tovak::optimize::columnar
