/*
 * Checks that tests run and that snprintf prints 1.5 with six decimals.
 */
#include <gtest/gtest.h>
#include <cstdio>
TEST(Smoke, Printf) { char b[32]; snprintf(b, sizeof b, "%f", 1.5); EXPECT_STREQ(b, "1.500000"); }
TEST(Smoke, Two) { EXPECT_EQ(1+1, 2); }
