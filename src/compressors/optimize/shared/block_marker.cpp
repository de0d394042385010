// Block recognition, and the search for objects that a decoder would take for blocks.
#include "compressors/optimize/shared/block_marker.hpp"

#include <cstring>

#include "compressors/optimize/shared/tokenizer.hpp"

namespace tovak::optimize::block_marker {

bool is_block(BytesView object_text, std::string_view tag) {
    // The form the compressors write, compared as it stands: "{", "_y" and
    // the tag, without whitespace or escapes.
    if (object_text.size() > tag.size() + 7 && object_text.starts_with("{\"_y\":\"") &&
        object_text.substr(7, tag.size()) == tag && object_text[7 + tag.size()] == '"')
        return true;
    Tokenizer tok(object_text);
    auto name = tok.next_object();
    if (!name || !*name || **name != kTypeMember) return false;
    auto text = tok.next_str();
    return text && *text == tag;
}

bool holds_block(BytesView text, std::string_view tag) {
    const char* const begin = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const void* hit = std::memchr(begin + i, '{', n - i);
        if (hit == nullptr) return false;
        const auto brace = static_cast<std::size_t>(static_cast<const char*>(hit) - begin);
        i = brace + 1;
        // Cheap filter on the raw first name: "_y" starts with "_", or with a
        // backslash when escaped; only candidates are decoded.
        const std::size_t q = skip_json_space(text, i);
        if (n - q < 3 || text[q] != '"') continue;
        const char a = text[q + 1], b = text[q + 2];
        if (a != '\\' && !(a == '_' && (b == 'y' || b == '\\'))) continue;
        if (is_block(text.substr(brace), tag)) return true;
    }
    return false;
}

}  // namespace tovak::optimize::block_marker
