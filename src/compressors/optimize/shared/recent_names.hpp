// RecentNames: the member name met last at each position of an object, with
// what it resolved to, so that records of one shape, which repeat their names,
// are resolved without hashing.
#pragma once

#include <cstddef>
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

    // Names are short: compared here without a library call.
    static bool same_bytes(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

    std::vector<Slot> slots_;
};

}  // namespace tovak::optimize
