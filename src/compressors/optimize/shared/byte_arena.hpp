// ByteArena: copies of byte texts in chunks that never move, so views of
// them stay valid for the arena's life (decoded names, segments).
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "bytes.hpp"

namespace tovak::optimize {

class ByteArena {
public:
    BytesView store(BytesView text) {
        if (text.empty()) return {};
        if (text.size() > left_) {
            const std::size_t size = std::max(kChunkBytes, text.size());
            chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
            if (chunks_.size() == 1) first_size_ = size;
            next_ = chunks_.back().get();
            left_ = size;
        }
        std::memcpy(next_, text.data(), text.size());
        const BytesView stored(next_, text.size());
        next_ += text.size();
        left_ -= text.size();
        return stored;
    }

    // Forgets every copy, keeping the first chunk for the next ones.
    void clear() {
        if (chunks_.empty()) return;
        chunks_.resize(1);
        next_ = chunks_.front().get();
        left_ = first_size_;
    }

private:
    static constexpr std::size_t kChunkBytes = 16 * 1024;

    std::vector<std::unique_ptr<char[]>> chunks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t first_size_ = 0;
};

}  // namespace tovak::optimize
