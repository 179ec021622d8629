#include "platform/vtwc/realtime.h"

#include <gtest/gtest.h>

TEST(RealTime, NeverIsZero) {
    EXPECT_EQ(RealTime::Never.Ticks(), 0u);
    EXPECT_EQ(RealTime(), RealTime::Never);
    EXPECT_NE(RealTime::Now(), RealTime::Never);
}
