// Nesting depth of a value already checked by the tokenizer: brackets counted outside strings.
#include "compressors/optimize/strategies/pathtree/depth.hpp"

#include "compressors/optimize/shared/scan.hpp"
#include "compressors/optimize/shared/tokenizer.hpp"

namespace tovak::optimize::pathtree {

bool nests_deeper_than(BytesView value, std::size_t limit) {
    const char* p = value.data();
    const char* const end = p + value.size();
    std::size_t depth = 0;
    while (p != end) {
        const char c = *p;
        if (c == '"') {
            // Skip the string: jump between quotes and backslashes; an escape
            // hides the byte after its backslash.
            ++p;
            while (true) {
                p = scan::find_string_special(p, end);
                if (p == end) return false;
                if (*p == '"') break;
                p += (*p == '\\' && end - p >= 2) ? 2 : 1;
            }
            ++p;
        } else if (c == '{' || c == '[') {
            const std::size_t next = skip_json_space(value, static_cast<std::size_t>(p + 1 - value.data()));
            if (next < value.size() && value[next] == (c == '{' ? '}' : ']')) {
                p = value.data() + next + 1;  // empty containers do not count
                continue;
            }
            if (++depth > limit) return true;
            ++p;
        } else {
            if ((c == '}' || c == ']') && depth > 0) --depth;
            ++p;
        }
    }
    return false;
}

}  // namespace tovak::optimize::pathtree
