/*
 * Checks the page cache's contents after replacing, dropping and clearing pages, and its choice of
 * page to evict at the limit.
 */
#include "tables/indexing/page_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> Page(uint8_t fill) { return std::vector<uint8_t>(128, fill); }

// A hit also makes the page the most recently used, so the order of these calls affects later
// evictions. The 0xEE filling differs from the fills used in the tests, so an untouched buffer
// does not pass.
bool Holds(PageCache &cache, uint32_t page, uint8_t fill) {
    std::vector<uint8_t> out(128, 0xEE);
    return cache.Get(page, out.data()) && out == Page(fill);
}

TEST(PageCache, KeepsTheLatestCopyAndForgetsDroppedPages) {
    PageCache cache(128, 1 << 20);
    std::vector<uint8_t> out(128, 0);
    EXPECT_FALSE(cache.Get(5, out.data()));
    cache.Put(5, Page(1).data());
    cache.Put(5, Page(2).data());
    EXPECT_TRUE(Holds(cache, 5, 2));
    EXPECT_EQ(cache.Pages(), 1u);
    cache.Drop(5);
    cache.Drop(6); // not held: nothing happens
    EXPECT_FALSE(cache.Get(5, out.data()));
    cache.Put(7, Page(3).data());
    cache.Clear();
    EXPECT_EQ(cache.Pages(), 0u);
}

TEST(PageCache, TheLeastRecentlyUsedPageGoesAtTheLimit) {
    PageCache cache(128, 3 * 128);
    ASSERT_EQ(cache.Capacity(), 3u);
    for (uint32_t p = 1; p <= 3; ++p)
        cache.Put(p, Page(uint8_t(p)).data());
    EXPECT_TRUE(Holds(cache, 1, 1)); // 1 is now the most recently used
    // From most to least recent the pages were 1, 3, 2, so the back entry is 2; without the lookup
    // of 1 above, 1 would go instead.
    cache.Put(4, Page(4).data());    // 2 goes
    EXPECT_EQ(cache.Pages(), 3u);
    EXPECT_TRUE(Holds(cache, 1, 1));
    EXPECT_FALSE(Holds(cache, 2, 2));
    EXPECT_TRUE(Holds(cache, 3, 3));
    EXPECT_TRUE(Holds(cache, 4, 4));
    PageCache tiny(128, 10); // below one page: still one
    EXPECT_EQ(tiny.Capacity(), 1u);
}

} // namespace
