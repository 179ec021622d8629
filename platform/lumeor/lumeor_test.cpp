/*
 * Drives the message loop with real windows on the test's own thread and judges it by the log that
 * the test controls fill in. The fixture gives each loop test an empty log, no runtime accelerator
 * table and a fresh main window. Messages are queued before LumeoExecute is entered, since that
 * call returns only when the main window goes, a quit message arrives or a handler's exception
 * surfaces. The result-code test shuts the runtime down and starts it again, so initialisation has
 * to tolerate being repeated.
 */
#include "platform/lumeor/lumeor.h"
#include "platform/vtwc/ddialog.h"
#include "platform/vtwc/testcontrol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {
// The runtime lives as long as the process, while tests may run singly or in another order, so
// finding it already initialised counts as success.
void EnsureInit() {
    int result = LumeoInit(GetModuleHandleA(nullptr), nullptr, "3D", "Vantor Skyglass");
    ASSERT_TRUE(result == LUMEO_OK || result == LUMEO_ALREADY_INITIALISED);
}

// FVIRTKEY alone means a virtual-key code with no Shift, Ctrl or Alt held. The caller destroys the
// table, because the runtime does not own it.
HACCEL Table(WORD key, WORD command) {
    ACCEL entry{FVIRTKEY, key, command};
    return CreateAcceleratorTableA(&entry, 1);
}

class Loop : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureInit();
        ResetTestLog();
        LumeoSetAccelerators(nullptr);
        main = TestControl::Create();
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override {
        LumeoSetAccelerators(nullptr);
        // Several tests end by closing the main window themselves.
        if (IsWindow(main))
            DestroyWindow(main);
    }
    // Posts a key for `window`, then WM_CLOSE to the main window, and runs the loop.
    int RunWithKey(HWND window, WPARAM key) {
        // Posted messages keep their order, so the key is handled while the main window still
        // exists. The 1 in lParam is a repeat count of one.
        PostMessageA(window, WM_KEYDOWN, key, 1);
        PostMessageA(main, WM_CLOSE, 0, 0);
        // No test expects -1, so a code that was never stored shows up.
        int code = -1;
        EXPECT_EQ(LumeoExecute(main, &code, 3), LUMEO_OK);
        return code;
    }
    HWND main = nullptr;
};
} // namespace

TEST_F(Loop, RuntimeTableTurnsKeysIntoCommandsForTheMainWindow) {
    HACCEL table = Table(VK_F5, 1551);
    LumeoSetAccelerators(table);
    EXPECT_EQ(RunWithKey(main, VK_F5), 0);
    // Asserted rather than expected, because the next line reads element 0.
    ASSERT_EQ(TestLog().commandIds.size(), 1u);
    EXPECT_EQ(TestLog().commandIds[0], 1551);
    EXPECT_EQ(TestLog().commandCode, 1) << "an accelerator's notification code";
    EXPECT_EQ(TestLog().keyDowns, 0) << "a translated key is not dispatched";
    EXPECT_FALSE(IsWindow(main));
    DestroyAcceleratorTable(table);
}

TEST_F(Loop, WithoutATableKeysAreDispatched) {
    HACCEL table = Table(VK_F5, 1551);
    LumeoSetAccelerators(table);
    // Clearing a table that was just set shows that null removes it, which an untouched runtime
    // would not prove.
    LumeoSetAccelerators(nullptr);
    RunWithKey(main, VK_F5);
    EXPECT_TRUE(TestLog().commandIds.empty());
    EXPECT_EQ(TestLog().keyDowns, 1);
    DestroyAcceleratorTable(table);
}

TEST_F(Loop, ControlTableOfTheWindowOrNearestAncestorComesFirst) {
    HWND view = TestControl::Create(main, nullptr, 9);
    HWND inner =
        CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, view, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Both tables map F6 but to different commands, so the command received tells which table was
    // used: 1600 for the view's own, 1700 for the runtime's.
    HACCEL own = Table(VK_F6, 1600);
    HACCEL global = Table(VK_F6, 1700);
    HACCEL globalF7 = Table(VK_F7, 1701);
    auto *control = dynamic_cast<DControl *>(DWindow::FromHandle(view));
    // dynamic_cast also yields null for a null pointer, so this covers a missing object as well as
    // one of another class.
    ASSERT_NE(control, nullptr);
    control->SetAccelerators(own);

    struct Case {
        HWND target;
        WPARAM key;
        HACCEL runtimeTable;
        int command;
        HWND receiver;
    };
    const Case cases[] = {
        {view, VK_F6, global, 1600, view},   // its own table wins over the runtime's
        {inner, VK_F6, global, 1600, view},  // a child without a DControl uses the ancestor's table
        {view, VK_F7, globalF7, 1701, main}, // not in its own table: the runtime's, to the main window
    };
    for (const Case &c : cases) {
        TestLog().commandIds.clear();
        TestLog().commandWindows.clear();
        LumeoSetAccelerators(c.runtimeTable);
        PostMessageA(c.target, WM_KEYDOWN, c.key, 1);
        PostMessageA(main, WM_USER + 50, 0, 0); // a wake-up; the loop keeps running
        // The quit is reported only once the posted messages are taken, so the key comes first.
        // Ending by a quit also keeps the windows alive for the next case.
        PostQuitMessage(0);
        int code = -1;
        ASSERT_EQ(LumeoExecute(main, &code, 5), LUMEO_OK);
        ASSERT_EQ(TestLog().commandIds.size(), 1u) << c.command;
        EXPECT_EQ(TestLog().commandIds[0], c.command);
        EXPECT_EQ(TestLog().commandWindows[0], c.receiver);
    }
    DestroyWindow(main);
    DestroyAcceleratorTable(own);
    DestroyAcceleratorTable(global);
    DestroyAcceleratorTable(globalF7);
}

TEST_F(Loop, RegisteredModelessDialogGetsTabHandling) {
    // The unregistered pass is the control: the same Tab must leave the focus where it was.
    for (bool registered : {false, true}) {
        SCOPED_TRACE(registered);
        DDialog dialog(GetModuleHandleA(nullptr), "LUMEOTESTDLG");
        HWND window = dialog.Create(nullptr);
        ASSERT_NE(window, nullptr);
        if (registered) {
            EXPECT_EQ(LumeoModelessDialog(window), LUMEO_OK);
        }
        ShowWindow(window, SW_SHOW);
        HWND first = GetDlgItem(window, 101);
        HWND second = GetDlgItem(window, 102);
        SetFocus(first);
        // The last check proves nothing unless the focus really starts on the first control.
        ASSERT_EQ(GetFocus(), first);
        PostMessageA(first, WM_KEYDOWN, VK_TAB, 1);
        PostQuitMessage(0);
        int code = -1;
        ASSERT_EQ(LumeoExecute(main, &code, 3), LUMEO_OK);
        EXPECT_EQ(GetFocus(), registered ? second : first);
    }
}

TEST_F(Loop, EndsWithTheMainWindowOrAQuitMessage) {
    struct Case {
        bool quit;
        int expected;
    };
    for (Case c : {Case{false, 0}, Case{true, 7}}) {
        // The close case runs first and destroys the window, so the quit case needs a new one.
        if (!IsWindow(main))
            main = TestControl::Create();
        if (c.quit)
            PostQuitMessage(7);
        else
            PostMessageA(main, WM_CLOSE, 0, 0);
        int code = -1;
        EXPECT_EQ(LumeoExecute(main, &code, 3), LUMEO_OK);
        EXPECT_EQ(code, c.expected);
        EXPECT_EQ(IsWindow(main) != FALSE, c.quit) << "a quit message leaves the window alone";
    }
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(LumeoExecute(main, nullptr, 5), LUMEO_OK) << "no exit code pointer";
}

// The window is destroyed while GetMessage only handles a sent message, so no posted message follows; the
// loop must still notice.
TEST_F(Loop, DestructionBySentMessageWakesTheLoop) {
    // Taken here because inside the watchdog the call would give that thread's own id.
    DWORD loopThread = GetCurrentThreadId();
    std::atomic<bool> done{false};
    std::thread closer([this] {
        // The delay gives the loop time to be waiting in GetMessage before the close is sent.
        Sleep(100);
        SendMessageA(main, WM_CLOSE, 0, 0);
    });
    // Polls 100 times at 50 ms, about five seconds, then ends a stuck loop with code 99, so the
    // test fails instead of hanging.
    std::thread watchdog([&] {
        for (int i = 0; i < 100 && !done; ++i)
            Sleep(50);
        if (!done)
            PostThreadMessageA(loopThread, WM_QUIT, 99, 0);
    });
    int code = -1;
    EXPECT_EQ(LumeoExecute(main, &code, 3), LUMEO_OK);
    // Set before the joins; otherwise the watchdog would run its full time and post a quit to a
    // thread that has left the loop.
    done = true;
    closer.join();
    watchdog.join();
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(code, 0) << "ended by the watchdog's quit instead";
}

TEST_F(Loop, ExceptionInAHandlerReachesTheCaller) {
    TestLog().throwOn = WM_USER + 9;
    PostMessageA(main, WM_USER + 9, 0, 0);
    // Should still be queued when the exception surfaces, so the last logged message shows whether
    // the loop stopped in time.
    PostMessageA(main, WM_USER + 10, 0, 0);
    int code = -1;
    EXPECT_THROW(LumeoExecute(main, &code, 3), std::runtime_error);
    EXPECT_EQ(TestLog().messages.back(), static_cast<UINT>(WM_USER + 9)) << "rethrown right after that dispatch";
    EXPECT_TRUE(IsWindow(main));
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(LumeoExecute(main, &code, 5), LUMEO_OK) << "the loop runs again after an exception";
    EXPECT_EQ(code, 0);
}

TEST(Lumeo, ResultCodes) {
    EnsureInit();
    int code = 5;
    EXPECT_EQ(LumeoExecute(nullptr, &code, 3), LUMEO_INVALID_WINDOW);
    HWND dead = TestControl::Create();
    DestroyWindow(dead);
    EXPECT_EQ(LumeoExecute(dead, &code, 3), LUMEO_INVALID_WINDOW);
    EXPECT_EQ(code, 5) << "a failed call stores no exit code";
    EXPECT_EQ(LumeoModelessDialog(nullptr), LUMEO_INVALID_WINDOW);
    EXPECT_EQ(LumeoModelessDialog(dead), LUMEO_INVALID_WINDOW);
    EXPECT_EQ(LumeoInit(GetModuleHandleA(nullptr), nullptr, "3D", "T"), LUMEO_ALREADY_INITIALISED);

    EXPECT_EQ(LumeoExit(0), LUMEO_OK);
    // A live window, so that only the missing initialisation can explain the result.
    HWND window = TestControl::Create();
    EXPECT_EQ(LumeoExecute(window, &code, 3), LUMEO_NOT_INITIALISED);
    // Leaves the runtime initialised again after the shutdown above.
    EXPECT_EQ(LumeoInit(GetModuleHandleA(nullptr), nullptr, "3D", "Vantor Skyglass"), LUMEO_OK);
    EXPECT_STREQ(LumeoShortName(), "3D");
    EXPECT_STREQ(LumeoTitle(), "Vantor Skyglass");
    DestroyWindow(window);
}
