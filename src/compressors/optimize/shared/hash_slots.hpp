// HashSlots: an open-addressing table of indices under keyed hashes. The
// caller keeps the keys (in its own nodes or lists) and tells which stored
// index matches, so one table serves any key shape without copying keys.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace tovak::optimize {

// `Index`: std::size_t, or std::uint32_t for tables of many small keys (8-byte
// slots that keep the hash's low 32 bits, which place an entry in any table
// of up to 2^32 slots; such a table grows no further).
template <class Index>
class BasicHashSlots {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // `initial_slots` must be a power of two.
    explicit BasicHashSlots(std::size_t initial_slots = 64) : slots_(initial_slots), initial_slots_(initial_slots) {}

    // The stored index under `hash` for which `same(index)` holds, or kNone.
    template <class Same>
    std::size_t find(std::uint64_t hash, Same&& same) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask; slots_[i].index != kEmpty; i = (i + 1) & mask)
            if (slots_[i].hash == static_cast<Hash>(hash) && same(std::size_t{slots_[i].index})) return slots_[i].index;
        return kNone;
    }

    // The matching stored index and false; or, when none matches, `index`
    // stored under `hash` and true.
    template <class Same>
    std::pair<std::size_t, bool> find_or_insert(std::uint64_t hash, std::size_t index, Same&& same) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        for (; slots_[i].index != kEmpty; i = (i + 1) & mask)
            if (slots_[i].hash == static_cast<Hash>(hash) && same(std::size_t{slots_[i].index}))
                return {slots_[i].index, false};
        slots_[i] = Slot{static_cast<Hash>(hash), static_cast<Index>(index)};
        if (2 * ++count_ >= slots_.size() && slots_.size() <= kMaxGrownSlots) grow();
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
    using Hash = std::conditional_t<sizeof(Index) < sizeof(std::uint64_t), std::uint32_t, std::uint64_t>;
    static constexpr Index kEmpty = std::numeric_limits<Index>::max();
    // The largest table that may still double: beyond it the stored hashes would not place entries.
    static constexpr std::size_t kMaxGrownSlots =
        sizeof(Hash) < sizeof(std::size_t) ? (std::size_t{1} << (8 * sizeof(Hash) - 1)) : std::size_t{1} << 62;

    struct Slot {
        Hash hash = 0;
        Index index = kEmpty;
    };

    // Doubles the table once it is half full, placing every entry again by its stored hash.
    void grow() {
        std::vector<Slot> larger(slots_.size() * 2);
        const std::size_t mask = larger.size() - 1;
        for (const Slot& slot : slots_) {
            if (slot.index == kEmpty) continue;
            std::size_t i = slot.hash & mask;
            while (larger[i].index != kEmpty) i = (i + 1) & mask;
            larger[i] = slot;
        }
        slots_.swap(larger);
    }

    std::vector<Slot> slots_;
    std::size_t initial_slots_;
    std::size_t count_ = 0;
};

using HashSlots = BasicHashSlots<std::size_t>;

}  // namespace tovak::optimize
