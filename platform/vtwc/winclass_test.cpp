/*
 * Exercises window subclassing and the clipboard port on real, hidden button windows. Agent
 * reports to the shared subclassLog, so the tests that count its entries reset it first. The
 * clipboard round trips write in one scope and read in another, so that the first port is gone
 * before the second is made and the data must come from the clipboard itself.
 */
#include "platform/vtwc/clipboardport.h"
#include "platform/vtwc/dsubclasswindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {
struct SubclassLog {
    std::vector<UINT> seen;
    int deleted = 0;
};
SubclassLog subclassLog;

// Records WM_SETTEXT before the control's own procedure runs, and blocks WM_USER + 1.
class Agent : public DSubclassWindow {
  public:
    // Mode 1 is the transparent one: the agent sees the messages, but DWindow::FromHandle does not
    // report it as the window's object. The opaque test below uses mode 0.
    explicit Agent(HWND window) : DSubclassWindow(window, 1) {}
    ~Agent() override { ++subclassLog.deleted; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The caption is read before the base passes the message on, so it must still be the old
        // one. Reading it sends WM_GETTEXT to this same window and so re-enters this method.
        if (message == WM_SETTEXT) {
            char text[32];
            GetWindowTextA(Handle(), text, sizeof text);
            seenTextBefore = text;
        }
        subclassLog.seen.push_back(message);
        // Returning without calling the base ends the message here; the button's procedure does
        // not get it.
        if (message == WM_USER + 1)
            return 77;
        return DSubclassWindow::HandleMessage(message, wParam, lParam);
    }
    std::string seenTextBefore;
};

// A popup needs no parent, and without WS_VISIBLE it stays off the screen.
HWND NewButton(const char *text) {
    return CreateWindowExA(0, "BUTTON", text, WS_POPUP, 0, 0, 60, 20, nullptr, nullptr, GetModuleHandleA(nullptr),
                           nullptr);
}
} // namespace

TEST(DSubclassWindow, SeesMessagesFirstAndPassesThemOn) {
    subclassLog = SubclassLog{};
    HWND button = NewButton("old");
    auto original = ::GetWindowLongPtrA(button, GWLP_WNDPROC);
    // Made with new and not deleted in this test: the object goes with its window, as the count
    // after DestroyWindow shows.
    auto *agent = new Agent(button);
    EXPECT_TRUE(agent->IsSubclassed());
    EXPECT_EQ(DWindow::FromHandle(button), nullptr) << "transparent: not the window's object";
    EXPECT_EQ(DSubclassWindow::SubclassFromHandle(button), agent);

    SetWindowTextA(button, "new");
    EXPECT_EQ(agent->seenTextBefore, "old");
    char text[8];
    GetWindowTextA(button, text, sizeof text);
    EXPECT_STREQ(text, "new") << "the button's own procedure still handled it";
    EXPECT_EQ(SendMessageA(button, WM_USER + 1, 0, 0), 77);

    DestroyWindow(button);
    EXPECT_EQ(subclassLog.deleted, 1) << "the library releases the object with its window";
    EXPECT_NE(original, 0);
}

TEST(DSubclassWindow, DeletingEarlyGivesTheWindowItsProcedureBack) {
    subclassLog = SubclassLog{};
    HWND button = NewButton("x");
    auto original = ::GetWindowLongPtrA(button, GWLP_WNDPROC);
    auto *agent = new Agent(button);
    EXPECT_NE(::GetWindowLongPtrA(button, GWLP_WNDPROC), original);
    // Deleting the agent while the window lives must restore the saved procedure, or later
    // messages would go to an object that is gone.
    delete agent;
    EXPECT_EQ(::GetWindowLongPtrA(button, GWLP_WNDPROC), original);
    // The count is taken after the deletion; the text change that follows must not add to it.
    size_t seen = subclassLog.seen.size();
    SetWindowTextA(button, "y");
    EXPECT_EQ(subclassLog.seen.size(), seen);
    DestroyWindow(button);
    // Still 1: destroying the window must not release the agent a second time.
    EXPECT_EQ(subclassLog.deleted, 1);
}

TEST(DSubclassWindow, SecondSubclassOrDeadWindowIsRefused) {
    HWND button = NewButton("x");
    auto *first = new Agent(button);
    // This one can live on the stack because it is refused: the window keeps `first` and does not
    // take over the second object.
    Agent second(button);
    EXPECT_FALSE(second.IsSubclassed());
    EXPECT_EQ(DSubclassWindow::SubclassFromHandle(button), first);
    DestroyWindow(button);
    // The handle no longer names a window, so there is nothing to subclass.
    Agent dead(button);
    EXPECT_FALSE(dead.IsSubclassed());
}

TEST(DSubclassWindow, OpaqueModeIsTheWindowsObject) {
    HWND button = NewButton("x");
    // In mode 0 the object is what FromHandle answers, until the window's destruction removes the
    // link.
    auto *opaque = new DSubclassWindow(button, 0);
    EXPECT_EQ(DWindow::FromHandle(button), opaque);
    DestroyWindow(button);
    EXPECT_EQ(DWindow::FromHandle(button), nullptr);
}

TEST(ClipboardPort, TextRoundTripAndEmpty) {
    HWND owner = NewButton("owner");
    {
        ClipboardPort clipboard(owner);
        ASSERT_TRUE(clipboard.IsOpen());
        EXPECT_TRUE(clipboard.Empty());
        // After Empty there is no text to copy, which is reported as null and not as an empty
        // string.
        EXPECT_EQ(clipboard.newstr(), nullptr);
        EXPECT_TRUE(clipboard.Text("1.00\t2.00\t3.00\r\n"));
    }
    {
        ClipboardPort clipboard(owner);
        // newstr hands over an array that the caller must release with delete[].
        std::unique_ptr<char[]> text(clipboard.newstr());
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text.get(), "1.00\t2.00\t3.00\r\n");
    }
    DestroyWindow(owner);
}

TEST(ClipboardPort, PrivateFormatData) {
    HWND owner = NewButton("owner");
    UINT format = RegisterClipboardFormatA("Skyglass test format");
    {
        ClipboardPort clipboard(owner);
        ASSERT_TRUE(clipboard.Empty());
        HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, 4);
        // Four bytes: the three letters and the terminator, which the string comparison below
        // relies on.
        std::memcpy(GlobalLock(data), "abc", 4);
        GlobalUnlock(data);
        // Once the clipboard has accepted the block, the system owns it, so it is not freed here.
        EXPECT_TRUE(clipboard.SetData(format, data));
    }
    {
        ClipboardPort clipboard(owner);
        // The handle still belongs to the clipboard: it is locked and unlocked, but not freed.
        HANDLE data = clipboard.GetData(format);
        ASSERT_NE(data, nullptr);
        EXPECT_STREQ(static_cast<const char *>(GlobalLock(data)), "abc");
        GlobalUnlock(data);
        EXPECT_EQ(clipboard.GetData(RegisterClipboardFormatA("Skyglass absent format")), nullptr);
    }
    DestroyWindow(owner);
}

TEST(ClipboardPort, BytesGoInAMovableShareableBlock) {
    HWND owner = NewButton("owner");
    UINT format = RegisterClipboardFormatA("Skyglass test bytes");
    // The zero at index 1 would end a string copy after one byte, and the trailing zeros would be
    // lost; all seven bytes have to come back.
    const unsigned char bytes[] = {'S', 0, 0xff, 24, 0, 0, 0};
    {
        ClipboardPort clipboard(owner);
        ASSERT_TRUE(clipboard.Empty());
        EXPECT_TRUE(clipboard.SetBytes(format, bytes, sizeof bytes));
    }
    {
        ClipboardPort clipboard(owner);
        HANDLE data = clipboard.GetData(format);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(GlobalFlags(data) & GMEM_DDESHARE, static_cast<UINT>(GMEM_DDESHARE));
        ASSERT_EQ(GlobalSize(data), sizeof bytes);
        const void *block = GlobalLock(data);
        EXPECT_NE(block, static_cast<const void *>(data)) << "a fixed block's handle is its address";
        EXPECT_EQ(std::memcmp(block, bytes, sizeof bytes), 0);
        GlobalUnlock(data);
    }
    DestroyWindow(owner);
}

TEST(ClipboardPort, NothingWorksWhenNotOpen) {
    HWND owner = NewButton("owner");
    ClipboardPort first(owner);
    ASSERT_TRUE(first.IsOpen());
    // A second window is needed, because the conflict arises only when a different window has the
    // clipboard open.
    HWND other = NewButton("other");
    ClipboardPort second(other); // the clipboard is already open on another window
    EXPECT_FALSE(second.IsOpen());
    EXPECT_FALSE(second.Text("x"));
    EXPECT_EQ(second.newstr(), nullptr);
    DestroyWindow(other);
    DestroyWindow(owner);
}
