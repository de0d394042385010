// Shared fixtures of the path-tree tests: the example array and block, and a runner that renders outcomes as text.
#pragma once

#include <string>
#include <string_view>

#include "compressors/optimize/strategies/pathtree/mod.hpp"
#include "exact_buffer.hpp"
#include "strategy_outcome.hpp"

namespace pathtree_test {

// Four records under /data/logs, their block and the records in tree order.
inline const std::string kExampleArray =
    R"([{"path":"/data/logs/b","size":5,"tags":{"x":1},"mode":"r"},{"path":"/data/logs","size":0},)"
    R"({"path":"/data/logs/a","size":7},{"path":"/data/logs/c","size":9}])";
inline const std::string kExampleBlock =
    R"({"_y":"path_tree","_s":"/","_p":"path","_r":{"":{"data":{"logs":{"_e":{"size":0},"a":{"size":7},)"
    R"("b":{"size":5,"mode":"r","tags":{"x":1}},"c":{"size":9}}}}}})";
inline const std::string kExampleRecords =
    R"([{"path":"/data/logs","size":0},{"path":"/data/logs/a","size":7},)"
    R"({"path":"/data/logs/b","size":5,"mode":"r","tags":{"x":1}},{"path":"/data/logs/c","size":9}])";

// "/a" repeated: a path whose one repeated segment makes even a single record worth a tree.
inline std::string repeated_path(int segments_after_root, std::string_view segment = "a") {
    std::string path;
    for (int i = 0; i < segments_after_root; ++i) path.append("/").append(segment);
    return path;
}

// `depth` nested non-empty arrays around 1.
inline std::string nested_arrays(int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

inline const tovak::optimize::PathTreeStrategy kStrategy;

inline std::string compressed(std::string_view input) { return compress_outcome(kStrategy, input); }
inline std::string decompressed(std::string_view input) { return decompress_outcome(kStrategy, input); }

}  // namespace pathtree_test
