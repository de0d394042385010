// path_utils: byte tests on path strings and the segment join the path-tree decoder rebuilds paths with.
#include "compressors/optimize/shared/path_utils.hpp"

#include <algorithm>

namespace tovak::optimize::path_utils {

namespace {

constexpr bool is_ascii_alnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

constexpr bool is_slash(char c) { return c == '/' || c == '\\'; }

}  // namespace

// Each test first checks that the bytes it reads exist, so "/" alone passes, "\" alone fails on
// the length check, and "C:" fails before its third byte is read. The drive test never looks at
// the first byte, so any byte before ":/" or ":\" passes, as "C:\dir" does.
bool is_path_value(std::string_view value) {
    const std::size_t n = value.size();
    if (n == 0) return false;
    if (value[0] == '/') return true;
    if (n < 2) return false;
    if (value[0] == '\\' && is_ascii_alnum(value[1])) return true;
    if (n < 3) return false;
    if (value[1] == ':' && is_slash(value[2])) return true;
    return value[0] == '\\' && value[1] == '\\';
}

// Ties go to the slash: "a\b/c" holds one of each and yields '/'.
char detect_separator(std::string_view path) {
    const auto backslashes = std::count(path.begin(), path.end(), '\\');
    const auto slashes = std::count(path.begin(), path.end(), '/');
    return backslashes > slashes ? '\\' : '/';
}

// Parent "a/" with name "b" gives "a/b", parent "" with "b" gives "b", and parent "a" with ""
// gives "a/". Only the separator and the name are ever appended.
void append_segment(std::string& path, std::string_view name, std::string_view separator) {
    if (name.empty() || (!path.empty() && !path.ends_with(separator))) path.append(separator);
    path.append(name);
}

std::string join_path(std::string_view parent, std::string_view name, std::string_view separator) {
    std::string joined;
    joined.reserve(parent.size() + separator.size() + name.size());
    joined.append(parent);
    append_segment(joined, name, separator);
    return joined;
}

}  // namespace tovak::optimize::path_utils
