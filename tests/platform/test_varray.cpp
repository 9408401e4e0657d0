/*
 * Checks that one- and two-dimensional arrays keep entries at their index when ReDimPreserve moves
 * the bounds, fill new places with zero and throw outside the bounds.
 */
#include <gtest/gtest.h>

#include "platform/varray.h"

using pelmo::VArray;
using pelmo::VArray2;

TEST(VArray, BoundsAndPreserve) {
    VArray<int> a(1, 3);
    a(1) = 10; a(3) = 30;
    EXPECT_EQ(a.LBound(), 1);
    EXPECT_EQ(a.UBound(), 3);
    a.ReDimPreserve(5);
    EXPECT_EQ(a(1), 10);
    EXPECT_EQ(a(3), 30);
    EXPECT_EQ(a(5), 0);
    // Only the upper bound is given, so the lower one stays 1 and index 0 is out of range too.
    a.ReDimPreserve(2);
    EXPECT_EQ(a.UBound(), 2);
    EXPECT_THROW(a(3), std::out_of_range);
    EXPECT_THROW(a(0), std::out_of_range);
    a.ReDimPreserve(0, 2);  // new lower bound keeps entries at their index
    EXPECT_EQ(a(1), 10);
    EXPECT_EQ(a(0), 0);
    a.Erase();
    EXPECT_TRUE(a.Empty());
    EXPECT_EQ(a.UBound(), -1);
}

TEST(VArray2, GrowingKeepsEntries) {
    VArray2<float> m(0, 2, 0, 1);
    m(2, 1) = 5.0f;
    m(1, 0) = 3.0f;
    m.ReDimPreserve(4, 6);
    EXPECT_EQ(m(2, 1), 5.0f);
    EXPECT_EQ(m(1, 0), 3.0f);
    EXPECT_EQ(m(4, 6), 0.0f);
    EXPECT_EQ(m.UBound(1), 4);
    EXPECT_EQ(m.UBound(2), 6);
    EXPECT_THROW(m(5, 0), std::out_of_range);
    // Drops row 2 and its entry (2, 1).
    m.ReDimPreserve(1, 6);
    EXPECT_EQ(m(1, 0), 3.0f);
    EXPECT_THROW(m(2, 1), std::out_of_range);
}
