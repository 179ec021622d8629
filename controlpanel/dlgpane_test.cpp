// The pane frame with real windows and timers: registration, hiding, sub-panes, automatic hiding, pop-up,
// auto-repeat and the pointer on activation.
#include "controlpanel/commandpanes.h"
#include "controlpanel/controlpanel.h"
#include "controlpanel/panelresources.h"
#include "controlpanel/panetestwindows.h"
#include "controlpanel/repeatinterval.h"
#include "view/threedview.h"
#include "view/viewmessages.h"
#include "view/viewtestwindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
// The repeat interval the panes use on this machine.
int Interval() {
    // This asks the system for the same setting, with the same fallback, as DlgPane::ButtonMouse
    // does when it starts the repeat timer. The two must stay in step, or the expected counts
    // below are measured against the wrong interval.
    DWORD speed = 0;
    return SystemParametersInfoA(SPI_GETKEYBOARDSPEED, 0, &speed, 0) ? RepeatInterval(static_cast<int>(speed))
                                                                     : DefaultRepeatInterval;
}

// Dispatches this thread's messages until the tick count reaches `deadline`.
void PumpUntil(DWORD deadline) {
    // The unsigned difference read as signed stays right when the tick count wraps: a deadline of
    // 0x10 seen at 0xFFFFFFF0 gives 32 ms left. A deadline already passed gives a negative number
    // and the function returns without pumping.
    const LONG left = static_cast<LONG>(deadline - GetTickCount());
    if (left > 0)
        PumpFor(static_cast<DWORD>(left));
}

// Dispatches this thread's messages until `done` holds or `timeout` ms have passed; false on the timeout.
// `repeats`, when given, counts the repeat timer messages that reached `pane`.
bool PumpUntil(const std::function<bool()> &done, DWORD timeout, HWND pane = nullptr, int *repeats = nullptr) {
    // Elapsed time is taken as an unsigned difference from this reading, so a wrap of the tick
    // count during the wait does no harm.
    const DWORD start = GetTickCount();
    MSG msg;
    // The condition is asked before the timeout, so one that already holds succeeds without a
    // single message being dispatched.
    while (!done()) {
        if (GetTickCount() - start >= timeout)
            return false;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Counted before the dispatch: by the time `done` is asked below, both the counter and
            // the command that the pane sends for this timer message are up to date.
            if (repeats && msg.hwnd == pane && msg.message == WM_TIMER && msg.wParam == DlgPane::RepeatTimerId)
                ++*repeats;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            // Asking after each message ends the wait at exactly the message that fulfils it.
            // Callers compare the number of commands with `repeats`, and a further timer message
            // dispatched here would blur that moment.
            if (done())
                return true;
        }
        // The queue is empty here; giving up the processor keeps the wait from spinning until the
        // next timer message.
        Sleep(1);
    }
    return true;
}

// A right click at client point (x, y) of `window`; its default handling asks for the context menu.
void RightClick(HWND window, int x, int y) {
    SendMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
    SendMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
}

// Both messages are sent, not posted, so the window has handled the whole click when this returns.
// The point is in client coordinates.
void LeftClick(HWND window, int x, int y) {
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Real mouse input: the pointer to screen point `to`, with the left button down or up there.
void RealMouse(POINT to, DWORD button) {
    // SendInput only queues the input. The windows of this thread see it when messages are
    // dispatched, so callers must pump before they check any effect.
    INPUT in = MouseInputAt(to, button);
    SendInput(1, &in, sizeof(INPUT));
}

// The width and height of an icon in pixels; 0 x 0 for a null or unreadable handle, so a missing
// icon fails the size checks instead of stopping the test.
SIZE IconSize(HICON icon) {
    ICONINFO info{};
    SIZE size{0, 0};
    if (!icon || !GetIconInfo(icon, &info))
        return size;
    BITMAP bm{};
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    size.cx = bm.bmWidth;
    // An icon without a colour bitmap keeps its two masks one above the other in a single bitmap:
    // a 32 x 32 icon then has a mask 64 high, hence the half.
    size.cy = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    // GetIconInfo creates these bitmaps for the caller, who must delete them. The icon itself
    // stays with its pane, which destroys it in its destructor.
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return size;
}
} // namespace

TEST(DlgPane, RegistersWithItsTargetHiddenTopmostWithThePaneIcon) {
    Frame f;
    // Declared outside the block because the handle value is still needed after the pane is gone,
    // to check its last message and that its window no longer exists.
    HWND window;
    {
        std::unique_ptr<DlgPane> pane(MakePane(PaneFile, f.view.window));
        ASSERT_TRUE(pane);
        window = pane->Handle();
        EXPECT_FALSE(IsWindowVisible(window));
        EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
        EXPECT_EQ(GetParent(window), nullptr);
        // The whole list is compared, so registering twice would fail as well as not registering.
        // InitDialog sends this with wParam 1, the destructor with 0.
        EXPECT_EQ(f.view.Of(vm::RegisterListener),
                  (std::vector<Sent>{{vm::RegisterListener, 1, reinterpret_cast<LPARAM>(window)}}));
        const SIZE big = IconSize(reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, ICON_BIG, 0)));
        const SIZE small = IconSize(reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, ICON_SMALL, 0)));
        EXPECT_EQ(big.cx, 32);
        EXPECT_EQ(big.cy, 32);
        EXPECT_EQ(small.cx, 16);
        EXPECT_EQ(small.cy, 16);
        char caption[32] = "";
        GetWindowTextA(window, caption, sizeof caption);
        EXPECT_STREQ(caption, "File");
        // Emptied so that the check after the block sees only what the destructor sends.
        f.view.log.clear();
    }
    EXPECT_EQ(f.view.Of(vm::RegisterListener),
              (std::vector<Sent>{{vm::RegisterListener, 0, reinterpret_cast<LPARAM>(window)}}))
        << "a pane unregisters when it goes";
    // The destructor unregisters while the window still exists and destroys it afterwards, so the
    // view is told about a handle that is still valid.
    EXPECT_FALSE(IsWindow(window)) << "and its window with it";
}

TEST(DlgPane, EscapeAndTheCloseBoxHideInsteadOfEnding) {
    Frame f;
    std::unique_ptr<DlgPane> pane(MakePane(PaneFile, f.view.window));
    // 0 is the Cancel command, which Escape also produces; 1 is the close box. Both come to
    // EndDialog, which a pane overrides to hide itself.
    for (UINT how : {0u, 1u}) {
        // Shown anew in each round, since the first round leaves the pane hidden and the second
        // would otherwise prove nothing.
        pane->Show(SW_SHOW);
        if (how == 0)
            pane->Send(WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        else
            pane->Send(WM_SYSCOMMAND, SC_CLOSE, 0);
        PumpFor(50); // the dialog manager posts the close box's Cancel
        EXPECT_FALSE(pane->IsVisible());
        EXPECT_TRUE(pane->IsWindow());
    }
}

TEST(DlgPane, OpenSubPaneRefusesNullAndPostsTheOpening) {
    Frame f;
    std::unique_ptr<DlgPane> pane(MakePane(PaneFile, f.view.window));
    std::unique_ptr<DlgPane> sub(MakePane(PaneZoom, f.view.window));
    // A null sub-pane is refused before anything is posted, so this call leaves no message behind
    // to disturb the opening below.
    EXPECT_FALSE(pane->OpenSubPane(nullptr, 1));
    PlacePointer({200, 150});
    EXPECT_TRUE(pane->OpenSubPane(sub.get(), 0));
    EXPECT_FALSE(sub->IsVisible()) << "the opening is posted";
    PumpFor(100);
    EXPECT_TRUE(sub->IsVisible());
    RECT r;
    sub->WindowRect(r);
    POINT cursor;
    // The pointer is read back after the opening. The sub-pane's corner counts as inside its
    // rectangle, so the activation that comes with the opening does not move the pointer to the
    // middle of the pane.
    GetCursorPos(&cursor);
    EXPECT_EQ(r.left, cursor.x) << "the sub-pane's top left corner is at the pointer";
    EXPECT_EQ(r.top, cursor.y);
    EXPECT_FALSE(pane->HideTimerRunning()) << "mode 0: the opener stays";
}

TEST(ControlPanelTimers, TheRootHidesFourSecondsAfterOpeningDisplayUnlessUsed) {
    Frame f;
    // The factory's result is owned here through the cast pointer; a pane of another class gives
    // null and stops the test at the next line.
    std::unique_ptr<ControlPanel> root(dynamic_cast<ControlPanel *>(CreateControlPanel(f.view.window)));
    ASSERT_TRUE(root);
    root->Show(SW_SHOW);
    // The command only posts the opening. The sub-pane appears and the hide timer starts when the
    // pump below handles that message.
    root->Send(WM_COMMAND, MAKEWPARAM(IDC_OPEN_DISPLAY, BN_CLICKED), 0);
    // Showing a window may take the display a while: the four seconds count from the opening.
    PumpFor(50);
    ASSERT_TRUE(root->subPanes[PaneDisplay]->IsVisible());
    // Read after the pump, so the timer has been running a little longer than this reading
    // suggests. Checking at 3400 and 4600 ms leaves 600 ms on either side of the 4000 ms of
    // HideAfterOpening for that lag and for late timer messages.
    const DWORD opened = GetTickCount();
    PumpUntil(opened + 3400);
    EXPECT_TRUE(root->IsVisible()) << "still there after 3.4 s";
    PumpUntil(opened + 4600);
    EXPECT_FALSE(root->IsVisible()) << "hidden after 4 s";
    EXPECT_TRUE(root->subPanes[PaneDisplay]->IsVisible()) << "the Display pane stays";

    root->Show(SW_SHOW);
    root->Send(WM_COMMAND, MAKEWPARAM(IDC_OPEN_DISPLAY, BN_CLICKED), 0);
    PumpFor(100);
    EXPECT_TRUE(root->HideTimerRunning());
    // A button of the root before the time is up stops the timer; Special (mode 0) starts none again, while the
    // other buttons open their pane in mode 1 and so count four seconds anew.
    Click(root->Handle(), IDC_OPEN_SPECIAL);
    // The command stops the timer as soon as it arrives, before the posted opening of the Special
    // pane is handled; that opening, in mode 0, starts no other.
    EXPECT_FALSE(root->HideTimerRunning());
    // Longer than HideAfterOpening, so a timer that had survived the click would have hidden the
    // root by now.
    PumpFor(4500);
    EXPECT_TRUE(root->IsVisible());
}

TEST(ControlPanelTimers, SpecialLeavesTheRootVisible) {
    Frame f;
    std::unique_ptr<ControlPanel> root(dynamic_cast<ControlPanel *>(CreateControlPanel(f.view.window)));
    root->Show(SW_SHOW);
    // The same mode 0 opening as above, but from a root that has had no timer yet: nothing may
    // start one.
    root->Send(WM_COMMAND, MAKEWPARAM(IDC_OPEN_SPECIAL, BN_CLICKED), 0);
    PumpFor(4500);
    EXPECT_TRUE(root->subPanes[PaneSpecial]->IsVisible());
    EXPECT_TRUE(root->IsVisible());
    EXPECT_FALSE(root->HideTimerRunning());
}

TEST(ControlPanel, ExitPostsCloseToTheMainWindowAndTheFivePanesHaveTheirCaptions) {
    Frame f;
    std::unique_ptr<ControlPanel> root(dynamic_cast<ControlPanel *>(CreateControlPanel(f.view.window)));
    root->Send(WM_COMMAND, MAKEWPARAM(IDC_EXIT, BN_CLICKED), 0);
    // The posted command waits in the queue until the pump below, so the list must still be empty
    // here.
    EXPECT_TRUE(f.main.Commands().empty()) << "posted, not sent";
    PumpFor(50);
    EXPECT_EQ(f.main.Commands(), std::vector<int>{cmd::Close});
    const char *captions[5] = {"File", "Display", "Edit", "Movement", "Special"};
    // The captions follow the order of `subPanes`, which the other tests index with PaneDisplay
    // and PaneSpecial; a change of order must be made in both.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(root->subPanes[i]);
        char caption[32] = "";
        GetWindowTextA(root->subPanes[i]->Handle(), caption, sizeof caption);
        EXPECT_STREQ(caption, captions[i]);
        EXPECT_FALSE(root->subPanes[i]->IsVisible());
    }
}

TEST(DlgPaneTimers, APoppedUpPaneHidesAfterFiveSeconds) {
    Frame f;
    std::unique_ptr<DlgPane> pane(MakePane(PaneStars, f.view.window));
    HWND before = GetForegroundWindow();
    // PopUp shows the pane first and starts the timer second. The order matters, because showing a
    // window stops a running hide timer in ShownOrMoved.
    pane->PopUp();
    const DWORD shown = GetTickCount();
    EXPECT_TRUE(pane->IsVisible());
    EXPECT_EQ(GetForegroundWindow(), before) << "shown without activation";
    // 4400 and 5600 ms lie 600 ms on either side of the 5000 ms of HideAfterPopUp.
    PumpUntil(shown + 4400);
    EXPECT_TRUE(pane->IsVisible());
    PumpUntil(shown + 5600);
    EXPECT_FALSE(pane->IsVisible());
    // The handler drops the timer after hiding the pane, so it fires once and not every five
    // seconds.
    EXPECT_FALSE(pane->HideTimerRunning());
}

TEST(DlgPaneRepeat, HoldingIssuesOncePerIntervalAndNotOnRelease) {
    Frame f;
    std::unique_ptr<DlgPane> zoom(MakePane(PaneZoom, f.view.window));
    zoom->Show(SW_SHOW);
    HWND up = zoom->Item(IDC_STEP_UP);
    const int interval = Interval();
    const DWORD pressed = GetTickCount();
    // The button's agent reports the press to the pane before the button handles it, all within
    // this call, so the held button and the timer can be checked without pumping.
    SendMessageA(up, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    EXPECT_EQ(zoom->HeldButton(), IDC_STEP_UP);
    EXPECT_EQ(zoom->RepeatTimerInterval(), static_cast<UINT>(interval));
    // Ten and a half intervals: the extra half keeps the end of the wait away from the moment a
    // tick is due. With an interval of 50 ms this is 525 ms.
    PumpFor(interval * 10 + interval / 2);
    const size_t held = f.view.Of(vm::Zoom).size();
    const DWORD elapsed = GetTickCount() - pressed;
    // At most one command per interval; a busy machine may deliver fewer timer messages, never more.
    EXPECT_GE(held, 2u) << "the held button repeats";
    // The division gives the whole intervals that fitted in, and the one more allows for rounding
    // at the edges: 530 ms at an interval of 50 ms permits 10 + 1 = 11 commands.
    EXPECT_LE(held, elapsed / interval + 1) << elapsed << " ms";
    for (const Sent &s : f.view.Of(vm::Zoom))
        EXPECT_EQ(s.wParam, 1u);
    // The button is still pushed, so the pane notes its id as the click to swallow. The button
    // then sends that click, which the pane drops, setting the id back to 0.
    SendMessageA(up, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    // Long enough for a timer left running to show itself. A timer message already queued at the
    // release finds no held button and issues nothing.
    PumpFor(interval * 3);
    EXPECT_EQ(f.view.Of(vm::Zoom).size(), held) << "the release adds no command";
    EXPECT_EQ(zoom->HeldButton(), 0);
    EXPECT_FALSE(zoom->RepeatTimerRunning());
    EXPECT_EQ(zoom->SwallowedButton(), 0) << "the button's own click was swallowed";
}

TEST(DlgPaneRepeat, AClickShorterThanOneIntervalIssuesNothing) {
    Frame f;
    std::unique_ptr<DlgPane> zoom(MakePane(PaneZoom, f.view.window));
    zoom->Show(SW_SHOW);
    HWND down = zoom->Item(IDC_STEP_DOWN);
    SendMessageA(down, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    // No message is dispatched between press and release, so the repeat timer has no chance to
    // issue a command, and the click that ends the press is swallowed like that of a long hold.
    SendMessageA(down, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    PumpFor(Interval() * 3);
    EXPECT_TRUE(f.view.Of(vm::Zoom).empty());
    // The keyboard presses a repeating button without the mouse: that click counts.
    zoom->Send(WM_COMMAND, MAKEWPARAM(IDC_STEP_DOWN, BN_CLICKED), reinterpret_cast<LPARAM>(down));
    EXPECT_EQ(f.view.Of(vm::Zoom), (std::vector<Sent>{{vm::Zoom, static_cast<WPARAM>(-1), 0}}));
    // "@" does not repeat: a mouse click on it counts at once.
    Click(zoom->Handle(), IDC_STEP_RESET);
    // Only the two outer step buttons are given an agent. The pane never hears of the mouse on
    // this one, so its click is an ordinary command that sends 0.
    EXPECT_EQ(f.view.Of(vm::Zoom).back(), (Sent{vm::Zoom, 0, 0}));
}

TEST(DlgPaneRepeat, AHoldReleasedOffTheButtonLeavesItsNextCommandAlone) {
    // Released off the button, a hold ends without the button's click: nothing is to be dropped, so the next
    // command of that button counts, whether the space bar presses it or the next hold repeats it.
    for (const bool spaceBar : {true, false}) {
        const char *next = spaceBar ? "the space bar" : "the next hold";
        Frame f;
        std::unique_ptr<DlgPane> zoom(MakePane(PaneZoom, f.view.window));
        zoom->Show(SW_SHOW);
        HWND up = zoom->Item(IDC_STEP_UP);
        RECT rc;
        GetClientRect(up, &rc);
        const LPARAM inside = MAKELPARAM(2, 2);
        // A client rectangle starts at 0, so its right and bottom are the button's size and 10
        // pixels more lie outside it.
        const LPARAM outside = MAKELPARAM(rc.right + 10, rc.bottom + 10);
        auto zooms = [&] { return f.view.Of(vm::Zoom).size(); };

        SendMessageA(up, WM_LBUTTONDOWN, MK_LBUTTON, inside);
        ASSERT_TRUE(PumpUntil([&] { return zooms() >= 1; }, 5000)) << "the hold repeats";
        // The button has captured the mouse since the press, so it follows the move and pops out.
        // Released in this state it sends no click.
        SendMessageA(up, WM_MOUSEMOVE, MK_LBUTTON, outside);
        ASSERT_FALSE(SendMessageA(up, BM_GETSTATE, 0, 0) & BST_PUSHED) << "off the button it pops out";
        SendMessageA(up, WM_LBUTTONUP, 0, outside);
        const size_t held = zooms();
        EXPECT_FALSE(zoom->RepeatTimerRunning());
        // The pane asks the button for its state at the release and finds it not pushed. An id
        // kept here would wait for a click that never comes and swallow the next real command
        // instead.
        EXPECT_EQ(zoom->SwallowedButton(), 0) << next;

        if (spaceBar) {
            // The space bar presses on the way down and clicks on the way up. The agent reports
            // mouse messages only, so the pane sees a plain command with no hold around it.
            SendMessageA(up, WM_KEYDOWN, VK_SPACE, 0);
            SendMessageA(up, WM_KEYUP, VK_SPACE, 0);
            EXPECT_EQ(zooms(), held + 1) << "the press of " << next << " counts";
        } else {
            int repeats = 0;
            SendMessageA(up, WM_LBUTTONDOWN, MK_LBUTTON, inside);
            ASSERT_TRUE(PumpUntil([&] { return repeats >= 2; }, 5000, zoom->Handle(), &repeats));
            // Each repeat timer message sends one command and each command one zoom step: with 1
            // step from the first hold and 2 repeats, the total must be 3. A swallowed command
            // would leave it one short.
            EXPECT_EQ(zooms(), held + repeats) << "every repeat of " << next << " counts";
            // This release is inside the button, so a click does follow; it is the one to be
            // dropped, and the id is back at 0 afterwards.
            SendMessageA(up, WM_LBUTTONUP, 0, inside);
            EXPECT_EQ(zooms(), held + repeats) << "and its release inside adds none";
            EXPECT_EQ(zoom->SwallowedButton(), 0);
        }
        for (const Sent &s : f.view.Of(vm::Zoom))
            EXPECT_EQ(s.wParam, 1u);
    }
}

TEST(DlgPaneRepeat, AQuickSecondPressArrivingAsADoubleClickRepeatsLikeAnyPress) {
    Frame f;
    std::unique_ptr<DlgPane> zoom(MakePane(PaneZoom, f.view.window));
    zoom->Show(SW_SHOW);
    HWND up = zoom->Item(IDC_STEP_UP);
    auto zooms = [&] { return f.view.Of(vm::Zoom).size(); };
    SendMessageA(up, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageA(up, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    ASSERT_EQ(zooms(), 0u) << "the short first click issues nothing";
    // Within the double-click time the second press on the same spot comes as a double click.
    int repeats = 0;
    // The agent reports the double click to the pane as a plain press. Without that the pane would
    // start no timer, and the button would look pressed while nothing repeated.
    SendMessageA(up, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
    EXPECT_EQ(zoom->HeldButton(), IDC_STEP_UP);
    ASSERT_TRUE(PumpUntil([&] { return repeats >= 2; }, 5000, zoom->Handle(), &repeats)) << "the hold repeats";
    SendMessageA(up, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    PumpFor(Interval() * 3);
    // The short first click added nothing, so the total equals the repeats of the second press
    // alone.
    EXPECT_EQ(zooms(), static_cast<size_t>(repeats)) << "one command per repeat, none on release";
    EXPECT_EQ(zoom->SwallowedButton(), 0);
}

TEST(DlgPaneRepeat, WithTheRealMouseAHoldDraggedOffTheButtonDropsNothingLater) {
    Frame f;
    std::unique_ptr<DlgPane> zoom(MakePane(PaneZoom, f.view.window));
    // Real input goes to whatever window lies under the pointer, so the pane is put on top at a
    // known place before the button's screen position is read.
    SetWindowPos(zoom->Handle(), HWND_TOPMOST, 300, 300, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(zoom->Handle());
    HWND up = zoom->Item(IDC_STEP_UP);
    RECT r;
    GetWindowRect(up, &r);
    const POINT on{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    RECT pane;
    zoom->WindowRect(pane);
    // Beyond the pane's lower right corner, and so outside the button as well as the pane.
    const POINT off{pane.right + 40, pane.bottom + 40};
    auto zooms = [&] { return f.view.Of(vm::Zoom).size(); };
    auto pushed = [&] { return (SendMessageA(up, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; };

    RealMouse(on, MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(PumpUntil([&] { return zooms() >= 1; }, 5000)) << "the hold repeats";
    // Under Wine the desktop process may replay the pointer's previous place after the move (see the README), which
    // brings the pointer back onto the held button for the button, though not always for GetCursorPos; as a hand
    // would, the move off is made again while the button stays pushed.
    RealMouse(off, 0);
    DWORD moved = GetTickCount();
    // The wait asks the button itself whether it is still pushed, because that state is what
    // decides at the release whether a click follows. The move is repeated at most once in 150 ms.
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (!pushed())
                return true;
            if (GetTickCount() - moved >= 150) {
                RealMouse(off, 0);
                moved = GetTickCount();
            }
            return false;
        },
        5000))
        << "dragged off, the button pops out";
    RealMouse(off, MOUSEEVENTF_LEFTUP);
    // The release comes through the queue; the pane stopping its repeat timer is the sign that it
    // has arrived.
    ASSERT_TRUE(PumpUntil([&] { return !zoom->RepeatTimerRunning(); }, 5000));
    EXPECT_EQ(zoom->SwallowedButton(), 0);
    // Read only after the release: the pane goes on repeating while the button is held, even with
    // the pointer dragged off it, so an earlier count could still grow.
    const size_t held = zooms();

    // The next hold, away from the first press so that it is not a double-click: every repeat counts, and its
    // release on the button adds nothing.
    const POINT again{r.left + 2, r.top + 2};
    // Two presses make a double click only when they are close together. Being further apart than
    // the full width of the double-click area is more than enough: for a width of 4 pixels the
    // second press must be over 4 away.
    ASSERT_GT(on.x - again.x, GetSystemMetrics(SM_CXDOUBLECLK));
    int repeats = 0;
    RealMouse(again, MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(PumpUntil([&] { return repeats >= 2; }, 5000, zoom->Handle(), &repeats));
    EXPECT_EQ(zooms(), held + repeats);
    RealMouse(again, MOUSEEVENTF_LEFTUP);
    // The counter is passed on here too, since more timer messages may be dispatched before the
    // queued release is handled. Each of them issues a command and must be counted.
    ASSERT_TRUE(PumpUntil([&] { return !zoom->RepeatTimerRunning(); }, 5000, zoom->Handle(), &repeats));
    ASSERT_TRUE(PumpUntil([&] { return zoom->SwallowedButton() == 0; }, 5000)) << "the button's click was dropped";
    EXPECT_EQ(zooms(), held + repeats);
}

TEST(DlgPane, ActivationBringsThePointerIntoThePane) {
    Frame f;
    std::unique_ptr<DlgPane> pane(MakePane(PaneSpecial, f.view.window));
    // The pane ignores activation while hidden, so it is shown first. Showing it may activate it
    // and move the pointer, which is why the pointer is placed outside only afterwards.
    SetWindowPos(pane->Handle(), nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    PlacePointer({20, 20});
    pane->Send(WM_ACTIVATE, WA_ACTIVE, 0);
    RECT r;
    pane->WindowRect(r);
    POINT p;
    GetCursorPos(&p);
    // Halved and rounded in the same way as in DlgPane::Activated: for edges at 300 and 421 both
    // give 300 + 60 = 360.
    EXPECT_EQ(p.x, r.left + (r.right - r.left) / 2);
    EXPECT_EQ(p.y, r.top + (r.bottom - r.top) / 2);
    PlacePointer({r.left + 3, r.top + 3}); // already inside: stays
    pane->Send(WM_ACTIVATE, WA_ACTIVE, 0);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, r.left + 3);
}

TEST(ViewControlPanel, TheViewMakesTheRootPaneAndAllPanesOnItsFirstMessage) {
    InstallControlPanel();
    // Kept outside the block so that the handle can be tested after the view and its panes are
    // gone.
    HWND root = nullptr;
    {
        ViewWindow vw(400, 300);
        PumpFor(50); // the posted 1231
        ThreeDView &v = *vw.view;
        ASSERT_TRUE(v.controlPanel);
        root = v.controlPanel->Handle();
        char caption[32] = "";
        GetWindowTextA(root, caption, sizeof caption);
        EXPECT_STREQ(caption, "Control");
        EXPECT_FALSE(IsWindowVisible(root));
        EXPECT_TRUE(GetWindowLongA(root, GWL_EXSTYLE) & WS_EX_TOPMOST);
        // 1 + 5 + 5 + 2 = 13. Each pane registers itself during its initialisation, so the number
        // must follow when a pane is added or removed.
        EXPECT_EQ(v.listeners.Count(), 13) << "the root, its five panes, Display's five and Edit's two";
        // The position in this message is in screen coordinates, and the root's top left corner
        // goes exactly there.
        vw.view->Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(vw.window), MAKELPARAM(120, 80));
        EXPECT_TRUE(IsWindowVisible(root));
        RECT r;
        GetWindowRect(root, &r);
        EXPECT_EQ(r.left, 120);
        EXPECT_EQ(r.top, 80);
    }
    EXPECT_FALSE(IsWindow(root)) << "the panes go with the view";
    // The factory belongs to the class, not to one view, so it is taken back here; otherwise views
    // made by later tests would use it too.
    ThreeDView::SetControlPanelFactory(nullptr);
}

TEST(ViewControlPanel, TheRootShownAgainByTheViewIsNotHiddenByAnOldTimer) {
    // After opening a sub-pane the root counts four seconds to hide; the user bringing it back through the view
    // asks for it anew, so it stays.
    InstallControlPanel();
    {
        ViewWindow vw(400, 300);
        PumpFor(50); // the posted 1231
        // The inner cast takes the plain pointer out of the smart one, the outer one checks that
        // it is a ControlPanel. The view remains the owner.
        auto *root = dynamic_cast<ControlPanel *>(static_cast<WindowPort *>(vw.view->controlPanel));
        ASSERT_TRUE(root);
        struct Case {
            const char *how;
            void (*bringBack)(HWND view);
        };
        // The cases reach ShownOrMoved by different routes: the first moves a root that is already
        // visible, the other two show one that was hidden. Either a move or a show must stop the
        // timer.
        const Case cases[] = {
            {"a right click elsewhere while it is up", [](HWND v) { RightClick(v, 200, 150); }},
            {"a click in the view hides it, a right click on the same spot shows it",
             [](HWND v) {
                 LeftClick(v, 5, 5);
                 RightClick(v, 120, 80);
             }},
            {"a click in the view hides it, the menu key shows it",
             [](HWND v) {
                 LeftClick(v, 5, 5);
                 // A position of -1 marks a context menu asked for from the keyboard, where there
                 // is no click point.
                 SendMessageA(v, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(v), -1);
             }},
        };
        DWORD opened = 0;
        for (const Case &c : cases) {
            RightClick(vw.window, 120, 80);
            ASSERT_TRUE(root->IsVisible()) << c.how;
            root->Send(WM_COMMAND, MAKEWPARAM(IDC_OPEN_DISPLAY, BN_CLICKED), 0);
            // The opening is posted, so the timer starts only while messages are pumped. Bringing
            // the root back before that would test nothing, as there would be no timer to stop.
            ASSERT_TRUE(PumpUntil([&] { return root->HideTimerRunning(); }, 2000)) << c.how;
            opened = GetTickCount();
            c.bringBack(vw.window);
            EXPECT_TRUE(root->IsVisible()) << c.how;
            EXPECT_FALSE(root->HideTimerRunning()) << c.how;
        }
        // Counted from the last round's opening. The timers of the earlier rounds would have run
        // out by then too, so one wait of 4000 + 600 ms covers all the cases.
        PumpUntil(opened + DlgPane::HideAfterOpening + 600);
        EXPECT_TRUE(root->IsVisible()) << "still there after the four seconds";
        EXPECT_TRUE(root->subPanes[PaneDisplay]->IsVisible());
    }
    ThreeDView::SetControlPanelFactory(nullptr);
}

TEST(ViewControlPanel, WithTheRealMouseTheRootShownAgainStays) {
    InstallControlPanel();
    {
        ViewWindow vw(800, 600);
        // With the view at the screen's origin, the screen points used below fall inside it.
        SetWindowPos(vw.window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
        SetForegroundWindow(vw.window);
        PumpFor(50); // the posted 1231
        auto *root = dynamic_cast<ControlPanel *>(static_cast<WindowPort *>(vw.view->controlPanel));
        ASSERT_TRUE(root);
        auto rightClick = [](POINT at) {
            RealMouse(at, MOUSEEVENTF_RIGHTDOWN);
            RealMouse(at, MOUSEEVENTF_RIGHTUP);
        };
        // True only when the root is visible with its top left corner exactly at `p`, which tells
        // a root shown again at a new point from one that merely stayed up.
        auto at = [&](POINT p) {
            RECT r;
            root->WindowRect(r);
            return root->IsVisible() && r.left == p.x && r.top == p.y;
        };
        // The points are far apart, so that neither the root nor the Display pane opened near the
        // first one covers the second.
        const POINT first{20, 20};
        const POINT second{700, 500};
        rightClick(first);
        ASSERT_TRUE(PumpUntil([&] { return at(first); }, 5000)) << "a right click shows the root at the pointer";
        root->Send(WM_COMMAND, MAKEWPARAM(IDC_OPEN_DISPLAY, BN_CLICKED), 0);
        ASSERT_TRUE(PumpUntil([&] { return root->HideTimerRunning(); }, 2000));
        const DWORD opened = GetTickCount();
        // The panes stay on top of other windows and would take a real click meant for the view,
        // so this is checked before the click is made.
        ASSERT_EQ(WindowFromPoint(second), vw.window) << "the second click lands in the view";
        rightClick(second);
        ASSERT_TRUE(PumpUntil([&] { return at(second); }, 5000)) << "shown again at the pointer";
        PumpUntil(opened + DlgPane::HideAfterOpening + 600);
        // The position is checked again along with the visibility: the root must neither have been
        // hidden by the first opening's timer nor have moved since the second click.
        EXPECT_TRUE(at(second)) << "still there after the four seconds";
    }
    ThreeDView::SetControlPanelFactory(nullptr);
}
