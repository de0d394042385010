// Element references: how the one-walk reading keeps each element of a column, and the list that holds them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace tovak::optimize::columnar {

// One element of a column as the one-walk reading keeps it: its text in the
// block (offset, size), a block among the values (kBlock: offset is its
// index), or absent (size 0: no element text is empty).
struct ValueRef {
    static constexpr std::uint32_t kBlock = static_cast<std::uint32_t>(-2);

    std::uint32_t offset;
    std::uint32_t size;
};

// A column of short texts within the first 16 MiB of its block keeps each reference
// in four bytes: its offset times 256 plus its size.
inline constexpr std::size_t kPackedOffsets = std::size_t{1} << 24;
inline constexpr std::uint32_t kPackedSizes = 256;

inline ValueRef packed_ref(const unsigned char* cells, std::size_t index) {
    std::uint32_t cell;
    std::memcpy(&cell, cells + 4 * index, 4);
    return ValueRef{cell >> 8, cell & 0xFF};
}

// What writing the rows needs of one column besides its key: where its
// elements start (references, or packed ones), the longest text among them,
// and whether each can be copied as a whole word (no block among them, every
// text short and followed by a word's length of the block).
struct ColumnRefs {
    const void* cells = nullptr;
    bool packed = false;
    std::uint32_t longest = 0;
    bool whole_words = false;

    ValueRef at(std::size_t row) const {
        return packed ? packed_ref(static_cast<const unsigned char*>(cells), row) : static_cast<const ValueRef*>(cells)[row];
    }
};

static_assert(std::is_trivially_copyable_v<ValueRef>);

// References appended column after column: grown by doubling through
// realloc (large lists move by remapping their pages, not by copying),
// never filled in advance, its storage kept when emptied.
class ValueRefList {
public:
    ValueRefList() = default;
    ValueRefList(const ValueRefList&) = delete;
    ValueRefList& operator=(const ValueRefList&) = delete;
    ~ValueRefList() { std::free(data_); }

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    ValueRef* data() { return data_; }
    const ValueRef* data() const { return data_; }
    ValueRef& operator[](std::size_t i) { return data_[i]; }
    const ValueRef& operator[](std::size_t i) const { return data_[i]; }
    void clear() { size_ = 0; }

    // Room for `more` references after the last: the caller writes them from
    // the pointer returned, then sets the size.
    ValueRef* room_for(std::size_t more) {
        if (capacity_ - size_ < more) grow(size_ + more);
        return data_ + size_;
    }
    void set_size(std::size_t size) { size_ = size; }

private:
    void grow(std::size_t need) {
        const std::size_t capacity = std::max({need, 2 * capacity_, std::size_t{256}});
        void* larger = std::realloc(data_, capacity * sizeof(ValueRef));
        if (larger == nullptr) throw std::bad_alloc();
        data_ = static_cast<ValueRef*>(larger);
        capacity_ = capacity;
    }

    ValueRef* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace tovak::optimize::columnar
