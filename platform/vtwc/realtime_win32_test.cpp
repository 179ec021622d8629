/*
 * Checks RealTime against the system's own FILETIME functions, for the conversion in both
 * directions and for the current time.
 */
#include "platform/vtwc/realtime.h"

#include <gtest/gtest.h>

#include <windows.h>

TEST(RealTimeWin32, ConvertsFromAndToFILETIME) {
    FILETIME ft;
    ft.dwLowDateTime = 0x89ABCDEFu;
    ft.dwHighDateTime = 0x01234567u;
    RealTime t(ft);
    EXPECT_EQ(t.Ticks(), 0x0123456789ABCDEFull);
    FILETIME back = t;
    EXPECT_EQ(CompareFileTime(&ft, &back), 0);
}

TEST(RealTimeWin32, NowAgreesWithTheSystemTime) {
    FILETIME sys;
    GetSystemTimeAsFileTime(&sys);
    RealTime now = RealTime::Now();
    RealTime before(sys);
    // The ticks are unsigned, so the smaller is taken from the larger; a negative difference would
    // wrap.
    ULONGLONG gap = now.Ticks() > before.Ticks() ? now.Ticks() - before.Ticks() : before.Ticks() - now.Ticks();
    EXPECT_LT(gap, 20000000ull) << "within two seconds";
}
