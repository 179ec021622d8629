#include "foundation/dtimer.h"
#include "foundation/ptr.h"
#include "foundation/testwindows.h"
#include "foundation/topmost.h"
#include "foundation/winclassregistrar.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {
// Counts WM_TIMER per id and records message 1232, for the window whose procedure it is.
std::map<UINT_PTR, int> timerCounts;
std::vector<WPARAM> topmostCalls;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        ++timerCounts[wParam];
        return 0;
    }
    if (message == TopMostControlRemover::SetListenersTopmost) {
        topmostCalls.push_back(wParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

const char *RecordingClass() {
    static WNDCLASSEXA wc = [] {
        WNDCLASSEXA c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = RecordingProc;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "ScopesTestRecorder";
        return c;
    }();
    static WinClassRegistrar registrar("ScopesTestRecorder", wc);
    return registrar.ClassName();
}
} // namespace

TEST(DTimer, FiresUntilDestroyed) {
    ScopedWindow window(RecordingClass());
    timerCounts.clear();
    ptr<DTimer> timer = new DTimer(window.get(), 7, 10);
    PumpFor(120);
    EXPECT_GT(timerCounts[7], 0);
    timer = nullptr;
    PumpFor(30); // a WM_TIMER already queued may still arrive
    timerCounts.clear();
    PumpFor(100);
    EXPECT_EQ(timerCounts[7], 0);
}

// Assignment builds the new timer before it deletes the old one; with the same id the old object must not
// kill the timer that the new one started.
TEST(DTimer, ReplacingStopsTheOldTimerAndKeepsTheNew) {
    struct Case {
        UINT_PTR oldId, newId;
    };
    for (Case c : {Case{1, 2}, Case{3, 3}}) {
        SCOPED_TRACE(c.newId);
        ScopedWindow window(RecordingClass());
        timerCounts.clear();
        ptr<DTimer> timer = new DTimer(window.get(), c.oldId, 10);
        timer = new DTimer(window.get(), c.newId, 40);
        PumpFor(20);
        if (c.oldId != c.newId) {
            EXPECT_EQ(timerCounts[c.oldId], 0);
        }
        PumpFor(200);
        EXPECT_GT(timerCounts[c.newId], 0) << "the new timer runs";
        EXPECT_LE(timerCounts[c.newId], 7) << "at the new interval";
        timer = nullptr;
    }
}

TEST(TopMostControlRemover, SendsOffThenOnToTheView) {
    ScopedWindow view(RecordingClass());
    topmostCalls.clear();
    {
        TopMostControlRemover remover(view.get());
        EXPECT_EQ(topmostCalls, std::vector<WPARAM>{0});
    }
    EXPECT_EQ(topmostCalls, (std::vector<WPARAM>{0, 1}));
    TopMostControlRemover none(nullptr); // no view yet: nothing to tell
}

TEST(WinClassRegistrar, RegistersOnceUnderItsName) {
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ignored";
    char name[] = "RegistrarTestClass";
    WinClassRegistrar first(name, wc);
    name[0] = 'X'; // the registrar keeps its own copy of the name
    EXPECT_NE(first.Atom(), 0);
    EXPECT_STREQ(first.ClassName(), "RegistrarTestClass");
    WNDCLASSEXA found{};
    found.cbSize = sizeof found;
    EXPECT_TRUE(GetClassInfoExA(wc.hInstance, "RegistrarTestClass", &found));
    WinClassRegistrar again("RegistrarTestClass", wc);
    EXPECT_EQ(again.Atom(), 0);
}
