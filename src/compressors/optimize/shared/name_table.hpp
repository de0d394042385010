// NameTable: interns member names (decoded bytes) as dense ids, under the
// per-process keyed hash so that no input can make its lookups collide.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compressors/optimize/shared/hash_slots.hpp"
#include "compressors/optimize/shared/keyed_hash.hpp"

namespace tovak::optimize {

class NameTable {
public:
    using Id = std::uint32_t;

    // The id of `name`, copying it in when it is new. Ids count from 0 in order of first sight.
    Id intern(std::string_view name) {
        const auto same = [this, name](std::size_t index) { return names_[index] == name; };
        const auto [index, added] = slots_.find_or_insert(keyed_hash::hash(name), names_.size(), same);
        if (added) names_.emplace_back(name);
        return static_cast<Id>(index);
    }

    std::optional<Id> find(std::string_view name) const {
        const auto same = [this, name](std::size_t index) { return names_[index] == name; };
        const std::size_t index = slots_.find(keyed_hash::hash(name), same);
        if (index == HashSlots::kNone) return std::nullopt;
        return static_cast<Id>(index);
    }

    std::string_view name(Id id) const { return names_[id]; }
    std::size_t size() const { return names_.size(); }

private:
    std::vector<std::string> names_;
    HashSlots slots_{16};
};

}  // namespace tovak::optimize
