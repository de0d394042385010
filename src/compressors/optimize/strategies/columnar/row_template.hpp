// Row template: the members a block's rows can write, compiled once per block into one list of steps in writing
// order, then every row written by walking that list over the columns' element references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "bytes.hpp"
#include "compressors/optimize/shared/leaf_values.hpp"
#include "compressors/optimize/strategies/columnar/rows.hpp"
#include "compressors/optimize/strategies/columnar/value_refs.hpp"

namespace tovak::optimize::columnar {

// Rebuilds the rows of one block, as RowWriter does, from its columns'
// element references: each row object in key order, nested objects from the
// path keys, absent members left out. Built once per block; its storage is
// kept for the next block.
class RowTemplate {
public:
    // Texts up to this long are copied as one word of this many bytes,
    // reading and writing past their end where both buffers allow it.
    static constexpr std::size_t kWord = 32;

    // The rows of block `block` of `structure`; `member_names[c]`: the
    // block's column c's member name (decoded). A key no row can write gets
    // no step. `refuse_type_member_first`: fail on an object whose first
    // member is named "_y", which a later walk could take for a block.
    void build(const KeyStructure& structure, std::uint32_t block, std::span<const BytesView> member_names,
               bool refuse_type_member_first);

    struct Block {
        BytesView text;                     // the block: every element text lies inside it
        std::span<const ColumnRefs> columns;
        std::size_t rows = 0;
        std::span<const BytesView> names;   // the object form's row names, else empty
        std::size_t reserve = 0;            // bytes to make room for at first
        // Leaf rules of the decoder that reads the rows next: a block whose
        // row objects are all leaves (plain or one-segment keys, no container
        // among the values) is written with its fields' values restored, when
        // each fits; any other block is written as it stands.
        const LeafValues* leaves = nullptr;
    };

    // Appends the rows (an array, or with names an object) to `out`; false on
    // a failure (a first member "_y" refused, key paths nesting too deep, or a
    // block among the values that `nested` cannot write).
    [[nodiscard]] bool write(const Block& block, Bytes& out, NestedWriter nested);
    // Whether the block written last had its leaf values restored.
    bool restored() const { return restored_; }

private:
    enum class Kind : std::uint8_t {
        ShortLeaf,    // a value copied as a whole word, nothing to check
        Leaf,         // the value verbatim (or the block it stands for)
        Open,         // an object whose child columns follow, up to its Close
        EmptyObject,  // an object none of whose children this column writes
        Close,
        Restored,     // a leaf's field: its value restored by the leaf rules
    };
    enum Flags : std::uint8_t { kTypeMember = 1, kTooDeep = 2 };

    struct Step {
        std::uint32_t column = 0;
        std::uint32_t key = 0;       // its member-name text: keys_[key, key + key_size)
        std::uint32_t key_size = 0;
        std::uint32_t skip = 0;      // the step after this column's children
        Kind kind = Kind::Leaf;
        std::uint8_t flags = 0;
    };

    // The steps as one row runs them: pointers in place of offsets.
    struct Bound {
        const void* cells;  // the column's references, packed or not
        const char* key;
        std::uint32_t key_size;
        std::uint32_t skip;
        Kind kind;
        std::uint8_t flags;
        bool packed;
        std::size_t field;  // Restored: the leaf rules' field

        ValueRef at(std::size_t row) const {
            return packed ? packed_ref(static_cast<const unsigned char*>(cells), row)
                          : static_cast<const ValueRef*>(cells)[row];
        }
    };

    struct Frame {
        std::span<const std::uint32_t> columns;
        std::size_t next;
        std::uint32_t open;  // the Open step whose children these are
    };

    // With kRestore, false also on a row that is no leaf or a field's value
    // that does not fit, the block then being written again as it stands.
    template <bool kRestore>
    bool write_rows(const Block& block, Bytes& out, NestedWriter nested);
    template <bool kRestore>
    bool write_row(std::size_t row, Bytes& out, NestedWriter nested);
    // The steps bound for `block`, fields marked Restored with `leaves`; false
    // when `leaves` is given and some row could be no leaf.
    bool bind(const Block& block, const LeafValues* leaves);
    // Room for `need` more bytes at `w_`, growing `out` when short.
    void make_room(Bytes& out, std::size_t need);
    static void grow(Bytes& out, std::size_t n, std::size_t expected);

    std::vector<Step> steps_;
    std::vector<BytesView> step_names_;  // each step's member name, decoded
    // Each step's field under `fields_of_`, looked up once per key set.
    std::vector<std::size_t> step_fields_;
    const LeafValues* fields_of_ = nullptr;
    std::vector<Bound> bound_;
    Bytes keys_;  // every step's member-name text, padded for whole-word copies
    std::vector<std::uint8_t> node_taken_;
    std::vector<Frame> frames_;
    Bytes names_;  // the object form's row names as member-name texts, padded
    std::vector<std::size_t> name_ends_;
    std::vector<char*> opened_;  // per open object: where its brace goes
    bool refuse_type_member_first_ = false;
    bool restored_ = false;
    const LeafValues* leaves_ = nullptr;

    // While writing one block.
    const char* text_ = nullptr;
    std::size_t text_size_ = 0;
    std::size_t row_room_ = 0;  // the most one row writes, besides blocks among its values
    std::size_t restored_room_ = 0;  // the most one row's restored values write
    char* w_ = nullptr;
    char* limit_ = nullptr;
};

}  // namespace tovak::optimize::columnar
