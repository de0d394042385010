// Block recognition, and the search for objects that a decoder would take for blocks.
#include "compressors/optimize/shared/block_marker.hpp"

#include <cstring>

#include "compressors/optimize/shared/tokenizer.hpp"

namespace tovak::optimize::block_marker {

bool is_block(BytesView object_text, std::string_view tag) {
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
