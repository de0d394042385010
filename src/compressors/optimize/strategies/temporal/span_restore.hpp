// SpanRestorer: restores one container on pointers, copying the input in spans and handing anything unsure to the exact reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "bytes.hpp"
#include "compressors/optimize/shared/json_writer.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/strategies/temporal/restore.hpp"

namespace tovak::optimize::temporal {

// The input is copied to the output in spans, broken only where the exact
// reading writes something else: whitespace between tokens, which it leaves
// out; a name with escapes, which it writes again with the writer's escaping;
// a leaf member's value, which it restores; a member of the older form named
// "_t", which it drops. A leaf is known only at its "}" or its first container:
// a leaf's values are restored as they come, and an object found to be none is
// written again from its "{" (each object at most once).
//
// It gives up on whatever the exact reading must settle: a fault of the
// grammar, a name that does not decode, nesting past the skip's limit, a value
// that a leaf's field cannot take. It never gives up on a value that the
// exact reading restores without error, and then writes the same bytes.
class SpanRestorer {
public:
    // `text` and `rules` are borrowed for the restorer's life; mode "obj"
    // (rows) is not read here.
    SpanRestorer(BytesView text, const RestoreRules& rules);

    // At the opener of a container at `at`, the writer standing where a value
    // is due: appends the container restored and returns the position just
    // after it; none when it gives up, the writer then holding a partial text
    // for the caller to cut.
    [[nodiscard]] std::optional<std::size_t> restore(std::size_t at, JsonWriter& writer);

    // Levels of non-empty containers in the container restored last, itself the first.
    int nesting() const { return deepest_; }
    // How many of the rules' restored containers were copied so far.
    std::size_t restored_met() const { return restored_met_; }

private:
    // An object's leaf state: no container yet and nothing restored, no
    // container yet but values restored, or not a leaf.
    enum class Leaf : std::uint8_t { Open, Restored, No };

    // The name met last at a member position of an object at a depth (both
    // taken modulo a bound): a name there whose bytes are the same, the colon
    // after it included when it followed at once, is read without a scan, a
    // check or a look-up.
    struct alignas(32) RecentName {
        const char* quote;  // its opening quote in the text; none yet
        std::size_t bytes;  // from that quote to its closing quote, or to the colon
        bool colon;         // whether `bytes` ends with the colon
        bool dropped;
        std::size_t field;
    };
    static constexpr std::uint32_t kRecentPositions = 32;
    static constexpr std::uint32_t kRecentDepths = 16;

    struct Frame {
        const char* open;        // just after the opener
        std::size_t out_open;    // the output's length just after the opener
        RecentName* recent;      // objects: the slot of the next member; none past the last position
        bool object;
        Leaf leaf;
        bool unfit;              // a field holds a value that a leaf cannot hold
        bool after_drop;         // the member read last was dropped
    };

    // The output between two reallocations: the writer's buffer, from its
    // start to the end of its capacity.
    struct Sink {
        char* data;
        char* at;
        char* limit;
    };
    enum class Step : std::uint8_t { Done, GiveUp, NeedRoom };

    Step run(Sink& sink);
    // The row of an object at `depth`, emptied when first used: a restorer
    // made for a short text does not clear all of them.
    RecentName* first_recent(int depth) {
        const std::uint32_t row = static_cast<std::uint32_t>(depth) % kRecentDepths;
        RecentName* const first = &recent_[row * kRecentPositions];
        if ((rows_in_use_ >> row & 1) == 0) {
            rows_in_use_ |= 1u << row;
            for (std::uint32_t i = 0; i < kRecentPositions; ++i) first[i].quote = nullptr;
        }
        return first;
    }
    // The slot after `slot` in its row; none after the last.
    static RecentName* next_recent(RecentName* slot) {
        static_assert(sizeof(RecentName) == 32 && (kRecentPositions & (kRecentPositions - 1)) == 0);
        constexpr std::uintptr_t kLast = (kRecentPositions - 1) * sizeof(RecentName);
        return slot == nullptr || (reinterpret_cast<std::uintptr_t>(slot) & kLast) == kLast ? nullptr : slot + 1;
    }

    BytesView text_;
    const char* end_;
    const RestoreRules& rules_;
    std::uint64_t name_lengths_;
    Tokenizer names_;  // decodes the names that hold escapes
    // Where run() stands between two calls: the next value, the start of the
    // input not yet copied or left out, the open containers, the field of the
    // member whose value is next.
    const char* next_ = nullptr;
    const char* run_ = nullptr;
    std::size_t field_ = LeafFields::kNoField;
    int depth_ = 0;
    int deepest_ = 0;
    Frame frames_[Tokenizer::kMaxDepth];
    std::uint32_t rows_in_use_ = 0;
    std::size_t restored_met_ = 0;
    // Rows aligned to their size, so that a slot's address tells its position.
    alignas(kRecentPositions * sizeof(RecentName)) RecentName recent_[kRecentDepths * kRecentPositions];
};

}  // namespace tovak::optimize::temporal
