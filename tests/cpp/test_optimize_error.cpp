// OptimizeError display texts and BlockType names.
#include <gtest/gtest.h>

#include "compressors/optimize/error.hpp"
#include "compressors/optimize/shared/format.hpp"

using tovak::optimize::BlockType;
using tovak::optimize::OptimizeError;

TEST(OptimizeErrorTest, DisplayIsPrefixThenPayloadVerbatim) {
    EXPECT_EQ(OptimizeError::compression_failed("zstd: x").display(), "Compression failed: zstd: x");
    EXPECT_EQ(OptimizeError::decompression_failed("m").display(), "Decompression failed: m");
    EXPECT_EQ(OptimizeError::deserialization_failed("").display(), "Deserialization failed: ");
    EXPECT_EQ(OptimizeError::invalid_format("Data too short").display(), "Invalid format: Data too short");
    EXPECT_EQ(OptimizeError::invalid_format("a\n\"q\" \xC3\xA9").display(), "Invalid format: a\n\"q\" \xC3\xA9");
    EXPECT_EQ(OptimizeError::unsupported_version(0).display(), "Unsupported version: 0");
    EXPECT_EQ(OptimizeError::unsupported_version(255).display(), "Unsupported version: 255");
}

TEST(BlockTypeTest, NamesBothWays) {
    struct Row { BlockType type; const char* header; const char* display; int value; };
    const Row rows[] = {
        {BlockType::Structure, "structure", "Structure", 1}, {BlockType::Columnar, "columnar", "Columnar", 2},
        {BlockType::PathTree, "path_tree", "PathTree", 3},   {BlockType::Temporal, "temporal", "Temporal", 4},
        {BlockType::KeyDict, "key_dict", "KeyDict", 5},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(tovak::optimize::header_name(row.type), row.header);
        EXPECT_EQ(tovak::optimize::display_name(row.type), row.display);
        EXPECT_EQ(static_cast<int>(row.type), row.value);
        EXPECT_EQ(tovak::optimize::block_type_from_header_name(row.header), row.type);
    }
    for (const char* other : {"", "Temporal", "PATH_TREE", " temporal", "temporal ", "pathtree"})
        EXPECT_FALSE(tovak::optimize::block_type_from_header_name(other).has_value()) << other;
}
