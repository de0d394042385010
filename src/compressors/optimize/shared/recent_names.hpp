// RecentNames: the member name met last at each position of an object, with
// what it resolved to, so that records of one shape, which repeat their names,
// are resolved without hashing.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "compressors/optimize/shared/same_bytes.hpp"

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
        return slot.filled && slot.name.size() == name.size() && same_bytes(slot.name.data(), name.data(), name.size())
                   ? &slot.value
                   : nullptr;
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

    std::vector<Slot> slots_;
};

}  // namespace tovak::optimize
