// NameTable: interns member names (decoded bytes) as dense ids, under the
// per-process keyed hash so that no input can make its lookups collide.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compressors/optimize/shared/keyed_hash.hpp"

namespace tovak::optimize {

class NameTable {
public:
    using Id = std::uint32_t;

    // The id of `name`, copying it in when it is new. Ids count from 0 in order of first sight.
    Id intern(std::string_view name) {
        const std::uint64_t h = keyed_hash::hash(name);
        std::size_t slot = probe(name, h);
        if (slots_[slot].id != kEmpty) return slots_[slot].id;
        const auto id = static_cast<Id>(names_.size());
        names_.emplace_back(name);
        slots_[slot] = Slot{h, id};
        if (2 * names_.size() > slots_.size()) grow();
        return id;
    }

    std::optional<Id> find(std::string_view name) const {
        if (names_.empty()) return std::nullopt;
        const Id id = slots_[probe(name, keyed_hash::hash(name))].id;
        if (id == kEmpty) return std::nullopt;
        return id;
    }

    std::string_view name(Id id) const { return names_[id]; }
    std::size_t size() const { return names_.size(); }

private:
    static constexpr Id kEmpty = static_cast<Id>(-1);
    struct Slot {
        std::uint64_t hash = 0;
        Id id = kEmpty;
    };

    // The slot holding `name`, or the empty slot where it would go.
    std::size_t probe(std::string_view name, std::uint64_t h) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.id == kEmpty || (s.hash == h && names_[s.id] == name)) return i;
        }
    }

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.id == kEmpty) continue;
            std::size_t i = s.hash & mask;
            while (slots_[i].id != kEmpty) i = (i + 1) & mask;
            slots_[i] = s;
        }
    }

    std::vector<std::string> names_;
    std::vector<Slot> slots_ = std::vector<Slot>(16);
};

}  // namespace tovak::optimize
