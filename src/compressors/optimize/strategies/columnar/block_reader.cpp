// Reading one block of the one-walk reading: its members in the writer's order on pointers, each column scanned
// once (its elements checked and referenced, a chunk at a time where they are short, the blocks among them read
// one generation further in), giving up whenever the reading by the letter could see the block otherwise.
#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <vector>

#include "compressors/optimize/shared/block_marker.hpp"
#include "compressors/optimize/shared/fast_skip.hpp"
#include "compressors/optimize/shared/keyed_hash.hpp"
#include "compressors/optimize/shared/scan.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/strategies/columnar/byte_classes.hpp"
#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/columnar/one_walk_blocks.hpp"
#include "compressors/optimize/strategies/columnar/rebuild.hpp"
#include "compressors/optimize/strategies/columnar/types.hpp"

namespace tovak::optimize::columnar {

namespace {

// How deep the reading by the letter lets an element of a column or of a
// dictionary nest: each column, and each dictionary element, is skipped with
// the tokenizer's limit.
constexpr int kColumnElementDepth = Tokenizer::kMaxDepth - 1;
constexpr int kDictElementDepth = Tokenizer::kMaxDepth;
// Elements of a column read one by one before its chunks are classified, and
// how long they may be on average for the chunks to be worth it.
constexpr unsigned kElementsBeforeChunks = 8;
constexpr std::ptrdiff_t kShortElements = 12;
// Blocks with at most this many dictionaries find them by comparing names.
constexpr std::size_t kFewDicts = 8;

// Depth of a container holding children as deep as `deepest`, or 0 when empty.
int container_depth(bool empty, int deepest) { return empty ? 0 : 1 + deepest; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

using fast::skip_number;
using fast::skip_space;

// The reading of one block.
class Reading {
public:
    Reading(BytesView block, std::size_t generation, Generations& generations)
        : block_(block),
          tok_(block),
          generation_(generation),
          generations_(generations),
          g_(generations.at(generation)) {}

    // The block's index in its generation, or kNone when in doubt.
    std::uint32_t run() {
        // Element references keep 32-bit offsets.
        if (generation_ > kMaxBlockNesting || block_.size() >= kUnsettled) return kNone;
        b_.text = block_;
        if (!read_members() || !check_counts()) return kNone;
        b_.rows = rows_;
        b_.end = end_;
        b_.text_depth = 1 + member_depth_;
        b_.rebuilt_depth = rows_ == 0 ? 0 : std::max(1, rebuilt_depth_);
        b_.out_bytes = out_bytes();
        g_.blocks.push_back(b_);
        return static_cast<std::uint32_t>(g_.blocks.size() - 1);
    }

private:
    const char* data() const { return block_.data(); }
    const char* limit() const { return block_.data() + block_.size(); }
    // Past whitespace; a compact block has none, so one comparison mostly.
    const char* space(const char* p) const {
        return p != limit() && static_cast<unsigned char>(*p) <= ' ' ? skip_space(p, limit()) : p;
    }
    void member(int depth) { member_depth_ = std::max(member_depth_, depth); }
    template <class T>
    static std::uint32_t size_of(const T& list) {
        return static_cast<std::uint32_t>(list.size());
    }

    // The members in the writer's order, each name written plainly; any
    // other order or spelling is left to the reading by the letter.
    bool read_members() {
        const char* p = space(data());
        if (p == limit() || *p != '{') return false;
        BytesView name;
        p = member_name(space(p + 1), name);
        if (p == nullptr || name != kTypeMember || *p != '"' || (p = fast::skip_string(p, limit())) == nullptr)
            return false;
        const auto next = [&](const char* q) -> const char* {
            q = space(q);
            return q == limit() || *q != ',' ? nullptr : member_name(space(q + 1), name);
        };
        if ((p = next(p)) == nullptr) return false;
        b_.names.first = size_of(g_.names);
        if (name == kNamesMember) {
            b_.object_form = true;
            if ((p = read_names(p)) == nullptr || (p = next(p)) == nullptr) return false;
        }
        if (name != kKeysMember || (p = read_keys(p)) == nullptr || (p = next(p)) == nullptr) return false;
        b_.dicts.first = size_of(g_.dicts);
        if (name == kDictMember && ((p = read_dicts(p)) == nullptr || (p = next(p)) == nullptr)) return false;
        b_.lists.first = size_of(g_.lists);
        if (name == kAbsentMember && ((p = read_absent(p)) == nullptr || (p = next(p)) == nullptr)) return false;
        if (name != kColsMember) return false;
        index_dicts();
        if ((p = read_columns(p)) == nullptr) return false;
        // "_c" must be the last member: a later one could replace what was read.
        p = space(p);
        if (p == limit() || *p != '}') return false;
        end_ = static_cast<std::size_t>(p + 1 - data());
        return true;
    }

    // The member name at `p` as written, when it holds no escape; past it,
    // its colon and the whitespace before the value.
    const char* member_name(const char* p, BytesView& name) const {
        if (p == limit() || *p != '"') return nullptr;
        const char* const close = scan::find_string_special(p + 1, limit());
        if (close == limit() || *close != '"') return nullptr;
        name = BytesView(p + 1, static_cast<std::size_t>(close - p - 1));
        p = space(close + 1);
        if (p == limit() || *p != ':') return nullptr;
        p = space(p + 1);
        return p == limit() ? nullptr : p;
    }

    // The string at `p` decoded: a view of the block when it holds no escape,
    // else a copy decoded by the tokenizer. Past it, or nullptr.
    const char* read_text(const char* p, BytesView& text) { return read_text(p, text, g_.decoded); }
    const char* read_text(const char* p, BytesView& text, ByteArena& decoded_names) {
        if (*p != '"') return nullptr;
        bool non_ascii = false;
        const char* const close = scan::find_string_special(p + 1, limit(), non_ascii);
        if (close == limit()) return nullptr;
        if (*close == '"') {
            text = BytesView(p + 1, static_cast<std::size_t>(close - p - 1));
            // Decoded names must be valid UTF-8, as the tokenizer checks.
            return !non_ascii || scan::find_invalid_utf8(text.data(), text.size()) == text.size() ? close + 1 : nullptr;
        }
        if (*close != '\\') return nullptr;
        tok_.set_position(static_cast<std::size_t>(p - data()));
        auto decoded = tok_.next_str();
        if (!decoded) return nullptr;
        text = decoded_names.store(*decoded);
        return data() + tok_.position();
    }

    const char* read_names(const char* p) {
        if (*p != '[') return nullptr;
        p = each_item(p, [&](const char* q) {
            BytesView name;
            q = read_text(q, name);
            g_.names.push_back(name);
            return q;
        });
        b_.names.count = size_of(g_.names) - b_.names.first;
        member(container_depth(b_.names.count == 0, 0));
        return p;
    }

    // The keys, their paths entered in a key structure as they are read; a
    // path shares the steps it has in common with the path before it without
    // looking them up. Keys written exactly as a key set read before (the
    // walk's recent blocks', or the last block's of this generation: blocks
    // in one column mostly share theirs) are that key set.
    const char* read_keys(const char* p) {
        if (*p != '[') return nullptr;
        KeyStore* store = &g_.keys;
        bool found = false;
        if (generation_ == 1) {
            RecentKeySets& recent = generations_.recent_keys();
            store = recent.find(p, limit());
            found = store != nullptr;
            if (!found) store = &recent.take();
        }
        keys_ = store;
        b_.key_store = store;
        // An array is over at its closing bracket: the same bytes are the same keys
        // (which the recent key sets have just compared when they found the store).
        const SharedKeys& last = store->last;
        if (found || (last.valid && static_cast<std::size_t>(limit() - p) >= last.text.size() &&
                      std::memcmp(p, last.text.data(), last.text.size()) == 0)) {
            b_.keys = last.keys;
            b_.key_block = last.key_block;
            member(last.depth);
            return p + last.text.size();
        }
        const char* const start = p;
        std::vector<KeyRef>& keys = store->keys;
        b_.keys.first = size_of(keys);
        KeyStructure& structure = store->structure;
        const std::uint32_t root = structure.begin_block();
        std::vector<PathStep>& path = store->path;
        path.clear();
        bool paths = false;
        p = each_item(p, [&](const char* q) -> const char* {
            KeyRef key;
            if (*q == '"') {
                q = read_text(q, key.name, store->decoded);
            } else if (*q == '[') {
                key.nested = true;
                key.node = root;
                bool shared = true;
                q = each_item(q, [&](const char* r) -> const char* {
                    BytesView segment;
                    if ((r = read_text(r, segment, store->decoded)) == nullptr) return nullptr;
                    const std::size_t depth = key.count++;
                    if (shared && depth < path.size() && path[depth].segment == segment) {
                        key.node = path[depth].node;
                        return r;
                    }
                    shared = false;
                    key.node = structure.child(key.node, segment);
                    if (depth < path.size()) {
                        path[depth] = PathStep{segment, key.node};
                    } else {
                        path.push_back(PathStep{segment, key.node});
                    }
                    return r;
                });
                path.resize(std::min<std::size_t>(path.size(), key.count));
                if (key.count != 0) key.name = structure.segment(key.node);
                paths |= key.count != 0;
            } else {
                return nullptr;  // a skipped key: left to the reading by the letter
            }
            if (q == nullptr) return nullptr;
            structure.add_column(key.node);
            keys.push_back(key);
            return q;
        });
        b_.key_block = structure.end_block();
        b_.keys.count = size_of(keys) - b_.keys.first;
        const int depth = container_depth(b_.keys.count == 0, paths ? 1 : 0);
        member(depth);
        if (p != nullptr)
            store->last = SharedKeys{true, BytesView(start, static_cast<std::size_t>(p - start)), b_.keys, b_.key_block, depth};
        return p;
    }

    const char* read_dicts(const char* p) {
        if (*p != '{') return nullptr;
        int deepest = -1;
        p = space(p + 1);
        if (p != limit() && *p == '}') {
            ++p;
        } else {
            for (;;) {
                if (p == limit()) return nullptr;
                Dict dict{BytesView(), Run{size_of(g_.entries), 0}};
                if ((p = read_text(p, dict.name)) == nullptr) return nullptr;
                p = space(p);
                if (p == limit() || *p != ':') return nullptr;
                p = space(p + 1);
                if (p == limit() || *p != '[') return nullptr;
                int entry_depth = -1;
                p = each_item(p, [&](const char* start) -> const char* {
                    DictEntry entry;
                    const char* const end = fast::skip_value_measured(start, limit(), kDictElementDepth, entry.written_depth);
                    if (end == nullptr) return nullptr;
                    entry.text = BytesView(start, static_cast<std::size_t>(end - start));
                    entry.rebuilt_depth = entry.written_depth;
                    entry_depth = std::max(entry_depth, entry.written_depth);
                    g_.entries.push_back(entry);
                    g_.entry_refs.push_back(ValueRef{0, kUnsettled});
                    return end;
                });
                if (p == nullptr) return nullptr;
                dict.entries.count = size_of(g_.entries) - dict.entries.first;
                deepest = std::max(deepest, container_depth(dict.entries.count == 0, entry_depth));
                g_.dicts.push_back(dict);
                p = space(p);
                if (p == limit()) return nullptr;
                if (*p == '}') {
                    ++p;
                    break;
                }
                if (*p != ',') return nullptr;
                p = space(p + 1);
            }
        }
        b_.dicts.count = size_of(g_.dicts) - b_.dicts.first;
        member(container_depth(deepest < 0, deepest));
        return p;
    }

    // The lists of row positions: plain decimal integers, nothing else (the
    // reading by the letter names any fault).
    const char* read_absent(const char* p) {
        int deepest = -1;
        if (*p != '[') return nullptr;
        p = each_item(p, [&](const char* list_at) -> const char* {
            if (*list_at != '[') return nullptr;
            Run list{size_of(g_.absent), 0};
            const char* const past = each_item(list_at, [&, end = limit()](const char* q) -> const char* {
                const char* const digits = q;
                // At most 19 digits: no overflow.
                const char* const last = end - q > 19 ? q + 19 : end;
                std::uint64_t position = 0;
                while (q != last && is_digit(*q)) position = 10 * position + static_cast<unsigned char>(*q++ - '0');
                if (q == digits || (*digits == '0' && q - digits > 1)) return nullptr;
                if (q != end && (is_digit(*q) || *q == '.' || *q == 'e' || *q == 'E')) return nullptr;
                g_.absent.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(position, UINT32_MAX)));
                return q;
            });
            list.count = size_of(g_.absent) - list.first;
            deepest = std::max(deepest, container_depth(list.count == 0, 0));
            g_.lists.push_back(list);
            return past;
        });
        b_.lists.count = size_of(g_.lists) - b_.lists.first;
        member(container_depth(b_.lists.count == 0, deepest));
        return p;
    }

    // The elements of the array whose "[" is at `p`, each handed to
    // `element(its first byte)`, which returns the position past it or
    // nullptr. Past the "]", or nullptr.
    template <class Element>
    const char* each_item(const char* p, Element&& element) const {
        const char* const end = limit();
        p = space(p + 1);
        if (p != end && *p == ']') return p + 1;
        for (;;) {
            if (p == end || (p = element(p)) == nullptr) return nullptr;
            p = space(p);
            if (p == end) return nullptr;
            if (*p == ']') return p + 1;
            if (*p != ',') return nullptr;
            p = space(p + 1);
        }
    }

    std::span<const Dict> dicts() const {
        return std::span<const Dict>(g_.dicts).subspan(b_.dicts.first, b_.dicts.count);
    }

    // A later dictionary of the same name replaces an earlier one: the last is found first.
    void index_dicts() {
        if (b_.dicts.count <= kFewDicts) return;
        g_.dict_table.clear();
        const std::span<const Dict> all = dicts();
        for (std::size_t i = all.size(); i-- > 0;) {
            const BytesView name = all[i].name;
            g_.dict_table.find_or_insert(keyed_hash::hash(name), i, [&](std::size_t d) { return all[d].name == name; });
        }
    }

    // The column's name: its plain key, or its path's segments joined with ".".
    BytesView column_name(const KeyRef& key) {
        if (!key.nested || key.count <= 1) return key.name;
        std::vector<BytesView>& segments = g_.joined_segments;
        segments.clear();
        for (std::uint32_t node = key.node; segments.size() < key.count; node = keys_->structure.parent(node))
            segments.push_back(keys_->structure.segment(node));
        g_.joined.clear();
        for (std::size_t i = segments.size(); i-- > 0;) {
            g_.joined.append(segments[i]);
            if (i != 0) g_.joined.push_back('.');
        }
        return g_.joined;
    }

    // The dictionary named like the column's key (its index in the block's run), or kNone.
    std::uint32_t dict_of(const KeyRef& key) {
        if (b_.dicts.count == 0) return kNone;
        const BytesView name = column_name(key);
        const std::span<const Dict> all = dicts();
        if (all.size() <= kFewDicts) {
            for (std::size_t d = all.size(); d-- > 0;)
                if (all[d].name == name) return static_cast<std::uint32_t>(d);
            return kNone;
        }
        const std::size_t found =
            g_.dict_table.find(keyed_hash::hash(name), [&](std::size_t d) { return all[d].name == name; });
        return found == HashSlots::kNone ? kNone : static_cast<std::uint32_t>(found);
    }

    // The columns, each scanned once.
    const char* read_columns(const char* p) {
        b_.columns.first = size_of(g_.columns);
        if (*p != '[') return nullptr;
        int deepest = -1;
        p = each_item(p, [&](const char* column) -> const char* {
            if (*column != '[' || size_of(g_.columns) - b_.columns.first >= b_.keys.count) return nullptr;
            int column_depth = -1;
            const char* const past = scan_column(column, column_depth);
            deepest = std::max(deepest, container_depth(column_depth < 0, column_depth));
            return past;
        });
        if (p == nullptr) return nullptr;
        b_.columns.count = size_of(g_.columns) - b_.columns.first;
        rows_ = b_.object_form ? b_.names.count : b_.columns.count == 0 ? 0 : g_.columns[b_.columns.first].count;
        member(container_depth(deepest < 0, deepest));
        return p;
    }

    // One column from its "[" at `p`: each element checked and referenced,
    // a block among them read; past its "]", or nullptr. Absent elements are
    // read like the others (the compressor writes null there) and marked
    // afterwards.
    const char* scan_column(const char* p, int& deepest) {
        const std::size_t index = g_.columns.size() - b_.columns.first;
        const KeyRef key = keys_->keys[b_.keys.first + index];
        const std::uint32_t dict = dict_of(key);
        ColumnRun column{size_of(g_.values)};
        int rebuilt = 0;
        p = space(p + 1);
        if (p == limit()) return nullptr;
        if (*p == ']') {
            g_.columns.push_back(column);
            return p + 1;
        }
        p = dict == kNone ? scan_elements<false>(p, column, deepest, rebuilt)
                          : scan_elements<true>(p, column, deepest, rebuilt, &g_.dicts[b_.dicts.first + dict]);
        if (p == nullptr) return nullptr;
        column.count = size_of(g_.values) - column.first;
        column.present = column.count;
        // Its texts lie in its own array or in the dictionaries before it.
        column.end = static_cast<std::uint32_t>(p - data());
        if (index < b_.lists.count) {
            const Run list = g_.lists[b_.lists.first + index];
            for (std::uint32_t i = list.first; i < list.first + list.count; ++i) {
                if (g_.absent[i] >= column.count) continue;
                ValueRef& value = g_.values[column.first + g_.absent[i]];
                if (value.size == 0) continue;
                if (value.size != ValueRef::kBlock) column.bytes -= value.size;
                value.size = 0;
                --column.present;
            }
        }
        const int chain = key.nested ? std::max<int>(1, static_cast<int>(key.count)) : 1;
        rebuilt_depth_ = std::max(rebuilt_depth_, 1 + chain + rebuilt);
        // Every text it refers to lies before its end.
        if (!column.blocks && column.longest < kPackedSizes && column.end <= kPackedOffsets) pack(column);
        g_.columns.push_back(column);
        return p;
    }

    // The column's references rewritten in place in four bytes each, the
    // list cut to what they fill.
    void pack(ColumnRun& column) {
        const ValueRef* const refs = g_.values.data() + column.first;
        auto* const cells = reinterpret_cast<unsigned char*>(g_.values.data() + column.first);
        for (std::uint32_t i = 0; i < column.count; ++i) {
            // Cell i ends before reference i + 1 begins.
            const ValueRef ref = refs[i];
            const std::uint32_t cell = ref.offset << 8 | ref.size;
            std::memcpy(cells + 4 * std::size_t{i}, &cell, 4);
        }
        g_.values.set_size(column.first + (std::size_t{column.count} + 1) / 2);
        column.packed = true;
    }

    // Whether the number text [s, s + size), whose bytes that are no digit
    // are the bits `others` (counted from s), is digits with a minus sign
    // before them or a point between them, and no leading zero.
    static bool signed_or_decimal(const char* s, unsigned size, std::uint64_t others) {
        const unsigned sign = *s == '-';
        others &= ~std::uint64_t{sign};
        if (size == sign || (others & (others - 1)) != 0) return false;
        const auto point = static_cast<unsigned>(std::countr_zero(others));  // 64 when there is none
        if (others != 0 && (s[point] != '.' || point == sign || point + 1 == size)) return false;
        return s[sign] != '0' || size == sign + 1 || point == sign + 1;
    }

    // The elements of a column from the first one at `p`, appended to the
    // generation's references; past the column's "]", or nullptr. With
    // kDict, an element that is a number is an index into `dict`. Plain
    // columns of short scalars are taken a chunk at a time while the chunk's
    // byte classes show them whole and valid; anything else element by
    // element.
    template <bool kDict>
    [[gnu::noinline]] const char* scan_elements(const char* p, ColumnRun& column, int& deepest, int& rebuilt,
                                                Dict* dict = nullptr) {
        const char* const base = data();
        const char* const end = limit();
        const std::size_t dict_size = kDict ? dict->entries.count : 0;
        const ValueRef* const entry_refs = kDict ? g_.entry_refs.data() + dict->entries.first : nullptr;
        // Kept in registers while the loop runs.
        std::uint64_t bytes = 0;
        std::uint32_t longest = 0;
        int rebuilt_here = rebuilt;
        // Room grows with the column, so that a short column costs little.
        ValueRefList& values = g_.values;
        const std::size_t first = values.size();
        ValueRef* out = values.room_for(ByteClasses::kWidth);
        ValueRef* room = values.data() + values.capacity();
        deepest = std::max(deepest, 0);
        const char* done = nullptr;

        // The element at bits [from, to) of the chunk at `p` whose classes are
        // `k`: referenced when the classes show it whole and valid.
        const auto take = [&](const ByteClasses& k, unsigned from, unsigned to) -> bool {
            const char* const s = p + from;
            const unsigned size = to - from;
            const std::uint64_t range = (std::uint64_t{1} << to) - (std::uint64_t{1} << from);
            switch (*s) {
            case '"': {
                // A quote at each end and none between, no control byte.
                const std::uint64_t ends = (range & (0 - range)) | (std::uint64_t{1} << (std::bit_width(range) - 1));
                if (size < 2 || (k.quote & range) != ends || (k.control & range) != 0) return false;
                break;
            }
            case 'n':
                if (size != 4 || std::memcmp(s, "null", 4) != 0) return false;
                break;
            case 't':
                if (size != 4 || std::memcmp(s, "true", 4) != 0) return false;
                break;
            case 'f':
                if (size != 5 || std::memcmp(s, "false", 5) != 0) return false;
                break;
            default: {
                const std::uint64_t others = range & ~k.digit;
                // Digits without a leading zero; else a sign before them or a
                // point between them; any other number as the number reading takes it.
                if (others == 0 ? *s == '0' && size > 1 : !signed_or_decimal(s, size, others >> from) &&
                                                              skip_number(s, end) != s + size)
                    return false;
            }
            }
            *out = ValueRef{static_cast<std::uint32_t>(s - base), size};
            bytes += size;
            longest = std::max(longest, size);
            return true;
        };

        // Chunks pay off on long runs of short elements: a column starts, and
        // goes on after a chunk that held no whole element, element by element,
        // and stays so when its first elements are long.
        unsigned singly = kElementsBeforeChunks;
        const char* first_elements = p;  // until they are measured
        bool chunks = false;
        for (;;) {
            if (room - out < ByteClasses::kWidth) {
                const std::size_t used = static_cast<std::size_t>(out - values.data());
                values.set_size(used);
                out = values.room_for(std::max<std::size_t>(ByteClasses::kWidth, used - first));
                room = values.data() + values.capacity();
            }
            if (kDict) {
                // Runs of indices of up to three digits, each followed by a
                // comma and another index: read tightly, the rest below.
                while (room != out && end - p >= 5) {
                    const unsigned d0 = static_cast<unsigned char>(p[0] - '0');
                    if (d0 > 9) break;
                    unsigned index = d0;
                    const char* next = p + 1;
                    if (const unsigned d1 = static_cast<unsigned char>(p[1] - '0'); d1 <= 9) {
                        if (d0 == 0) break;
                        index = 10 * index + d1;
                        ++next;
                        if (const unsigned d2 = static_cast<unsigned char>(p[2] - '0'); d2 <= 9) {
                            index = 10 * index + d2;
                            ++next;
                        }
                    }
                    if (*next != ',' || !is_digit(next[1]) || index >= dict_size) break;
                    const ValueRef ref = entry_refs[index];
                    if (ref.size == kUnsettled) break;
                    *out++ = ref;
                    bytes += ref.size;
                    longest = std::max(longest, ref.size);
                    p = next + 1;
                }
                if (room == out) continue;
            } else if (singly != 0) {
                --singly;
            } else if (first_elements != nullptr) {
                chunks = p - first_elements <= kShortElements * kElementsBeforeChunks;
                first_elements = nullptr;
            }
            if (!kDict && singly == 0 && chunks && end - p >= ByteClasses::kWidth) {
                const ByteClasses k = ByteClasses::of(p);
                std::uint64_t delimiters = k.delimiter & ~k.in_string();
                // Past a backslash the quotes may be escaped: element by element there.
                if (k.backslash != 0) delimiters &= (k.backslash & (0 - k.backslash)) - 1;
                unsigned from = 0;
                bool closed = false;
                while (delimiters != 0) {
                    const auto to = static_cast<unsigned>(std::countr_zero(delimiters));
                    delimiters &= delimiters - 1;
                    if (to == from || !take(k, from, to)) break;
                    ++out;
                    from = to + 1;
                    if (p[to] == ']') {
                        closed = true;
                        break;
                    }
                }
                p += from;
                if (closed) {
                    done = p;
                    break;
                }
                if (from != 0) continue;
                singly = kElementsBeforeChunks;
            }
            if (p == end) break;  // the text ends after a comma
            // Whitespace after a comma that a chunk stopped at, as `", "` separators leave.
            if (static_cast<unsigned char>(*p) <= ' ' && (p = skip_space(p, end)) == end) break;
            const char* const start = p;
            const char c = *p;
            if (kDict && is_digit(c)) {
                std::uint64_t index = static_cast<unsigned char>(c - '0');
                ++p;
                if (p != end && is_digit(*p)) {
                    if (index == 0) break;  // a leading zero
                    // Stops once past the dictionary, long before overflow.
                    do index = 10 * index + static_cast<unsigned char>(*p++ - '0');
                    while (p != end && is_digit(*p) && index < dict_size);
                }
                if (index >= dict_size || (p != end && (*p == '.' || *p == 'e' || *p == 'E' || is_digit(*p)))) break;
                ValueRef ref = entry_refs[index];
                if (ref.size == kUnsettled) [[unlikely]] {
                    if (!settle(dict->entries.first + static_cast<std::uint32_t>(index), *dict)) break;
                    ref = entry_refs[index];
                }
                *out = ref;
                // A block's size is put right below.
                bytes += ref.size;
                longest = std::max(longest, ref.size);
            } else {
                switch (c) {
                case '"': p = fast::skip_string(p, end); break;
                case 'n': p = fast::skip_literal(p, end, "null", 4); break;
                case 't': p = fast::skip_literal(p, end, "true", 4); break;
                case 'f': p = fast::skip_literal(p, end, "false", 5); break;
                case '[':
                case '{': {
                    ColumnRun container;
                    p = scan_container(p, *out, container, deepest, rebuilt_here);
                    bytes += container.bytes;
                    longest = std::max(longest, container.longest);
                    column.blocks |= container.blocks;
                    break;
                }
                default: p = !kDict && (c == '-' || is_digit(c)) ? skip_number(p, end) : nullptr;
                }
                if (p == nullptr) break;
                if (c != '[' && c != '{') {
                    const auto size = static_cast<std::uint32_t>(p - start);
                    *out = ValueRef{static_cast<std::uint32_t>(start - base), size};
                    bytes += size;
                    longest = std::max(longest, size);
                }
            }
            ++out;
            // The separator: compact blocks have no whitespace around it.
            if (p == end) break;
            if (static_cast<unsigned char>(*p) <= ' ' && (p = skip_space(p, end)) == end) break;
            if (*p == ',') {
                if (++p == end) break;
                if (static_cast<unsigned char>(*p) <= ' ' && (p = skip_space(p, end)) == end) break;
                continue;
            }
            if (*p == ']') done = p + 1;
            break;
        }
        values.set_size(static_cast<std::size_t>(out - values.data()));
        if (kDict) {
            if (dict->blocks) {
                // Entries that are blocks were counted by their markers: count again.
                bytes = 0;
                longest = 0;
                for (const ValueRef& ref : std::span<const ValueRef>(values.data() + first, values.data() + values.size())) {
                    if (ref.size == ValueRef::kBlock) {
                        bytes += generations_.at(generation_ + 1).blocks[ref.offset].out_bytes;
                    } else {
                        bytes += ref.size;
                        longest = std::max(longest, ref.size);
                    }
                }
                column.blocks = true;
            }
            rebuilt_here = std::max(rebuilt_here, dict->rebuilt);
        }
        column.bytes += bytes;
        column.longest = std::max(column.longest, longest);
        rebuilt = rebuilt_here;
        return done;
    }

    // A container element at `p`: a block among the values read now, one
    // generation further in; anything else checked to hold no block. Past
    // it, or nullptr.
    [[gnu::noinline]] const char* scan_container(const char* p, ValueRef& ref, ColumnRun& column, int& deepest,
                                                 int& rebuilt) {
        const BytesView rest(p, static_cast<std::size_t>(limit() - p));
        if (*p == '{' && is_columnar_format(rest)) {
            const std::uint32_t inner = Reading(rest, generation_ + 1, generations_).run();
            if (inner == kNone) return nullptr;
            const BlockInfo& info = generations_.at(generation_ + 1).blocks[inner];
            if (info.text_depth > kColumnElementDepth) return nullptr;
            ref = ValueRef{inner, ValueRef::kBlock};
            column.blocks = true;
            column.bytes += info.out_bytes;
            deepest = std::max(deepest, info.text_depth);
            rebuilt = std::max(rebuilt, std::max(info.text_depth, info.rebuilt_depth));
            return p + info.end;
        }
        int written = 0;
        const char* const end = fast::skip_value_measured(p, limit(), kColumnElementDepth, written);
        if (end == nullptr) return nullptr;
        const BytesView text(p, static_cast<std::size_t>(end - p));
        if (holds_lookalike(text)) return nullptr;
        const auto size = static_cast<std::uint32_t>(text.size());
        ref = ValueRef{static_cast<std::uint32_t>(p - data()), size};
        column.bytes += size;
        column.longest = std::max(column.longest, size);
        deepest = std::max(deepest, written);
        rebuilt = std::max(rebuilt, written);
        return end;
    }

    // Entry `index` of the generation's, about to be written: a block read
    // once, anything else checked once for blocks inside it.
    [[gnu::noinline]] bool settle(std::uint32_t index, Dict& dict) {
        DictEntry& entry = g_.entries[index];
        const BytesView text = entry.text;
        ValueRef ref{static_cast<std::uint32_t>(text.data() - data()), static_cast<std::uint32_t>(text.size())};
        if (text.front() == '{' && is_columnar_format(text)) {
            const std::uint32_t inner = Reading(text, generation_ + 1, generations_).run();
            if (inner == kNone) return false;
            const BlockInfo& info = generations_.at(generation_ + 1).blocks[inner];
            if (info.end != text.size()) return false;
            ref = ValueRef{inner, ValueRef::kBlock};
            entry.rebuilt_depth = std::max(info.text_depth, info.rebuilt_depth);
            dict.blocks = true;
        } else if (holds_lookalike(text)) {
            return false;
        }
        dict.rebuilt = std::max(dict.rebuilt, entry.rebuilt_depth);
        g_.entry_refs[index] = ref;
        return true;
    }

    // A container value holding a block somewhere inside: a later walk would
    // rebuild it, which this reading leaves to the passes.
    static bool holds_lookalike(BytesView text) {
        return (text.front() == '[' || text.front() == '{') && block_marker::holds_block(text, kBlockTag);
    }

    // What the rows write at least, about: every present element with its
    // member name, a comma and room for an object's braces; each row's braces.
    std::uint64_t out_bytes() const {
        std::uint64_t bytes = 2 + 3 * rows_;
        for (std::uint32_t c = 0; c < b_.columns.count; ++c) {
            const ColumnRun& column = g_.columns[b_.columns.first + c];
            const KeyRef& key = keys_->keys[b_.keys.first + c];
            const std::size_t name = key.name.size();
            bytes += column.bytes + std::uint64_t{column.present} * (name + 6);
        }
        for (std::uint32_t r = 0; r < b_.names.count; ++r) bytes += g_.names[b_.names.first + r].size() + 3;
        return bytes;
    }

    bool check_counts() const {
        if (b_.keys.count == 0 || b_.columns.count == 0 || b_.keys.count != b_.columns.count) return false;
        if (b_.object_form && b_.names.count == 0) return false;
        for (std::uint32_t c = 0; c < b_.columns.count; ++c)
            if (g_.columns[b_.columns.first + c].count < rows_) return false;
        return true;
    }

    BytesView block_;
    Tokenizer tok_;
    std::size_t generation_;
    Generations& generations_;
    Generation& g_;
    KeyStore* keys_ = nullptr;  // where the block's keys are
    BlockInfo b_;
    std::size_t rows_ = 0;
    std::size_t end_ = 0;
    int member_depth_ = 0;
    int rebuilt_depth_ = 0;
};

}  // namespace

std::uint32_t BlockReader::run() { return Reading(block_, generation_, generations_).run(); }

}  // namespace tovak::optimize::columnar
