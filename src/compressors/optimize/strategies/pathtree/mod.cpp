// PathTreeStrategy's identity in the pipeline; the two directions live in compress.cpp and decompress.cpp.
#include "compressors/optimize/strategies/pathtree/mod.hpp"

namespace tovak::optimize {

BlockType PathTreeStrategy::block_type() const { return BlockType::PathTree; }

}  // namespace tovak::optimize
