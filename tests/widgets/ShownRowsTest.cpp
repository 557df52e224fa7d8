// The shown rows of a tree list: stored only once they stop being the first rows in order, with the
// same positions and the same search either way.
#include "widgets/ShownRows.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ShownRows, PositionsAndSearchAreTheSameStoredOrNot)
{
    struct Case {
        const char* name;
        std::vector<int64_t> rows;
        bool stored;
    };
    const Case cases[] = {
        {"none", {}, false},
        {"the first rows in order", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
        {"a row left out at the start", {1, 2, 3}, true},
        {"a gap in the middle", {0, 1, 2, 5, 6, 9}, true},
        {"a gap at the end", {0, 1, 2, 3, 40}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownRows shown;
        for (int64_t row : c.rows)
            shown.push_back(row);
        EXPECT_EQ(shown.IsStored(), c.stored);
        ASSERT_EQ(shown.size(), c.rows.size());
        EXPECT_EQ(shown.empty(), c.rows.empty());
        for (size_t p = 0; p < c.rows.size(); ++p)
            EXPECT_EQ(shown[p], c.rows[p]) << p;
        if (!c.rows.empty()) {
            EXPECT_EQ(shown.back(), c.rows.back());
        }
        // The search answers as a search of the plain list does, for rows before, among, between and
        // after the shown ones.
        for (int64_t row = -2; row < 45; ++row) {
            size_t expected = 0;
            while (expected < c.rows.size() && c.rows[expected] < row)
                ++expected;
            EXPECT_EQ(shown.LowerBound(row), expected) << row;
        }
        shown.clear();
        EXPECT_EQ(shown.size(), 0u);
        EXPECT_FALSE(shown.IsStored());
        shown.push_back(0);
        EXPECT_EQ(shown[0], 0);
        EXPECT_FALSE(shown.IsStored());
    }
}
