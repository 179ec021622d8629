/*
 * Checks the text lines, the binary block and the paste choice against literal values. Blocks are
 * compared byte by byte as well as decoded again, so an error made alike in writing and reading
 * would still show. Malformed blocks are made from a good one by a single kind of damage each,
 * which ties a failure to one check.
 */
#include "view/spaceformat.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Two stars as a group's star vector.
struct TwoStars {
    // The vector points at these members, so it is valid only while this object lives, and a copy
    // would still point into the original.
    StarPoint a{1, 2, 3}, b{-4.5, 0, 300};
    vec<StarPoint *> stars;
    TwoStars() {
        stars.Insert(-1);
        stars[0] = &a;
        stars.Insert(-1);
        stars[1] = &b;
    }
};

void PutU32(std::vector<unsigned char> &block, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        block[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
} // namespace

TEST(SpaceFormat, TextLinesWithTwoDecimals) {
    TwoStars t;
    EXPECT_EQ(StarsAsText(t.stars), "1.00\t2.00\t3.00\r\n-4.50\t0.00\t300.00\r\n");
    vec<StarPoint *> none;
    EXPECT_EQ(StarsAsText(none), "");
}

TEST(SpaceFormat, BlockLayoutAndRoundTrip) {
    TwoStars t;
    const std::vector<unsigned char> block = EncodeSpace(t.stars);
    ASSERT_EQ(block.size(), 78u); // 22 + 8 + 48
    EXPECT_EQ(std::memcmp(block.data(), "Vantor Skyglass Space", 22), 0);
    EXPECT_EQ(block[22], 24);
    EXPECT_EQ(block[26], 2);
    double x;
    // The second record starts after the 30-byte header and one 24-byte record, at offset 54, with
    // its x first.
    std::memcpy(&x, block.data() + 30 + 24, 8);
    EXPECT_EQ(x, -4.5);
    std::vector<StarPoint> back;
    ASSERT_TRUE(DecodeSpace(block.data(), block.size(), back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].x, -4.5);
    EXPECT_EQ(back[1].z, 300);

    vec<StarPoint *> none;
    const std::vector<unsigned char> empty = EncodeSpace(none);
    EXPECT_EQ(empty.size(), 30u);
    // `back` still holds two stars here, so this also shows that decoding drops earlier contents.
    EXPECT_TRUE(DecodeSpace(empty.data(), empty.size(), back));
    EXPECT_TRUE(back.empty());
}

TEST(SpaceFormat, LongerRecordsAreSkippedOver) {
    // Each 32-byte record ends in 8 filler bytes; a reader stepping by 24 would take them for the
    // second star's x.
    std::vector<unsigned char> block(30 + 2 * 32, 0xEE);
    std::memcpy(block.data(), "Vantor Skyglass Space", 22);
    PutU32(block, 22, 32);
    PutU32(block, 26, 2);
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 3; ++k) {
            // Record 0 holds 0, 1, 2 and record 1 holds 10, 11, 12, so a shifted read gives a
            // wrong number.
            const double v = 10 * r + k;
            std::memcpy(block.data() + 30 + 32 * r + 8 * k, &v, 8);
        }
    std::vector<StarPoint> stars;
    ASSERT_TRUE(DecodeSpace(block.data(), block.size(), stars));
    ASSERT_EQ(stars.size(), 2u);
    EXPECT_EQ(stars[1].x, 10);
    EXPECT_EQ(stars[1].z, 12);
}

TEST(SpaceFormat, MalformedBlocksAreRefused) {
    TwoStars t;
    const std::vector<unsigned char> good = EncodeSpace(t.stars);
    struct Case {
        const char *what;
        std::vector<unsigned char> block;
    } cases[] = {
        {"shorter than the counts", std::vector<unsigned char>(good.begin(), good.begin() + 29)},
        {"a record cut short", std::vector<unsigned char>(good.begin(), good.end() - 1)},
        {"another name", good},
        {"record size 23", good},
        {"a count that overflows", good},
    };
    cases[2].block[0] = 'v';
    // Two records of 23 bytes need 46 of the 48 present, so only the minimum record size refuses
    // this block.
    PutU32(cases[3].block, 22, 23);
    PutU32(cases[4].block, 22, 0x80000000u);
    PutU32(cases[4].block, 26, 2); // 2 x 2^31 wraps to 0 in 32 bits
    for (const Case &c : cases) {
        // Starts with a star in it, to show that a refusal empties the output.
        std::vector<StarPoint> stars{{9, 9, 9}};
        EXPECT_FALSE(DecodeSpace(c.block.data(), c.block.size(), stars)) << c.what;
        EXPECT_TRUE(stars.empty()) << c.what;
    }
    std::vector<StarPoint> stars;
    // The claimed size is large enough, so the null check alone must refuse.
    EXPECT_FALSE(DecodeSpace(nullptr, 100, stars));
}

TEST(SpaceFormat, KindToPaste) {
    // Request 3 combines two kinds and 4 is no kind, so both give 0 although their bits are
    // available.
    struct Case {
        unsigned request, available, expected;
    } cases[] = {{0, 1 | 2, 2}, {0, 1 | 2 | 16, 16}, {0, 1, 1}, {0, 0, 0},   {1, 1 | 2, 1},
                 {2, 1, 0},     {16, 16, 16},        {3, 3, 0}, {4, 0xFF, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(ChoosePasteKind(c.request, c.available), c.expected) << c.request << " " << c.available;
}
