// Block recognition, and the search for objects that the decoder would take for blocks.
#include "compressors/optimize/strategies/pathtree/marker.hpp"

#include <cstring>

#include "compressors/optimize/shared/tokenizer.hpp"
#include "compressors/optimize/strategies/pathtree/types.hpp"

namespace tovak::optimize::pathtree {

bool is_block(BytesView object_text) {
    Tokenizer tok(object_text);
    auto name = tok.next_object();
    if (!name || !*name || **name != kTypeMember) return false;
    auto tag = tok.next_str();
    return tag && *tag == kBlockTag;
}

bool holds_block(BytesView text) {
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
        if (is_block(text.substr(brace))) return true;
    }
    return false;
}

}  // namespace tovak::optimize::pathtree
