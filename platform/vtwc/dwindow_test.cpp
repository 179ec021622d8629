/*
 * Exercises the binding of objects to real windows: creation, message delivery, stored exceptions,
 * control options and early deletion. The tests create TestControl windows, send them messages and
 * read what the control recorded in TestLog. The log and the pending exception are shared between
 * tests, so the fixture resets the log before each one and clears the exception before and after.
 * Windows left open are destroyed in TearDown.
 */
#include "platform/vtwc/dwindow.h"
#include "platform/vtwc/pendingexception.h"
#include "platform/vtwc/testcontrol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {
bool Saw(UINT message) {
    const auto &m = TestLog().messages;
    return std::find(m.begin(), m.end(), message) != m.end();
}

class Creation : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetTestLog();
        // The pending slot outlives a test, and the first exception wins: one left over would hide
        // the exception the next test expects.
        TakePendingException();
    }
    void TearDown() override {
        // IsWindow is needed because some tests destroy the window themselves and leave the handle
        // in `window`.
        if (window && IsWindow(window))
            DestroyWindow(window);
        TakePendingException();
    }
    HWND window = nullptr;
};
} // namespace

TEST_F(Creation, CreationMessageBuildsTheObjectAndDestroyDeletesIt) {
    // Only the address matters: it must come out of the CREATESTRUCT unchanged as the creation
    // parameter.
    int marker = 0;
    window = TestControl::Create(nullptr, &marker);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TestLog().constructed, 1);
    EXPECT_EQ(TestLog().creationParameter, reinterpret_cast<WPARAM>(&marker));
    DWindow *object = DWindow::FromHandle(window);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(dynamic_cast<TestControl *>(object), nullptr);
    EXPECT_EQ(object->Handle(), window);
    // The object's first message is WM_NCCREATE: what came before (WM_GETMINMAXINFO) went to DefWindowProcA.
    ASSERT_FALSE(TestLog().messages.empty());
    EXPECT_EQ(TestLog().messages.front(), static_cast<UINT>(WM_NCCREATE));
    EXPECT_EQ(::GetWindowLongPtrA(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(DWindow::WindowProc));
    // DefWindowProcA saw WM_NCCREATE too: it sets the title.
    char title[16];
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "test");

    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(TestLog().destroyed, 1);
    EXPECT_TRUE(Saw(WM_NCDESTROY)) << "the object handles WM_NCDESTROY before it is deleted";
    // The handle is stale by now; the lookup finds no property on it and gives null.
    EXPECT_EQ(DWindow::FromHandle(window), nullptr);
}

TEST_F(Creation, ExceptionInTheConstructorFailsTheCreationAndIsKept) {
    TestLog().throwInConstructor = true;
    window = TestControl::Create();
    EXPECT_EQ(window, nullptr);
    ASSERT_TRUE(HasPendingException());
    EXPECT_THROW(RethrowPendingException(), std::runtime_error);
    // RethrowPendingException empties the slot before it throws, so nothing is pending after the
    // catch.
    EXPECT_FALSE(HasPendingException());
}

TEST_F(Creation, PaintCommandAndPositionReachTheirSlots) {
    window = TestControl::Create();
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNA);
    // Flushes the paint caused by showing the window, so that the count reset below covers just
    // the invalidated rectangle.
    UpdateWindow(window);
    TestLog().paints = 0;
    RECT area{5, 6, 25, 26};
    InvalidateRect(window, &area, FALSE);
    UpdateWindow(window);
    EXPECT_EQ(TestLog().paints, 1);
    // Compared as bounds, not for equality: the system may hand over a larger update area than the
    // 5 to 25 asked for.
    EXPECT_LE(TestLog().paintRect.left, 5);
    EXPECT_GE(TestLog().paintRect.right, 25);
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << "EndPaint validated the area";

    HWND control = reinterpret_cast<HWND>(0x1234);
    // The id travels in the low word and the code in the high word: 7 * 65536 + 513 = 459265,
    // which must be split back into 7 and 513.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(513, 7), reinterpret_cast<LPARAM>(control));
    EXPECT_EQ(TestLog().commandCode, 7);
    EXPECT_EQ(TestLog().commandId, 513);
    EXPECT_EQ(TestLog().commandControl, control);

    TestLog().positionChanges = 0;
    SetWindowPos(window, nullptr, 30, 40, 100, 80, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_GE(TestLog().positionChanges, 1);
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 30);

    SendMessageA(window, WM_KEYDOWN, VK_F5, 0);
    EXPECT_EQ(TestLog().keyDowns, 1);
    ShowWindow(window, SW_HIDE);
}

TEST_F(Creation, ExceptionInAHandlerIsStoredAndTheFirstWins) {
    window = TestControl::Create();
    ASSERT_NE(window, nullptr);
    TestLog().throwOn = WM_USER + 5;
    EXPECT_EQ(SendMessageA(window, WM_USER + 5, 0, 0), 0);
    // The second throw finds the slot taken and is dropped. That is why the first rethrow below
    // throws and the next one does nothing.
    EXPECT_EQ(SendMessageA(window, WM_USER + 5, 0, 0), 0);
    EXPECT_TRUE(HasPendingException());
    EXPECT_THROW(RethrowPendingException(), std::runtime_error);
    EXPECT_NO_THROW(RethrowPendingException());
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(Creation, OptionsAnswerDialogCodesAndTakeTheFocus) {
    HWND parent = TestControl::Create();
    // Handing the parent to TearDown is enough, since destroying it destroys its child windows
    // too.
    window = parent;
    HWND child = TestControl::Create(parent, nullptr, 3);
    HWND other = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 60, 50, 20, parent, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ShowWindow(parent, SW_SHOW);
    auto *control = dynamic_cast<DControl *>(DWindow::FromHandle(child));
    ASSERT_NE(control, nullptr);

    // Sent once before the option is set, to show that the answer below comes from the option.
    LRESULT plain = SendMessageA(child, WM_GETDLGCODE, 0, 0);
    EXPECT_NE(plain, DLGC_WANTALLKEYS);
    control->SetOption(DControl::WantAllKeys, 1);
    EXPECT_EQ(SendMessageA(child, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);

    // Puts the focus on a sibling first, so that a move to the child can only come from the click.
    SetFocus(other);
    SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(GetFocus(), other) << "off by default";
    control->SetOption(DControl::FocusOnClick, 1);
    SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(GetFocus(), child);
    EXPECT_EQ(control->GetOption(DControl::FocusOnClick), 1);
}

TEST_F(Creation, DeletingTheObjectEarlyLeavesAWorkingWindow) {
    window = TestControl::Create();
    // The destructor removes the property, so WindowProc finds no object from here on and gives
    // the remaining messages to DefWindowProcA.
    delete DWindow::FromHandle(window);
    EXPECT_EQ(TestLog().destroyed, 1);
    EXPECT_EQ(DWindow::FromHandle(window), nullptr);
    EXPECT_TRUE(SetWindowTextA(window, "still"));
    EXPECT_TRUE(DestroyWindow(window));
    // Still 1: WM_NCDESTROY met no object that could be deleted a second time.
    EXPECT_EQ(TestLog().destroyed, 1);
}

TEST(DControlClass, DefaultsLeaveTheNameToTheCaller) {
    WNDCLASSEXA wc = DControl::GetWndClass();
    EXPECT_EQ(wc.cbSize, sizeof(WNDCLASSEXA));
    EXPECT_EQ(wc.lpfnWndProc, DWindow::WindowProc);
    EXPECT_EQ(wc.hInstance, GetModuleHandleA(nullptr));
    EXPECT_EQ(wc.hCursor, LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(wc.lpszClassName, nullptr);
}
