/*
 * Checks the portable side of RealTime: the zero value, the conversion from and to two 32-bit
 * words, and the 1601 epoch against the C library's clock.
 */
#include "platform/vtwc/realtime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

TEST(RealTime, NeverIsZero) {
    EXPECT_EQ(RealTime::Never.Ticks(), 0u);
    EXPECT_EQ(RealTime(), RealTime::Never);
    EXPECT_NE(RealTime::Now(), RealTime::Never);
}

TEST(RealTime, FileTimeWordsRoundTrip) {
    FileTime ft{0x89ABCDEFu, 0x01234567u};
    RealTime t(ft);
    EXPECT_EQ(t.Ticks(), 0x0123456789ABCDEFull);
    FileTime back = t;
    EXPECT_EQ(back.dwLowDateTime, 0x89ABCDEFu);
    EXPECT_EQ(back.dwHighDateTime, 0x01234567u);
    RealTime copy;
    copy = t;
    EXPECT_TRUE(copy == t);
    EXPECT_FALSE(copy != t);
    EXPECT_TRUE(RealTime(1) < RealTime(2));
}

TEST(RealTime, NowCountsFrom1601) {
    // 1970-01-01 is 11644473600 seconds after 1601-01-01.
    long long unixSeconds = static_cast<long long>(std::time(nullptr));
    // Whole seconds since 1601, less the offset, give Unix seconds. The clocks are read one after
    // the other, hence the tolerance.
    long long nowSeconds = static_cast<long long>(RealTime::Now().Ticks() / 10000000u) - 11644473600LL;
    EXPECT_LE(std::llabs(nowSeconds - unixSeconds), 5);
}
