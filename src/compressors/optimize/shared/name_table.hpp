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
        const auto same = [this, name](std::size_t index) { return this->name(static_cast<Id>(index)) == name; };
        const auto [index, added] = slots_.find_or_insert(keyed_hash::hash(name), size(), same);
        if (added) {
            bytes_.append(name);
            bounds_.push_back(bytes_.size());
        }
        return static_cast<Id>(index);
    }

    std::optional<Id> find(std::string_view name) const {
        const auto same = [this, name](std::size_t index) { return this->name(static_cast<Id>(index)) == name; };
        const std::size_t index = slots_.find(keyed_hash::hash(name), same);
        if (index == HashSlots::kNone) return std::nullopt;
        return static_cast<Id>(index);
    }

    // Valid until the next new name.
    std::string_view name(Id id) const {
        return std::string_view(bytes_.data() + bounds_[id], bounds_[id + 1] - bounds_[id]);
    }
    std::size_t size() const { return bounds_.size() - 1; }

private:
    // Every name's bytes one after the other in one buffer, so that a new name
    // allocates nothing as a rule. A text can hold a new name every few bytes,
    // so a name costs little beyond its bytes: one bound and a slot of 8 bytes.
    std::string bytes_;
    std::vector<std::size_t> bounds_{0};  // name i runs from bounds_[i] to bounds_[i + 1]
    BasicHashSlots<Id> slots_{16};
};

}  // namespace tovak::optimize
