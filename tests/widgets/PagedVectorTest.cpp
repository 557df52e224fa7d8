// The paged array under the results list's rows: indexes across page ends, addresses that stay put
// while it grows, elements destroyed exactly once, and the sorted search the list uses for its shown
// rows.
#include "widgets/PagedVector.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Counts how many of its kind are alive.
struct Counted {
    static int alive;
    explicit Counted(int v) : value(v) { ++alive; }
    Counted(const Counted& o) : value(o.value) { ++alive; }
    ~Counted() { --alive; }
    int value;
};
int Counted::alive = 0;

} // namespace

TEST(PagedVector, IndexesAndAddressesAcrossPages)
{
    struct Case {
        size_t count;
        size_t pages; // pages of 4 elements held
    };
    const Case cases[] = {{0, 0}, {1, 1}, {3, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3}, {1000, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        PagedVector<int64_t, 2> v;
        std::vector<const int64_t*> addresses;
        for (size_t i = 0; i < c.count; ++i) {
            v.push_back(int64_t(i) * 3);
            addresses.push_back(&v.back());
        }
        ASSERT_EQ(v.size(), c.count);
        EXPECT_EQ(v.empty(), c.count == 0);
        EXPECT_EQ(v.capacity(), c.pages * 4);
        for (size_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(v[i], int64_t(i) * 3);
            // Growing never moved an element.
            EXPECT_EQ(&v[i], addresses[i]);
        }
        v.clear();
        EXPECT_EQ(v.size(), 0u);
        EXPECT_EQ(v.capacity(), 0u);
        v.push_back(7);
        EXPECT_EQ(v[0], 7);
    }
}

TEST(PagedVector, ElementsAreDestroyedOnceByClearOrByTheArray)
{
    {
        PagedVector<Counted, 3> v;
        for (int i = 0; i < 20; ++i)
            v.emplace_back(i);
        EXPECT_EQ(Counted::alive, 20);
        EXPECT_EQ(v[19].value, 19);
        v.clear();
        EXPECT_EQ(Counted::alive, 0);
        v.emplace_back(1);
        v.push_back(Counted(2));
        EXPECT_EQ(Counted::alive, 2);
        // Moving the array hands its elements over, none copied or lost.
        PagedVector<Counted, 3> moved(std::move(v));
        EXPECT_EQ(Counted::alive, 2);
        EXPECT_EQ(moved.size(), 2u);
        EXPECT_EQ(v.size(), 0u);
        EXPECT_EQ(moved[1].value, 2);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(PagedVector, LowerBoundOfSortedElements)
{
    PagedVector<int64_t, 2> v;
    for (int64_t x : {1, 3, 3, 5, 8, 13, 21})
        v.push_back(x);
    struct Case {
        int64_t value;
        size_t index;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 3}, {8, 4}, {13, 5}, {20, 6}, {21, 6}, {22, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(v.LowerBound(c.value), c.index) << c.value;
    PagedVector<int64_t> empty;
    EXPECT_EQ(empty.LowerBound(5), 0u);
}
