// path_utils: recognising path-like strings, choosing a path's separator and joining segments.
#pragma once

#include <string>
#include <string_view>

namespace tovak::optimize::path_utils {

// All three take decoded UTF-8 text and compare single ASCII bytes only, so a
// byte of a multi-byte character never counts as a slash, colon, letter or digit.

// True for "/x", "\x" (x a letter or digit), "?:/" or "?:\" and "\\x"; reads at most three bytes.
bool is_path_value(std::string_view value);

// The backslash when the path holds strictly more backslashes than slashes, else "/".
char detect_separator(std::string_view path);

// `path` (the parent) becomes join_path(parent, name, separator); the parent is
// always a prefix of the result, so a caller can undo it by truncating.
void append_segment(std::string& path, std::string_view name, std::string_view separator);

// The parent and one segment joined: an empty name appends the separator (or
// is the separator alone after an empty parent), and no separator is doubled
// after a parent that already ends with one. The name is never searched.
std::string join_path(std::string_view parent, std::string_view name, std::string_view separator);

}  // namespace tovak::optimize::path_utils
