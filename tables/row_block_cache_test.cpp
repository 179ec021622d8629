#include "tables/row_block_cache.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint32_t kPerBlock = RowBlockCache::kBlockBytes / 4;

// Rows of 4 bytes. A block is found by any of its rows once kept, only as far as it was read, and never after
// Forget.
TEST(RowBlockCache, KeptBlocksServeTheirRowsUntilForgotten) {
    RowBlockCache cache(4, 64 * RowBlockCache::kBlockBytes);
    ASSERT_EQ(cache.RowsPerBlock(), kPerBlock);
    EXPECT_EQ(cache.Capacity(), 64u);
    EXPECT_EQ(cache.Find(1), nullptr) << "nothing is kept before a first block";

    const uint32_t first = kPerBlock + 1, row = first + 10; // the second block
    uint8_t *block = cache.Place(cache.BlockOf(row));
    for (uint32_t i = 0; i < kPerBlock; ++i)
        std::memset(block + i * 4, static_cast<int>(i), 4);
    EXPECT_EQ(cache.Find(row), nullptr) << "placed is not yet kept";
    cache.Keep(cache.BlockOf(row), 20); // a short read: 20 rows from `first`
    ASSERT_NE(cache.Find(first), nullptr);
    EXPECT_EQ(cache.Find(row)[0], 10);
    EXPECT_NE(cache.Find(first + 19), nullptr);
    EXPECT_EQ(cache.Find(first + 20), nullptr) << "past the rows read";
    EXPECT_EQ(cache.Find(first - 1), nullptr) << "another block";

    cache.Forget();
    EXPECT_EQ(cache.Find(300), nullptr);
}

// A block that takes a kept block's slot replaces it; SharesSlot says so beforehand.
TEST(RowBlockCache, ABlockTakingASlotReplacesItsOccupant) {
    RowBlockCache cache(4, 16 * RowBlockCache::kBlockBytes);
    ASSERT_EQ(cache.Capacity(), 16u);
    uint32_t first = 1, other = 0;
    for (uint32_t row = kPerBlock + 1; other == 0; row += kPerBlock)
        if (cache.SharesSlot(first, row))
            other = row;
    cache.Place(cache.BlockOf(first));
    cache.Keep(cache.BlockOf(first), kPerBlock);
    ASSERT_NE(cache.Find(first), nullptr);
    cache.Place(cache.BlockOf(other));
    EXPECT_EQ(cache.Find(first), nullptr);
    cache.Keep(cache.BlockOf(other), kPerBlock);
    EXPECT_NE(cache.Find(other), nullptr);
}

// Rows wider than a block take a block each; a tiny limit still keeps 16 blocks.
TEST(RowBlockCache, WideRowsAndTinyLimits) {
    RowBlockCache wide(RowBlockCache::kBlockBytes + 1, 1);
    EXPECT_EQ(wide.RowsPerBlock(), 1u);
    EXPECT_EQ(wide.Capacity(), 16u);
    wide.Place(wide.BlockOf(5));
    wide.Keep(wide.BlockOf(5), 1);
    EXPECT_NE(wide.Find(5), nullptr);
    EXPECT_EQ(wide.Find(6), nullptr);
}

} // namespace
