// HashSlots: an open-addressing table of indices under keyed hashes. The
// caller keeps the keys (in its own nodes or lists) and tells which stored
// index matches, so one table serves any key shape without copying keys.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tovak::optimize {

class HashSlots {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // `initial_slots` must be a power of two.
    explicit HashSlots(std::size_t initial_slots = 64) : slots_(initial_slots), initial_slots_(initial_slots) {}

    // The stored index under `hash` for which `same(index)` holds, or kNone.
    template <class Same>
    std::size_t find(std::uint64_t hash, Same&& same) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; slots_[i].index != kNone; i = (i + 1) & mask)
            if (slots_[i].hash == hash && same(slots_[i].index)) return slots_[i].index;
        return kNone;
    }

    // The matching stored index and false; or, when none matches, `index`
    // stored under `hash` and true.
    template <class Same>
    std::pair<std::size_t, bool> find_or_insert(std::uint64_t hash, std::size_t index, Same&& same) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        for (; slots_[i].index != kNone; i = (i + 1) & mask)
            if (slots_[i].hash == hash && same(slots_[i].index)) return {slots_[i].index, false};
        slots_[i] = Slot{hash, index};
        if (2 * ++count_ >= slots_.size()) grow();
        return {index, true};
    }

    std::size_t size() const { return count_; }

    // Empties the table for reuse; one that grew starts at its first size
    // again, so that clearing stays proportional to what the next use puts in.
    void clear() {
        if (count_ == 0) return;  // nothing stored since the last clear
        if (slots_.size() > initial_slots_) slots_.assign(initial_slots_, Slot{});
        else std::fill(slots_.begin(), slots_.end(), Slot{});
        count_ = 0;
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::size_t index = kNone;
    };

    // Doubles the table once it is half full, placing every entry again by its stored hash.
    void grow() {
        std::vector<Slot> larger(slots_.size() * 2);
        const std::size_t mask = larger.size() - 1;
        for (const Slot& slot : slots_) {
            if (slot.index == kNone) continue;
            std::size_t i = slot.hash & mask;
            while (larger[i].index != kNone) i = (i + 1) & mask;
            larger[i] = slot;
        }
        slots_.swap(larger);
    }

    std::vector<Slot> slots_;
    std::size_t initial_slots_;
    std::size_t count_ = 0;
};

}  // namespace tovak::optimize
