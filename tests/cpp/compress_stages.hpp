// The three compressors in pipeline order beside their frozen copies
// (reference_compress/), and their outcomes rendered as text, for the
// differential test and the fuzz target that hold one against the other.
#pragma once

#include <optional>
#include <string>

#include "compressors/optimize/strategies/columnar/mod.hpp"
#include "compressors/optimize/strategies/pathtree/mod.hpp"
#include "compressors/optimize/strategies/temporal/mod.hpp"
#include "reference_compress/columnar.hpp"
#include "reference_compress/pathtree.hpp"
#include "reference_compress/temporal.hpp"

namespace compress_stages {

using Outcome = tovak::optimize::Result<std::optional<tovak::Bytes>>;

// The rewritten text, "decline", or "error: " and the error's text.
inline std::string rendered(const Outcome& result) {
    if (!result) return "error: " + result.error().display();
    if (!*result) return "decline";
    return **result;
}

// Whether a rendered outcome is a rewrite the pipeline keeps for `input`.
inline bool kept(const std::string& outcome, std::size_t input) {
    return outcome.size() < input && outcome != "decline" && !outcome.starts_with("error: ");
}

struct Stage {
    const char* name;
    const tovak::optimize::SegmentStrategy& strategy;
    Outcome (*reference)(tovak::BytesView);
};

inline const tovak::optimize::PathTreeStrategy kPathTree;
inline const tovak::optimize::TemporalStrategy kTemporal;
inline const tovak::optimize::ColumnarStrategy kColumnar;
inline const Stage kStages[] = {
    {"path_tree", kPathTree, tovak::optimize::reference::pathtree::try_compress},
    {"temporal", kTemporal, tovak::optimize::reference::temporal::try_compress},
    {"columnar", kColumnar, tovak::optimize::reference::columnar::try_compress},
};

}  // namespace compress_stages
