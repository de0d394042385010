// Blocks of the one-walk reading: what is kept of each block read and of its generation (the walk's block is
// the first, the blocks among its values the second, ...), the reader that fills it, and the writer that rebuilds
// the rows from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/shared/byte_arena.hpp"
#include "compressors/optimize/shared/hash_slots.hpp"
#include "compressors/optimize/strategies/columnar/row_template.hpp"
#include "compressors/optimize/strategies/columnar/rows.hpp"
#include "compressors/optimize/strategies/columnar/value_refs.hpp"

namespace tovak::optimize::columnar {

// No block, no key block.
inline constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

// A run of one of a generation's lists.
struct Run {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

struct DictEntry {
    BytesView text;         // the element's text
    int written_depth = 0;  // as it stands in the block
    int rebuilt_depth = 0;  // the deepest it gets at any later pass
};

// How an element naming a dictionary entry refers to it, kept beside the
// entries: this size until the entry is settled.
inline constexpr std::uint32_t kUnsettled = static_cast<std::uint32_t>(-3);

struct Dict {
    BytesView name;
    Run entries;
    bool blocks = false;  // whether an entry settled so far is a block
    int rebuilt = 0;      // the deepest an entry settled so far gets at any later pass
};

// One column key as the one-walk reading keeps it: a plain name, or the node
// of its path in its key store's structure.
struct KeyRef {
    bool nested = false;
    std::uint32_t node = KeyStructure::kNoNode;
    std::uint32_t count = 0;  // the path's segments
    BytesView name;           // the member it writes: the plain name or the path's last segment
};

// A step of the last path key read, for the next one to share.
struct PathStep {
    BytesView segment;
    std::uint32_t node;
};

// The keys of the last block read into a key store, as written and as read.
struct SharedKeys {
    bool valid = false;
    BytesView text;
    Run keys;
    std::uint32_t key_block = 0;
    int depth = 0;
};

// Column keys as read: their references, the structure of their paths, the
// names that held escapes, and the row template last built from them.
struct KeyStore {
    std::vector<KeyRef> keys;
    KeyStructure structure;
    ByteArena decoded;
    std::vector<PathStep> path;  // scratch of the reading
    SharedKeys last;             // the last key set read into it
    RowTemplate rows;
    std::uint32_t rows_key_block = kNone;  // the key block `rows` was built for
    std::vector<BytesView> member_names;

    void clear() {
        keys.clear();
        structure.clear();
        decoded.clear();
        last = SharedKeys{};
        rows_key_block = kNone;
    }
};

// The key sets of the walk's last few blocks, kept from one block to the
// next: its blocks mostly repeat a handful of key sets, each read once then.
class RecentKeySets {
public:
    // The store whose key set is written as the bytes from `p` begin, or nullptr.
    KeyStore* find(const char* p, const char* end) {
        for (Entry& entry : entries_) {
            const BytesView text = entry.store.last.text;
            if (entry.store.last.valid && static_cast<std::size_t>(end - p) >= text.size() &&
                std::memcmp(p, text.data(), text.size()) == 0) {
                entry.used = ++clock_;
                return &entry.store;
            }
        }
        return nullptr;
    }

    // The store used least recently, emptied for another key set.
    KeyStore& take() {
        Entry* oldest = &entries_[0];
        for (Entry& entry : entries_)
            if (entry.used < oldest->used) oldest = &entry;
        oldest->used = ++clock_;
        oldest->store.clear();
        return oldest->store;
    }

private:
    struct Entry {
        KeyStore store;
        std::uint64_t used = 0;
    };
    std::array<Entry, 4> entries_;
    std::uint64_t clock_ = 0;
};

// One column: a run of its generation's element references, and what the
// rows need to know of it in advance.
struct ColumnRun {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t longest = 0;  // the longest element text
    std::uint32_t present = 0;  // elements not absent
    std::uint64_t bytes = 0;    // what its present elements write, blocks at their estimate
    std::uint32_t end = 0;      // past the last byte of any text it refers to
    bool blocks = false;        // whether a block stands among its elements
    bool packed = false;        // whether its references are packed in four bytes each
};

// One block as read: where its parts stand in its generation's lists, and how
// deep it nests as written and once rebuilt.
struct BlockInfo {
    BytesView text;
    bool object_form = false;
    std::size_t rows = 0;
    std::size_t end = 0;    // how far its text ran
    int text_depth = 0;     // how deep its text nests
    int rebuilt_depth = 0;  // how deep its region nests at any later pass, its first level being 1
    std::uint64_t out_bytes = 0;  // about what its rows write, at least
    KeyStore* key_store = nullptr;  // where its keys were read
    std::uint32_t key_block = 0;    // its keys in that store's structure
    Run names, keys, dicts, lists, columns;
};

// Everything read from the blocks of one generation (the walk's block is the
// first, the blocks among its values the second, ...), kept until the walk's
// block is written, then emptied for the next one; and the scratch that one
// block of the generation uses while it is read or written.
struct Generation {
    std::vector<BlockInfo> blocks;
    std::vector<BytesView> names;
    KeyStore keys;  // the keys of its blocks but the walk's own
    std::vector<Dict> dicts;
    std::vector<DictEntry> entries;
    std::vector<ValueRef> entry_refs;  // one per entry
    // Row positions, those beyond any column's elements (which are ignored)
    // held as the largest 32-bit number.
    std::vector<std::uint32_t> absent;
    std::vector<Run> lists;     // runs of `absent`
    std::vector<ColumnRun> columns;
    ValueRefList values;
    ByteArena decoded;          // names that held escapes

    HashSlots dict_table{16};
    std::string joined;
    std::vector<BytesView> joined_segments;
    std::vector<ColumnRefs> column_refs;

    void clear() {
        blocks.clear();
        names.clear();
        keys.clear();
        dicts.clear();
        entries.clear();
        entry_refs.clear();
        absent.clear();
        lists.clear();
        columns.clear();
        values.clear();
        decoded.clear();
    }
};

class Generations {
public:
    Generation& at(std::size_t generation) {
        while (all_.size() < generation) all_.push_back(std::make_unique<Generation>());
        return *all_[generation - 1];
    }
    void clear() {
        for (auto& g : all_) g->clear();
    }
    RecentKeySets& recent_keys() { return recent_keys_; }

private:
    std::vector<std::unique_ptr<Generation>> all_;
    RecentKeySets recent_keys_;  // of the walk's own blocks, kept across them
};

// Reads one block into its generation's lists, and the blocks among its
// values into the next generation's.
class BlockReader {
public:
    BlockReader(BytesView block, std::size_t generation, Generations& generations)
        : block_(block), generation_(generation), generations_(generations) {}

    // The block's index in its generation, or kNone when in doubt.
    std::uint32_t run();

private:
    BytesView block_;
    std::size_t generation_;
    Generations& generations_;
};

// Writes blocks read by BlockReader, the blocks among their values in place.
class RowsWriter {
public:
    explicit RowsWriter(Generations& generations) : generations_(generations) {}

    // The rows of block `index` of `generation`, appended to `out`. False when in doubt.
    bool write(std::size_t generation, std::uint32_t index, Bytes& out);

    // Leaf rules for the blocks of the first generation (see RowTemplate::Block::leaves).
    void restore_leaves(const LeafValues* leaves) { leaves_ = leaves; }
    // Whether the first generation's block written last had its leaf values restored.
    bool restored() const { return restored_; }

private:
    struct Context {
        RowsWriter* writer;
        std::size_t generation;  // of the blocks it writes
    };

    Context& nested_context(std::size_t generation);
    static bool write_inner(void* context, std::uint32_t block, Bytes& out);

    Generations& generations_;
    std::deque<Context> contexts_;  // never moved: handed out by address
    const LeafValues* leaves_ = nullptr;
    bool restored_ = false;
};

}  // namespace tovak::optimize::columnar
