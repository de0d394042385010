// BlockType: the kinds of rewrite a container header can record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovak::optimize {

enum class BlockType : std::uint8_t {
    Structure = 1,
    Columnar = 2,
    PathTree = 3,
    Temporal = 4,
    KeyDict = 5,
};

inline constexpr std::array<BlockType, 5> kAllBlockTypes = {
    BlockType::Structure, BlockType::Columnar, BlockType::PathTree, BlockType::Temporal, BlockType::KeyDict,
};

// The name recorded in a container header ("path_tree").
constexpr std::string_view header_name(BlockType type) {
    switch (type) {
    case BlockType::Structure: return "structure";
    case BlockType::Columnar: return "columnar";
    case BlockType::PathTree: return "path_tree";
    case BlockType::Temporal: return "temporal";
    case BlockType::KeyDict: return "key_dict";
    }
    return {};
}

// The variant's own name, used in messages ("PathTree").
constexpr std::string_view display_name(BlockType type) {
    switch (type) {
    case BlockType::Structure: return "Structure";
    case BlockType::Columnar: return "Columnar";
    case BlockType::PathTree: return "PathTree";
    case BlockType::Temporal: return "Temporal";
    case BlockType::KeyDict: return "KeyDict";
    }
    return {};
}

// Exact, case-sensitive match over the whole text; anything else has no block type.
constexpr std::optional<BlockType> block_type_from_header_name(std::string_view name) {
    for (BlockType type : kAllBlockTypes)
        if (header_name(type) == name) return type;
    return std::nullopt;
}

}  // namespace tovak::optimize
