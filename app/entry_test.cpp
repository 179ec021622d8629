#include "app/appstate.h"
#include "app/entry.h"
#include "app/recordingview.h"
#include "app/skyglass.h"
#include "appframe/vtapp/boxrecorder.h"
#include "appframe/vtapp/exceptions.h"
#include "appframe/vtapp/frame.h"
#include "view/viewmessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(StripQuotes, RemovesTheSurroundingQuotesOnly) {
    const struct {
        const char *line;
        const char *expected;
    } cases[] = {
        {"\"C:\\My Stars\\orion.Skyglass-KTBL\"", "C:\\My Stars\\orion.Skyglass-KTBL"}, // blank kept
        {"\"C:\\orion", "C:\\orion"},                                                   // opening quote only
        {"\"", ""},
        {"\"\"", ""},
        {"C:\\a b.tbl", "C:\\a b.tbl"}, // not split at blanks
        {"orion\"", "orion\""},         // no leading quote: kept as it is
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(StripQuotes(c.line).c_str(), c.expected) << c.line;
    EXPECT_STREQ(StripQuotes(nullptr).c_str(), "");
}

// Runs the real entry with a recording stand-in registered as the view's class "3DPOINTS".
class EntryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        App() = AppState();
        VTAppReset();
        Skyglass::RegisterWindowClass();
        RecordingView::Register("3DPOINTS");
        RecordingView::created = 0;
    }
    void TearDown() override {
        App() = AppState();
        VTAppReset();
    }
    int Run(const char *commandLine, int show = SW_HIDE) {
        return RunEntry(GetModuleHandleA(nullptr), nullptr, commandLine, show);
    }

    BoxRecorder boxes;
};

// The stand-in view of the loop tests: on each attach it records the frame and its mode and tells the frame
// what to do next, so the whole run happens inside the entry's own loop.
struct Script {
    std::vector<HWND> frames;
    std::vector<int> modes;
    std::vector<LONG> styles;
    std::vector<bool> visible;
    std::vector<HWND> views;
    std::vector<int> loads;
    std::vector<std::string> titles;
    std::vector<UINT> steps; // command to post at the n-th attach; 0 = close
};

TEST_F(EntryTest, FullScreenAndBackReusesTheViewAndOpensTheDocumentOnce) {
    Script script;
    script.steps = {cmd::FullScreen, cmd::FullScreen, 0};
    RecordingView::onCreate = [&script](RecordingView &view) {
        view.onAttached = [&script](RecordingView &v, HWND frame) {
            size_t n = script.frames.size();
            script.frames.push_back(frame);
            script.modes.push_back(App().windowMode);
            script.styles.push_back(GetWindowLongA(frame, GWL_STYLE));
            script.visible.push_back(IsWindowVisible(frame) != FALSE);
            script.views.push_back(v.Handle());
            script.loads.push_back(v.CountOf(vm::Load));
            UINT step = n < script.steps.size() ? script.steps[n] : 0;
            PostMessageA(frame, step ? WM_COMMAND : WM_CLOSE, step, 0);
        };
    };
    int code = Run("\"C:\\My Stars\\orion\"", SW_SHOWNOACTIVATE);
    RecordingView::onCreate = nullptr;

    EXPECT_EQ(code, 0);
    EXPECT_EQ(script.visible, (std::vector<bool>{true, true, true})); // every frame reaches the screen
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(RecordingView::created, 1); // one view for the whole run
    ASSERT_EQ(script.frames.size(), 3u);
    EXPECT_EQ(script.views[0], script.views[1]);
    EXPECT_EQ(script.views[1], script.views[2]);
    EXPECT_NE(script.frames[0], script.frames[1]);
    EXPECT_EQ(script.modes, (std::vector<int>{AppState::Windowed, AppState::FullScreen, AppState::Windowed}));
    EXPECT_TRUE(script.styles[0] & WS_OVERLAPPEDWINDOW);
    EXPECT_TRUE(script.styles[1] & WS_POPUP);
    EXPECT_FALSE(script.styles[2] & WS_POPUP);
    // The load comes after the first attach, and never again.
    EXPECT_EQ(script.loads, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(App().windowMode, AppState::Ended);
    EXPECT_FALSE(IsWindow(script.views[0])); // closed for good: the view went with its frame
}

TEST_F(EntryTest, TheDocumentReachesTheViewWithItsQuotesStrippedAndTheExtensionAdded) {
    std::string loaded;
    RecordingView::onCreate = [&loaded](RecordingView &view) {
        view.onAttached = [&loaded](RecordingView &v, HWND frame) {
            (void)v;
            PostMessageA(frame, WM_CLOSE, 0, 0);
        };
        view.onLoad = [&loaded](const std::string &path) { loaded = path; };
    };
    Run("\"C:\\My Stars\\orion\"");
    RecordingView::onCreate = nullptr;
    EXPECT_EQ(loaded, "C:\\My Stars\\orion.Skyglass-KTBL");
}

TEST_F(EntryTest, AnEmptyCommandLineOpensNothing) {
    int loads = -1;
    RecordingView::onCreate = [&loads](RecordingView &view) {
        view.onAttached = [](RecordingView &, HWND frame) { PostMessageA(frame, WM_CLOSE, 0, 0); };
        view.onDestroy = [&loads](RecordingView &v) { loads = v.CountOf(vm::Load); };
    };
    Run("");
    RecordingView::onCreate = nullptr;
    EXPECT_EQ(loads, 0);
}

TEST_F(EntryTest, NoMainWindowEndsTheLoopAtOnce) {
    App().windowMode = AppState::Ended;
    EXPECT_EQ(Run("orion"), 0);
    EXPECT_EQ(RecordingView::created, 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

struct EscapeCase {
    int kind; // 0 VantorException, 1 int, 2 anything else
    const char *text;
    const char *caption;
};

TEST_F(EntryTest, WhateverEscapesReachesOneOfTheThreeErrorBoxes) {
    const EscapeCase cases[] = {
        {0, "Invalid main window", "ZelkorException"},
        {1, "LumeoR error 0012", "\xCE\xF8\xE8\xE1\xEA\xE0 LumeoR API"},
        {2, "\xCD\xE5\xEE\xE1\xF0\xE0\xE1\xEE\xF2\xE0\xED\xED\xEE\xE5 \xE8\xF1\xEA\xEB\xFE\xF7\xE5\xED\xE8\xE5",
         "\xCE\xF8\xE8\xE1\xEA\xE0 \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB"},
    };
    for (const EscapeCase &c : cases) {
        App() = AppState();
        VTAppReset();
        boxes.boxes.clear();
        int kind = c.kind;
        RecordingView::onCreate = [kind](RecordingView &view) {
            view.onAttached = [kind](RecordingView &, HWND) {
                if (kind == 0)
                    throw VTAppException("Invalid main window");
                if (kind == 1)
                    throw 0x12;
                throw 3.5;
            };
        };
        EXPECT_EQ(Run(""), 0);
        RecordingView::onCreate = nullptr;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.kind;
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_EQ(boxes.boxes[0].caption, c.caption);
        EXPECT_EQ(boxes.boxes[0].type, box::SystemModal | box::IconError);
        // The main window still exists and owns the box.
        EXPECT_EQ(boxes.boxes[0].owner, App().mainWindow);
        if (IsWindow(App().mainWindow))
            DestroyWindow(App().mainWindow);
    }
}

// A modal loop of its own (as the window menu's or a box's) that ends only on the quit message, at most
// after `ms`; true when the quit message ended it. The quit message is posted on, as such loops do.
bool RunNestedLoopUntilQuit(DWORD ms) {
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < ms) {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return true;
        }
        DispatchMessageA(&msg);
    }
    return false;
}

HWND closingFrame = nullptr;
bool nestedLoopEnded = false;

void CALLBACK CloseFromANestedLoop(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    PostMessageA(closingFrame, WM_CLOSE, 0, 0);
    nestedLoopEnded = RunNestedLoopUntilQuit(5000);
}

TEST_F(EntryTest, ClosingForGoodFromInsideANestedLoopEndsTheRun) {
    nestedLoopEnded = false;
    RecordingView::onCreate = [](RecordingView &view) {
        view.onAttached = [](RecordingView &, HWND frame) {
            closingFrame = frame;
            SetTimer(nullptr, 0, 1, CloseFromANestedLoop); // runs inside the entry's loop
        };
    };
    EXPECT_EQ(Run(""), 0);
    RecordingView::onCreate = nullptr;
    EXPECT_TRUE(nestedLoopEnded) << "the nested loop was left running after its main window went";
    EXPECT_EQ(App().windowMode, AppState::Ended);
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
