/*
 * Checks the frame's start-up rules, its result check and its boxes, and the exception classes.
 * The frame's state belongs to the whole process, so the fixture clears it around each test and a
 * test initialises the frame itself when it needs to. Box tests read back from a BoxRecorder what
 * would have been shown.
 */
#include "appframe/vtapp/boxrecorder.h"
#include "appframe/vtapp/exceptions.h"
#include "appframe/vtapp/frame.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Resetting on both sides keeps a name or window from one test out of the next, whatever order
// they run in.
class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override { VTAppReset(); }
    void TearDown() override { VTAppReset(); }
};

// Takes a plain function pointer, so the lambdas passed in cannot capture anything. The fixed text
// for "nothing raised" makes a missing exception fail the comparison.
std::string MessageOf(void (*call)()) {
    try {
        call();
    } catch (const VTAppException &e) {
        return e.Message();
    }
    return "(nothing raised)";
}

TEST_F(FrameTest, EveryAccessorRefusesBeforeInitialisation) {
    EXPECT_EQ(MessageOf([] { AppName(); }), "VTAPP isnot initialized");
    EXPECT_EQ(MessageOf([] { ModuleFileName(); }), "VTAPP isnot initialized");
    EXPECT_EQ(MessageOf([] { MainWindow(); }), "VTAPP isnot initialized");
    // Null is no valid window either, so this also shows that the initialisation check comes
    // before the window check.
    EXPECT_EQ(MessageOf([] { SetMainWindow(nullptr); }), "VTAPP isnot initialized");
}

TEST_F(FrameTest, NullNameTakesTheModuleFileAndLaterNamesReplaceIt) {
    VTAppInit(nullptr, nullptr);
    EXPECT_STREQ(AppName().c_str(), ModuleFileName().c_str());
    EXPECT_NE(std::string(ModuleFileName().c_str()), "");
    VTAppInit(nullptr, "Vantor Skyglass");
    EXPECT_STREQ(AppName().c_str(), "Vantor Skyglass");
    VTAppInit(nullptr, nullptr); // a second call with null keeps the name
    EXPECT_STREQ(AppName().c_str(), "Vantor Skyglass");
    EXPECT_EQ(OsPlatformId(), 2u);
}

// Result 18 is hexadecimal 12 and prints in four digits as 0012; error 5 prints in eight as
// 00000005.
TEST_F(FrameTest, ResultCheckCarriesResultErrorFileAndLine) {
    VTAppInit(nullptr, "Vantor Skyglass");
    EXPECT_EQ(CheckResult(0, "x.cpp", 1), 0);
    // Stays empty if nothing is raised, and the last comparison then fails.
    std::string message;
    try {
#ifdef _WIN32
        SetLastError(5);
#else
        errno = 5;
#endif
        // Must follow directly on setting the error code, as a call in between could overwrite it.
        CheckResult(18, "entry.cpp", 42);
    } catch (const VTAppException &e) {
        message = e.Message();
    }
    EXPECT_EQ(message, "LumeoR call error. LumeoResult:0x0012, Windows error:0x00000005. Call: entry.cpp, line# 42");
}

// The three boxes cover the filled-in caption, the caption deliberately left null and the caller's
// own caption.
TEST_F(FrameTest, BoxesFillInCaptionAndOwnerUnlessAskedNotTo) {
    VTAppInit(nullptr, "Vantor Skyglass");
    BoxRecorder boxes;
    boxes.Answer(box::IdNo);
    EXPECT_EQ(AppMessageBox("Save?", box::YesNoCancel | box::IconQuestion), box::IdNo);
    AppMessageBox("plain", box::Ok, nullptr, nullptr, box::KeepNullCaption);
    AppMessageBox("own", box::Ok, nullptr, "Mine");
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].caption, "Vantor Skyglass");
    EXPECT_EQ(boxes.boxes[0].type, box::YesNoCancel | box::IconQuestion);
    EXPECT_TRUE(boxes.boxes[1].nullCaption);
    EXPECT_EQ(boxes.boxes[2].caption, "Mine");
}

// The third box sets both options and still gets RetryCancel, so the order of the choice in
// AppErrorBox matters.
TEST_F(FrameTest, ErrorBoxButtonsFollowTheOptions) {
    VTAppInit(nullptr, "Vantor Skyglass");
    BoxRecorder boxes;
    boxes.Answer(box::IdRetry);
    EXPECT_EQ(AppErrorBox("again?", nullptr, nullptr, box::AskRetry), box::IdRetry);
    AppErrorBox("new index?", nullptr, nullptr, box::AskOkCancel);
    AppErrorBox("both", nullptr, nullptr, box::AskRetry | box::AskOkCancel);
    AppErrorBox("plain");
    const unsigned base = box::TaskModal | box::IconError;
    ASSERT_EQ(boxes.boxes.size(), 4u);
    EXPECT_EQ(boxes.boxes[0].type, base | box::RetryCancel);
    EXPECT_EQ(boxes.boxes[1].type, base | box::OkCancel);
    EXPECT_EQ(boxes.boxes[2].type, base | box::RetryCancel);
    EXPECT_EQ(boxes.boxes[3].type, base | box::Ok);
    EXPECT_EQ(boxes.boxes[3].caption, "Vantor Skyglass error");
}

TEST_F(FrameTest, DebugBoxShowsNothingAndGoesOn) {
    VTAppInit(nullptr, "Vantor Skyglass");
    BoxRecorder boxes;
    EXPECT_EQ(AppDebugBox("Debug command issued", 0, 0, nullptr, nullptr), 1);
    EXPECT_TRUE(boxes.boxes.empty());
}

// The handler catches the base class by reference, so the derived exception reaches it unsliced
// with its message.
TEST(Exceptions, CopiesKeepTheMessageAndOneHandlerCatchesAll) {
    DebugException original;
    DebugException copy = original;
    EXPECT_STREQ(copy.Message(), "Debug Exception");
    try {
        throw VTAppException("Invalid main window");
    } catch (const VantorException &e) {
        EXPECT_STREQ(e.Message(), "Invalid main window");
    }
    EXPECT_STREQ(VantorException().Message(), "");
}

#ifdef _WIN32
TEST_F(FrameTest, DestroyedWindowIsRefusedAsMainWindowAndThePreviousKept) {
    VTAppInit(nullptr, "Vantor Skyglass");
    // Created without the visible style, so nothing appears on the screen.
    HWND first = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HWND gone = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // From here the handle has a value but names no window, a case that a mere null test would let
    // through.
    DestroyWindow(gone);
    // Null because no main window was set since the reset.
    EXPECT_EQ(SetMainWindow(first), nullptr);
    EXPECT_EQ(MessageOf([] { SetMainWindow(reinterpret_cast<WindowHandle>(0x1234)); }), "Invalid main window");
    EXPECT_THROW(SetMainWindow(gone), VTAppException);
    // Neither refused call has replaced the first window.
    EXPECT_EQ(MainWindow(), first);
    // A null owner becomes the main window.
    BoxRecorder boxes;
    AppMessageBox("x", box::Ok);
    AppMessageBox("y", box::Ok, nullptr, nullptr, box::KeepNullOwner);
    EXPECT_EQ(boxes.boxes[0].owner, first);
    EXPECT_EQ(boxes.boxes[1].owner, nullptr);
    // The frame still holds this handle; TearDown clears it.
    DestroyWindow(first);
}
#endif

} // namespace
