#include "platform/vtwc/blockbuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

TEST(BlockBuffer, InsertsAtEndAndReadsBack) {
    BlockBuffer b(4, 16);
    int v[3] = {1, 2, 3};
    ASSERT_NE(b.InsertBlocks(v, -1, 3), 0);
    EXPECT_EQ(b.count, 3);
    EXPECT_EQ(b.blockSize, 4);
    EXPECT_EQ(std::memcmp(b.data, v, sizeof v), 0);
    EXPECT_EQ(b[1], b.data + 4);
}
