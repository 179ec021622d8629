/*
 * Checks the block buffer through its public members, mostly with int blocks so that contents
 * compare as vectors. Fill loads a buffer and Contents reads it back. Growth steps are picked per
 * test to force a reallocation or to rule one out, since the two take different paths through an
 * insertion. Refused calls are checked for their result and for leaving count, address and
 * contents alone.
 */
#include "platform/vtwc/blockbuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

// Valid only for buffers whose blocks are ints. An emptied buffer has null data and count 0, which
// gives an empty vector.
std::vector<int> Contents(const BlockBuffer& b) {
    const int* p = reinterpret_cast<const int*>(b.data);
    return std::vector<int>(p, p + b.count);
}

// A buffer of ints holding `values`, growing 2 blocks at a time so that tests cross growth steps.
void Fill(BlockBuffer& b, std::vector<int> values) {
    // A fatal assertion in a helper leaves only the helper, so the calling test would still go on.
    ASSERT_NE(b.InsertBlocks(values.data(), -1, static_cast<int>(values.size())), 0);
}

} // namespace

TEST(BlockBuffer, InsertsAtEndAndReadsBack) {
    BlockBuffer b(4, 16);
    int v[3] = {1, 2, 3};
    ASSERT_NE(b.InsertBlocks(v, -1, 3), 0);
    EXPECT_EQ(b.count, 3);
    EXPECT_EQ(b.blockSize, 4);
    EXPECT_EQ(std::memcmp(b.data, v, sizeof v), 0);
    EXPECT_EQ(b[1], b.data + 4);
}

TEST(BlockBuffer, InsertPositions) {
    struct Case {
        int pos;
        std::vector<int> after;
    } cases[] = {
        {0, {8, 9, 1, 2, 3}},  {1, {1, 8, 9, 2, 3}}, {3, {1, 2, 3, 8, 9}},
        {-1, {1, 2, 3, 8, 9}}, {4, {1, 2, 3, 8, 9}}, {INT_MIN, {1, 2, 3, 8, 9}},
    };
    for (const Case& c : cases) {
        // Three blocks in steps of 2 reserve four, so adding two more needs five and grows the
        // storage to six in each case.
        BlockBuffer b(sizeof(int), 2);
        Fill(b, {1, 2, 3});
        int add[2] = {8, 9};
        ASSERT_NE(b.InsertBlocks(add, c.pos, 2), 0) << c.pos;
        EXPECT_EQ(Contents(b), c.after) << c.pos;
    }
}

TEST(BlockBuffer, NullSourceMakesRoomOnly) {
    BlockBuffer b(sizeof(int), 2);
    Fill(b, {1, 2});
    ASSERT_NE(b.InsertBlocks(nullptr, 1, 3), 0);
    EXPECT_EQ(b.count, 5);
    // Only the old blocks at both ends are compared, as the three new ones between them have no
    // defined contents.
    EXPECT_EQ(Contents(b)[0], 1);
    EXPECT_EQ(Contents(b)[4], 2);
}

TEST(BlockBuffer, InsertFromItsOwnStorage) {
    // Growing moves the storage; the source must be read before that.
    BlockBuffer b(sizeof(int), 1);
    Fill(b, {1, 2, 3});
    // A step of 1 leaves exactly three blocks of room, so going to six must reallocate while the
    // source lies in the old storage.
    ASSERT_NE(b.InsertBlocks(b[0], 1, 3), 0);
    EXPECT_EQ(Contents(b), (std::vector<int>{1, 1, 2, 3, 2, 3}));

    BlockBuffer roomy(sizeof(int), 64); // no growth: the shift overlaps the source instead
    Fill(roomy, {1, 2, 3});
    // Shifting first would leave 1, 2, 1, 2, 3, and the source at index 1 would then read 2, 1
    // instead of 2, 3.
    ASSERT_NE(roomy.InsertBlocks(roomy[1], 0, 2), 0);
    EXPECT_EQ(Contents(roomy), (std::vector<int>{2, 3, 1, 2, 3}));
}

TEST(BlockBuffer, RefusedInsertsLeaveTheBufferUnchanged) {
    BlockBuffer b(sizeof(int), 16);
    Fill(b, {1, 2});
    unsigned char* before = b.data;
    EXPECT_EQ(b.InsertBlocks(nullptr, 0, -1), 0);
    EXPECT_EQ(b.InsertBlocks(nullptr, 0, INT_MAX), 0) << "more bytes than the buffer can address";
    // One block more than fits: 536870912 blocks of 4 bytes are 2147483648 bytes, one above
    // INT_MAX.
    EXPECT_EQ(b.InsertBlocks(nullptr, 0, INT_MAX / 4 + 1), 0);
    EXPECT_EQ(b.count, 2);
    EXPECT_EQ(b.data, before);
    EXPECT_EQ(Contents(b), (std::vector<int>{1, 2}));
    EXPECT_NE(b.InsertBlocks(nullptr, 0, 0), 0) << "nothing to insert is not a failure";
    EXPECT_EQ(b.count, 2);
}

TEST(BlockBuffer, DeleteRanges) {
    struct Case {
        int pos, blocks, removed;
        std::vector<int> after;
    } cases[] = {
        {0, 1, 1, {2, 3, 4}},     {1, 2, 2, {1, 4}},       {2, -1, 2, {1, 2}},
        {1, 99, 3, {1}},          {0, -1, 4, {}},          {4, 1, 0, {1, 2, 3, 4}},
        {-1, 1, 0, {1, 2, 3, 4}}, {1, 0, 0, {1, 2, 3, 4}}, {INT_MAX, -1, 0, {1, 2, 3, 4}},
    };
    // The position is checked before the block count, so INT_MAX with -1 removes nothing, while 0
    // with -1 empties the buffer and releases its storage.
    for (const Case& c : cases) {
        BlockBuffer b(sizeof(int), 2);
        Fill(b, {1, 2, 3, 4});
        EXPECT_EQ(b.DeleteBlocks(c.pos, c.blocks), c.removed) << c.pos << "," << c.blocks;
        EXPECT_EQ(Contents(b), c.after) << c.pos << "," << c.blocks;
    }
    BlockBuffer empty(sizeof(int), 2);
    // In an empty buffer even position 0 is outside the blocks.
    EXPECT_EQ(empty.DeleteBlocks(0, -1), 0);
}

TEST(BlockBuffer, IndexOutsideTheBlocksIsNull) {
    BlockBuffer b(3, 4);
    EXPECT_EQ(b[0], nullptr);
    ASSERT_NE(b.InsertBlocks("abcdef", -1, 2), 0);
    EXPECT_EQ(b[1], b.data + 3);
    EXPECT_EQ(b[-1], nullptr);
    EXPECT_EQ(b[2], nullptr);
}

TEST(BlockBuffer, StaysContiguousAcrossGrowth) {
    BlockBuffer b(sizeof(int), 3);
    // Steps of 3 make the storage grow 34 times, up to 102 blocks, on the way to 100.
    for (int i = 0; i < 100; ++i)
        ASSERT_NE(b.InsertBlocks(&i, -1, 1), 0);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(*static_cast<int*>(b[i]), i);
    EXPECT_EQ(static_cast<unsigned char*>(b[99]) - b.data, 99 * 4);
}

TEST(BlockBuffer, BlockSizeChangesOnlyWhenEmpty) {
    BlockBuffer b(4, 16);
    EXPECT_NE(b.SetBlockSize(6), 0);
    EXPECT_EQ(b.blockSize, 6);
    ASSERT_NE(b.InsertBlocks("abcdef", -1, 1), 0);
    EXPECT_EQ(b.SetBlockSize(2), 0);
    EXPECT_EQ(b.blockSize, 6);
    // The current size is accepted even while a block is held, because equality is tested before
    // the count.
    EXPECT_NE(b.SetBlockSize(6), 0);
    b.DeleteBlocks(0, -1);
    EXPECT_EQ(b.SetBlockSize(0), 0);
    EXPECT_NE(b.SetBlockSize(1), 0);
    EXPECT_EQ(b.blockSize, 1);

    BlockBuffer odd(0, 0); // taken as 1 and 1
    EXPECT_EQ(odd.blockSize, 1);
    EXPECT_NE(odd.InsertBlocks("xy", -1, 2), 0);
    EXPECT_EQ(odd.count, 2);
}
