// PagedList: a list that grows a page at a time and never moves its elements.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace tovak::optimize {

// For lists with an element per few bytes of a text: a vector doubling would
// hold its old and new storage at once, three times the list's own size, and
// keep up to half of the last one unused.
template <class T>
class PagedList {
public:
    T& operator[](std::size_t i) { return pages_[i >> kPageBits][i & kPageMask]; }
    const T& operator[](std::size_t i) const { return pages_[i >> kPageBits][i & kPageMask]; }
    std::size_t size() const { return size_; }

    // A new element, value-initialised, at the end.
    T& emplace_back() {
        if ((size_ >> kPageBits) == pages_.size()) pages_.push_back(std::make_unique<T[]>(kPageSize));
        T& added = (*this)[size_++];
        added = T{};
        return added;
    }

private:
    static constexpr std::size_t kPageBits = 8;
    static constexpr std::size_t kPageSize = std::size_t{1} << kPageBits;
    static constexpr std::size_t kPageMask = kPageSize - 1;

    std::vector<std::unique_ptr<T[]>> pages_;
    std::size_t size_ = 0;
};

}  // namespace tovak::optimize
