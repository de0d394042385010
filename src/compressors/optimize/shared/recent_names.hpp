// RecentNames: the member name met last at each position of an object, with
// what it resolved to, so that records of one shape, which repeat their names,
// are resolved without hashing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace tovak::optimize {

// Names are kept as views, so only views of a text that outlives the cache may
// be remembered (never a name decoded into scratch). A position never filled
// matches no name, the empty name included.
template <class Value>
class RecentNames {
public:
    // What `name` resolved to when it was last met at `position`, or nullptr.
    const Value* find(std::size_t position, std::string_view name) const {
        if (position >= slots_.size()) return nullptr;
        const Slot& slot = slots_[position];
        return slot.filled && same_bytes(slot.name, name) ? &slot.value : nullptr;
    }

    // The name last met at `position` and what it resolved to, if any.
    const Value* remembered(std::size_t position, std::string_view& name) const {
        if (position >= slots_.size() || !slots_[position].filled) return nullptr;
        name = slots_[position].name;
        return &slots_[position].value;
    }

    void remember(std::size_t position, std::string_view name, Value value) {
        if (position >= slots_.size()) slots_.resize(position + 1);
        slots_[position] = Slot{name, value, true};
    }

private:
    struct Slot {
        std::string_view name;
        Value value{};
        bool filled = false;
    };

    // Names are short: compared a word at a time (two overlapping words
    // cover 4 to 16 bytes), a longer one by the library.
    static bool same_bytes(std::string_view a, std::string_view b) {
        const std::size_t n = a.size();
        if (n != b.size()) return false;
        const char* const x = a.data();
        const char* const y = b.data();
        if (n >= 8) {
            if (n > 16) return std::memcmp(x, y, n) == 0;
            return word<std::uint64_t>(x) == word<std::uint64_t>(y) &&
                   word<std::uint64_t>(x + n - 8) == word<std::uint64_t>(y + n - 8);
        }
        if (n >= 4)
            return word<std::uint32_t>(x) == word<std::uint32_t>(y) &&
                   word<std::uint32_t>(x + n - 4) == word<std::uint32_t>(y + n - 4);
        for (std::size_t i = 0; i < n; ++i)
            if (x[i] != y[i]) return false;
        return true;
    }

    template <class Word>
    static Word word(const char* p) {
        Word w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }

    std::vector<Slot> slots_;
};

}  // namespace tovak::optimize
