// RecentNames: positions never filled match no name, the empty name included.
#include <gtest/gtest.h>

#include <string_view>

#include "compressors/optimize/shared/recent_names.hpp"

using tovak::optimize::RecentNames;

// The names are views into one text: c is the "c" at offset 2, and empty is a zero-length view at
// offset 8, inside the "" name.
TEST(RecentNamesTest, OnlyFilledPositionsMatch) {
    const std::string_view text = R"({"c":1,"":2})";
    const std::string_view c = text.substr(2, 1), empty = text.substr(8, 0);
    RecentNames<int> recent;
    // Remembering at position 2 makes positions 0 and 1 exist. Neither they nor position 3, past
    // the end, may match any name.
    recent.remember(2, c, 7);  // positions 0 and 1 now exist, unfilled
    for (const std::size_t position : {0, 1, 3}) {
        EXPECT_EQ(recent.find(position, ""), nullptr) << position;
        EXPECT_EQ(recent.find(position, c), nullptr) << position;
    }
    ASSERT_NE(recent.find(2, "c"), nullptr);
    EXPECT_EQ(*recent.find(2, "c"), 7);
    // A filled position matches only an equal name, so the empty name misses where "c" is stored.
    EXPECT_EQ(recent.find(2, ""), nullptr);
    // Once position 0 holds the empty name, it matches "" but not "c", and the unfilled position 1
    // still matches nothing.
    recent.remember(0, empty, 3);
    ASSERT_NE(recent.find(0, ""), nullptr);
    EXPECT_EQ(*recent.find(0, ""), 3);
    EXPECT_EQ(recent.find(0, "c"), nullptr);
    EXPECT_EQ(recent.find(1, ""), nullptr);
}
