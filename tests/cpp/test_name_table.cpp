// NameTable: dense ids in order of first sight, whatever the names' shapes and
// however far the table outgrows its first size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compressors/optimize/shared/name_table.hpp"

using tovak::optimize::NameTable;

TEST(NameTableTest, ManyNamesOfEveryShapeKeepTheirIds) {
    // Neighbours in the table's buffer that are prefixes of each other, the
    // empty name, bytes a decoder gives for escapes, the forms' own members,
    // and then far more names than the first table holds.
    std::vector<std::string> names = {"a", "ab", "", "abc", "b", std::string("\0", 1), std::string("a\0", 2),
                                      "\"", "\xC3\xA9", "_t", "_a", "_y", "_k", "\n"};
    for (int i = 0; i < 200000; ++i) names.push_back("session:" + std::to_string(i * 7919 % 1000003) + ":n");
    NameTable table;
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(table.intern(names[i]), i) << i;
        ASSERT_EQ(table.intern(names[i / 2]), i / 2) << i;  // an old name again adds nothing
    }
    ASSERT_EQ(table.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(table.name(static_cast<NameTable::Id>(i)), names[i]) << i;
        ASSERT_EQ(table.find(names[i]), i) << i;
    }
    for (const std::string absent : {std::string("abcd"), std::string("a\0b", 3), std::string("session:"), std::string("c")})
        EXPECT_EQ(table.find(absent), std::nullopt) << absent;
}
