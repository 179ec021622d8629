/*
 * Runs the port classes against real windows and compares what they report with the raw handle or
 * a direct Windows call. Tests of the plain window port come first, then those of control ports,
 * which are built from a parent window and a control id. The windows live in scoped holders
 * declared before the ports that refer to them, since a port only borrows its handle. Missing
 * controls get their own test, where calls must fail quietly and leave defined output.
 */
#include "foundation/controlports.h"
#include "foundation/testwindows.h"
#include "foundation/windowport.h"

#include <gtest/gtest.h>

#include <memory>

TEST(WindowPort, DestructionLeavesTheWindowAlive) {
    ScopedWindow window;
    {
        WindowPort port(window.get());
        EXPECT_EQ(port.Handle(), window.get());
    }
    EXPECT_TRUE(IsWindow(window.get()));
}

TEST(WindowPort, OperationsReachTheWindow) {
    ScopedWindow window;
    WindowPort port(window.get());
    EXPECT_TRUE(port.SetText("Vantor"));
    char buffer[16];
    // The count excludes the terminator, so "Vantor" gives 6 although 7 bytes are written.
    EXPECT_EQ(port.GetText(buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "Vantor");
    EXPECT_EQ(port.TextLength(), 6);

    EXPECT_TRUE(port.Place(20, 30, 120, 90, false));
    RECT rect;
    EXPECT_TRUE(port.WindowRect(rect));
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.right - rect.left, 120);
    EXPECT_TRUE(port.ClientRect(rect));
    EXPECT_GT(rect.right, 0);

    // The round trip starts and ends at the client origin, so the test need not know the border or
    // caption size.
    POINT point{0, 0};
    EXPECT_TRUE(port.ClientToScreen(point));
    EXPECT_TRUE(port.ScreenToClient(point));
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(point.y, 0);

    EXPECT_FALSE(port.IsVisible());
    // The bool argument selects the overload that shows without activation. Its result is the
    // earlier visibility, not success, so the state is queried separately.
    port.Show(true);
    EXPECT_TRUE(port.IsVisible());
    port.Show(false);
    EXPECT_FALSE(port.IsVisible());

    port.Enable(false);
    EXPECT_FALSE(port.IsEnabled());
    port.Enable(true);
    EXPECT_TRUE(port.IsEnabled());

    // SetWindowLong returns the previous value, so the stored one is read back instead.
    port.SetWindowLong(GWLP_USERDATA, 1234);
    EXPECT_EQ(port.GetWindowLong(GWLP_USERDATA), 1234);
    EXPECT_TRUE(port.Post(WM_NULL));
    EXPECT_TRUE(port.Destroy());
    EXPECT_FALSE(IsWindow(window.get()));
}

TEST(WindowPort, ParentAndItem) {
    ScopedWindow parent;
    ScopedWindow child("BUTTON", WS_CHILD, parent.get(), 42);
    WindowPort port(parent.get());
    EXPECT_EQ(port.Item(42), child.get());
    // The reply depends on the button's style, so it is compared with a direct send to the child,
    // not with a constant.
    EXPECT_EQ(port.SendItem(42, WM_GETDLGCODE), SendMessageA(child.get(), WM_GETDLGCODE, 0, 0));
    WindowPort childPort(child.get());
    EXPECT_EQ(childPort.Parent(), parent.get());
    ScopedWindow other;
    childPort.SetParent(other.get());
    EXPECT_EQ(childPort.Parent(), other.get());
}

TEST(ControlPort, MissingControlFailsHarmlessly) {
    ScopedWindow dialog;
    ButtonPort port(dialog.get(), 777);
    EXPECT_EQ(port.Handle(), nullptr);
    EXPECT_EQ(port.Resolve(), nullptr);
    EXPECT_EQ(port.Id(), 777);
    // Starts non-empty to prove that GetText clears the buffer even when there is no window to
    // read.
    char buffer[8] = "x";
    EXPECT_EQ(port.GetText(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(port.Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("y")), 0);
    EXPECT_FALSE(port.Post(WM_CLOSE));
    EXPECT_FALSE(port.SetText("y"));
    EXPECT_EQ(port.TextLength(), 0);
    EXPECT_FALSE(port.Show(true));
    EXPECT_FALSE(port.IsVisible());
    EXPECT_FALSE(port.Place(0, 0, 5, 5));
    EXPECT_FALSE(port.Destroy());
    EXPECT_EQ(port.Focus(), nullptr);
    EXPECT_EQ(port.Parent(), nullptr);
    EXPECT_EQ(port.Item(1), nullptr);
    EXPECT_FALSE(port.IsChecked());
    port.SetCheck(true);
    // This rectangle is 2 by 2, so the emptiness check below passes only if the failed call resets
    // it.
    RECT rect{1, 2, 3, 4};
    EXPECT_FALSE(port.ClientRect(rect));
    EXPECT_TRUE(IsRectEmpty(&rect));
    // The Post above must not have gone to this thread as a null-window message.
    MSG msg;
    // A window handle of -1 limits the peek to thread messages, those with a null window.
    EXPECT_FALSE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), WM_CLOSE, WM_CLOSE, PM_REMOVE));

    EditPort edit(dialog.get(), 778);
    // The -1 values show that both outputs are written as 0 when the control is missing.
    int start = -1, end = -1;
    edit.GetSelection(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    std::unique_ptr<char[]> text(edit.NewText());
    EXPECT_STREQ(text.get(), "");
    EXPECT_TRUE(IsWindow(dialog.get()));
}

TEST(ControlPort, ResolveAsksTheOwnerForAControlCreatedLater) {
    ScopedWindow dialog;
    WindowPort owner(dialog.get());
    ControlPort port(dialog.get(), 5, &owner);
    ASSERT_EQ(port.Handle(), nullptr);
    ScopedWindow control("BUTTON", WS_CHILD, dialog.get(), 5);
    EXPECT_EQ(port.Resolve(), control.get());
    EXPECT_EQ(port.Handle(), control.get());

    // With no owner to ask, Resolve stays null even once the control exists.
    ControlPort ownerless(dialog.get(), 6);
    ScopedWindow late("BUTTON", WS_CHILD, dialog.get(), 6);
    EXPECT_EQ(ownerless.Resolve(), nullptr);
}

TEST(ControlPort, FromHandleReadsTheId) {
    ScopedWindow dialog;
    ScopedWindow control("BUTTON", WS_CHILD, dialog.get(), 31);
    ControlPort port(control.get());
    EXPECT_EQ(port.Id(), 31);
    EXPECT_EQ(port.Owner(), nullptr);
    // Changing the id behind the port's back shows that Id follows the live window.
    SetWindowLongA(control.get(), GWL_ID, 32);
    EXPECT_EQ(port.Id(), 32);
}

TEST(ButtonPort, CheckState) {
    ScopedWindow dialog;
    ScopedWindow box("BUTTON", WS_CHILD | BS_AUTOCHECKBOX, dialog.get(), 9);
    CheckBoxPort port(dialog.get(), 9);
    EXPECT_FALSE(port.IsChecked());
    port.SetCheck(true);
    EXPECT_TRUE(port.IsChecked());
    EXPECT_EQ(SendMessageA(box.get(), BM_GETCHECK, 0, 0), BST_CHECKED);
    port.SetCheck(false);
    EXPECT_FALSE(port.IsChecked());
}

TEST(EditPort, TextSelectionAndFont) {
    ScopedWindow dialog;
    ScopedWindow control("EDIT", WS_CHILD | ES_AUTOHSCROLL, dialog.get(), 12);
    EditPort edit(dialog.get(), 12);
    edit.SetText("Hello stars");
    std::unique_ptr<char[]> text(edit.NewText());
    EXPECT_STREQ(text.get(), "Hello stars");

    // The end is exclusive: 2 to 5 selects "llo".
    edit.SetSelection(2, 5);
    int start, end;
    edit.GetSelection(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 5);

    // A stock font needs no deletion after the test.
    HFONT font = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
    edit.SetFont(font);
    EXPECT_EQ(reinterpret_cast<HFONT>(edit.Send(WM_GETFONT)), font);
    EXPECT_EQ(UpDownPort::MaxValue, 0x7FFF);
}
