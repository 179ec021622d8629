#include "foundation/vec.h"

#include <gtest/gtest.h>

TEST(Vec, InsertAppends) {
    vec<int> v;
    EXPECT_EQ(v.Insert(0), 0);
    v[0] = 7;
    EXPECT_EQ(v.Insert(-1), 1);
    EXPECT_EQ(v.Insert(99), 2);
    EXPECT_EQ(v.Count(), 3);
    EXPECT_EQ(v[0], 7);
}
