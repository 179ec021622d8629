/*
 * Pins the interval at both ends of the speed range and at three speeds between, where rounding
 * would differ.
 */
#include "controlpanel/repeatinterval.h"

#include <gtest/gtest.h>

TEST(RepeatInterval, FromTheKeyboardSpeedSetting) {
    struct Case {
        int speed, ms;
    };
    // 1000 / (0.859375 * (s + 1) + 2.5), truncated.
    for (Case c : {Case{0, 297}, Case{1, 237}, Case{15, 61}, Case{30, 34}, Case{31, 33}})
        EXPECT_EQ(RepeatInterval(c.speed), c.ms) << "speed " << c.speed;
}
