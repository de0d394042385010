// path_utils: path recognition, separator choice and segment joining, driven by tables.
#include <gtest/gtest.h>

#include "text_case.hpp"

#include <string>
#include <vector>

#include "compressors/optimize/shared/path_utils.hpp"

namespace path_utils = tovak::optimize::path_utils;

namespace {

// One row of the is_path_value table; `name` becomes the test's name through case_name, and
// `value` is also printed when a check fails.
struct PathValueCase {
    const char* name;
    std::string value;
    bool expected;
};

// One row of the detect_separator table: the path to scan and the single character expected back.
struct SeparatorCase {
    const char* name;
    std::string path;
    char expected;
};

// One row of the join table, shared by join_path and append_segment so both forms are held to the
// same expected text.
struct JoinCase {
    const char* name;
    std::string parent;
    std::string segment;
    std::string separator;
    std::string expected;
};

}  // namespace

class PathUtilsIsPathValueTest : public testing::TestWithParam<PathValueCase> {};

TEST_P(PathUtilsIsPathValueTest, Recognises) {
    EXPECT_EQ(path_utils::is_path_value(GetParam().value), GetParam().expected) << GetParam().value;
}

// The rows read as byte-position rules: a leading '/' always counts, one backslash needs an ASCII
// letter or digit after it, two backslashes need any third byte, and a second byte of ':' needs
// '/' or '\' as the third byte. Relative, home, dot and URL forms never count.
INSTANTIATE_TEST_SUITE_P(
    Table, PathUtilsIsPathValueTest,
    testing::Values(PathValueCase{"empty", "", false},
                    PathValueCase{"slash_alone", "/", true},
                    PathValueCase{"slash_then_anything", "/ x", true},
                    PathValueCase{"lone_backslash", "\\", false},
                    PathValueCase{"backslash_letter", "\\a", true},
                    PathValueCase{"backslash_digit", "\\7", true},
                    PathValueCase{"backslash_hyphen", "\\-", false},
                    PathValueCase{"backslash_non_ascii", "\\\xC3\xA9", false},
                    PathValueCase{"two_backslashes", "\\\\", false},
                    PathValueCase{"two_backslashes_then_any", "\\\\-", true},
                    PathValueCase{"letter_colon", "C:", false},
                    PathValueCase{"letter_colon_slash", "C:/", true},
                    PathValueCase{"letter_colon_backslash", "c:\\x", true},
                    PathValueCase{"digit_colon_slash", "1:/", true},
                    PathValueCase{"colon_colon_slash", "::/", true},
                    PathValueCase{"non_ascii_colon_slash", "\xC3\xA9:/", false},  // byte 1 is not the colon
                    PathValueCase{"letter_colon_other", "C:x", false},
                    PathValueCase{"relative", "a/b", false},
                    PathValueCase{"dot_relative", "./a", false},
                    PathValueCase{"home_relative", "~/a", false},
                    PathValueCase{"two_letters_colon", "ab:/c", false},
                    PathValueCase{"url", "https://x", false}),
    case_name<PathValueCase>);

class PathUtilsSeparatorTest : public testing::TestWithParam<SeparatorCase> {};

// The separator is chosen by count: '\' wins only when backslashes outnumber slashes, so ties
// ("\a/b", one of each) and paths with neither give '/'.
TEST_P(PathUtilsSeparatorTest, Detects) { EXPECT_EQ(path_utils::detect_separator(GetParam().path), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Table, PathUtilsSeparatorTest,
                         testing::Values(SeparatorCase{"empty", "", '/'},
                                         SeparatorCase{"one_each", "\\a/b", '/'},
                                         SeparatorCase{"more_backslashes", "\\\\a/b", '\\'},
                                         SeparatorCase{"letters_only", "abc", '/'},
                                         SeparatorCase{"drive", "C:\\x\\y", '\\'},
                                         SeparatorCase{"unix", "/usr/bin", '/'}),
                         case_name<SeparatorCase>);

class PathUtilsJoinTest : public testing::TestWithParam<JoinCase> {};

// The rows show the rule both forms keep: an empty segment always adds the separator; a non-empty
// one adds it unless the parent is empty or already ends with the whole separator. For example,
// "a/" with "b" gives "a/b", while "a/" with "" gives "a//".
TEST_P(PathUtilsJoinTest, Joins) {
    const JoinCase& c = GetParam();
    EXPECT_EQ(path_utils::join_path(c.parent, c.segment, c.separator), c.expected);
    // The in-place form gives the same text and keeps the parent as a prefix.
    std::string path = c.parent;
    path_utils::append_segment(path, c.segment, c.separator);
    EXPECT_EQ(path, c.expected);
    // append_segment only ever adds bytes after the parent and never rewrites them.
    EXPECT_TRUE(path.starts_with(c.parent));
}

// The segment itself is never searched, so "a" with "/b" still gains a separator and gives "a//b".
// With an empty separator, the result is plain concatenation.
INSTANTIATE_TEST_SUITE_P(Table, PathUtilsJoinTest,
                         testing::Values(JoinCase{"both_empty", "", "", "/", "/"},
                                         JoinCase{"empty_parent", "", "usr", "/", "usr"},
                                         JoinCase{"root_parent", "/", "usr", "/", "/usr"},
                                         JoinCase{"plain", "/usr", "bin", "/", "/usr/bin"},
                                         JoinCase{"empty_name", "a", "", "/", "a/"},
                                         JoinCase{"empty_name_after_separator", "a/", "", "/", "a//"},
                                         JoinCase{"parent_ends_with_separator", "a/", "b", "/", "a/b"},
                                         JoinCase{"empty_separator", "a", "b", "", "ab"},
                                         JoinCase{"all_empty", "", "", "", ""},
                                         JoinCase{"long_separator", "a", "b", "::", "a::b"},
                                         JoinCase{"long_separator_present", "a::", "b", "::", "a::b"},
                                         JoinCase{"name_not_searched", "a", "/b", "/", "a//b"},
                                         JoinCase{"backslash", "C:", "x", "\\", "C:\\x"}),
                         case_name<JoinCase>);

// Joining a split path segment by segment from the empty parent.
TEST(PathUtilsJoinTest, FoldsSegmentsAsTheDecoderDoes) {
    // Records the running path after each segment, with each step's result fed back in as the next
    // parent.
    auto fold = [](const std::vector<std::string>& segments) {
        std::vector<std::string> steps;
        std::string path;
        for (const std::string& s : segments) {
            path = path_utils::join_path(path, s, "/");
            steps.push_back(path);
        }
        return steps;
    };
    // A leading empty segment becomes the bare separator, so an absolute path's root is rebuilt as
    // "/" before "usr" is added.
    EXPECT_EQ(fold({"", "usr", "bin"}), (std::vector<std::string>{"/", "/usr", "/usr/bin"}));
    EXPECT_EQ(fold({"a", "", "b"}), (std::vector<std::string>{"a", "a/", "a/b"}));
    // Each further empty segment adds one separator: "" gives "/", then "" gives "//", and "srv"
    // then gives "//srv".
    EXPECT_EQ(fold({"", "", "srv"}), (std::vector<std::string>{"/", "//", "//srv"}));
    // A trailing empty segment restores a trailing separator, so "a/b/" survives the split and the
    // rejoin.
    EXPECT_EQ(fold({"a", "b", ""}), (std::vector<std::string>{"a", "a/b", "a/b/"}));
}
