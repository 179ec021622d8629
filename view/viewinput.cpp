// The view's messages, commands and mouse input, its listeners and its control panel window.
#include "view/statewords.h"
#include "view/threedview.h"
#include "view/viewmessages.h"

namespace {
// One factory serves every view in the program. While it is null, CreateControlPanel makes no
// panel and the view works without one.
ThreeDView::ControlPanelFactory controlPanelFactory = nullptr;
} // namespace

void ThreeDView::SetControlPanelFactory(ControlPanelFactory factory) { controlPanelFactory = factory; }

LRESULT ThreeDView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The base class sees each message first, and its result is the answer of the cases below that
    // return base. The other cases replace that answer, but the base handling has run by then.
    const LRESULT base = DControl::HandleMessage(message, wParam, lParam);
    switch (message) {
    case WM_SETFOCUS:
        SetActiveWindow(Handle());
        // Keys released while a dialog or another window had the focus never reached the view.
        UpdateKeyHint(HeldModifiers(), false);
        return 0;
    case WM_CONTEXTMENU:
        ContextMenu(lParam);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        EndSplash();
        // A key press forces the hint line to show, whereas a release passes false and only
        // updates a hint that already follows the keys.
        UpdateKeyHint(CurrentModifiers(), true);
        return base;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        UpdateKeyHint(CurrentModifiers(), false);
        return base;
    case WM_TIMER:
        if (wParam == SplashTimerId)
            EndSplash();
        return 0;
    case WM_LBUTTONDOWN:
        // The press has to begin before the drawing, so that the capture is taken and later moves
        // count as part of it.
        BeginPress();
        MouseDraw(wParam, lParam);
        return base;
    case WM_MOUSEMOVE:
        if (pressHeld)
            MouseDraw(wParam, lParam);
        return base;
    case WM_LBUTTONUP:
        EndPress();
        MouseDraw(wParam, lParam);
        return base;
    case WM_CAPTURECHANGED:
        // The message names the window that gains the capture. If that is this view, the press
        // goes on; for another window or null it is over.
        if (reinterpret_cast<HWND>(lParam) != Handle())
            pressHeld = false;
        return base;
    case WM_COPY:
        Copy();
        return 0;
    case WM_PASTE:
        // Kind 0 leaves the choice among the formats on the clipboard to Paste. The sender of
        // WM_PASTE gets 0, while vm::Paste itself returns the kind that was pasted.
        Send(vm::Paste, 0);
        return 0;
    case WM_CLEAR:
        Send(vm::ClearAll);
        return 0;
    case vm::Load:
        return LoadFile(reinterpret_cast<const char *>(wParam)) ? 1 : 0;
    case vm::Save:
        return SaveFile(reinterpret_cast<const char *>(wParam)) ? 1 : 0;
    case vm::CreateControlPanel:
        CreateControlPanel();
        return base;
    case vm::SetListenersTopmost:
        SetListenersTopmost(wParam != 0);
        return 0;
    case vm::RegisterListener:
        RegisterListener(wParam != 0, reinterpret_cast<HWND>(lParam));
        return 0;
    case vm::GetPath:
        // The result is a pointer into this process's memory that comes from path, not a copy for
        // the caller to free. An empty path gives 0.
        return path.IsEmpty() ? 0 : reinterpret_cast<LRESULT>(path.c_str());
    case vm::GetModified:
        return modified ? 1 : 0;
    case vm::ClearAll:
        ClearAll();
        return 1;
    case vm::GetOsdModes:
        return static_cast<LRESULT>(OsdModes(static_cast<unsigned>(wParam)));
    case vm::SetOsdModes:
        return SetOsdModes(wParam, lParam);
    case vm::GetSight:
        return static_cast<LRESULT>(SightBits(SightState{sightShapes, sightFrames, sightOn}, wParam));
    case vm::SetSight:
        return SetSight(wParam, lParam);
    case vm::GetStarDisplay:
        return static_cast<LRESULT>(StarDisplayOffBits(colorOn, brightnessOn, wParam));
    case vm::SetStarDisplay:
        return SetStarDisplay(wParam, lParam);
    case vm::StarSize:
        StarSizeMessage(static_cast<int>(wParam));
        return 0;
    case vm::Zoom:
        ZoomMessage(static_cast<int>(wParam));
        return 0;
    case vm::Paste:
        return Paste(static_cast<unsigned>(wParam));
    case vm::PasteScale:
        PasteScale(static_cast<int>(wParam));
        return 0;
    case vm::GetPastedText:
        return reinterpret_cast<LRESULT>(pastedText.Get());
    case vm::SetPastedText:
        SetPastedText(reinterpret_cast<const char *>(lParam));
        return 0;
    case vm::TextFormat:
        TextFormat(wParam, lParam);
        return 0;
    default:
        return base;
    }
}

// Commit and Drop end here only when their paste function returns true. Everything else, including
// moves and transforms already carried out, also goes on to the base class.
LRESULT ThreeDView::Command(int code, int id, HWND control) {
    if (id == cmd::Commit) {
        if (CommitPaste())
            return 0;
    } else if (id == cmd::Drop) {
        if (DropPaste())
            return 0;
    } else if (!MoveByCommand(id) && !TransformByCommand(id)) {
        // Reached only when the id is neither a move nor a transform, because those two functions
        // act on the ids they recognise while being asked.
        if (id == cmd::TestGrid) {
            AddTestGrid();
            Redraw();
        } else if (id == cmd::JumpToCenter) {
            JumpToCenter();
        }
    }
    return DControl::Command(code, id, control);
}

void ThreeDView::EndSplash() {
    // A non-empty splash group is the flag for a running splash. Keys, drawing and the context
    // menu all call this again and again; without the test each call would put the panels and the
    // sight back to their starting look.
    if (splashGroup.Count() == 0)
        return;
    splashTimer = nullptr;
    splashGroup.Clear();
    // These go through messages, so the usual setters run and the listeners hear of the change.
    // The group is already empty, so a call that comes back here returns at once.
    Send(vm::SetOsdModes, 0x80003333, vm::OsdAllNormal);
    // The mask covers the shape bits but neither the frame count in the low 16 bits nor the off
    // bit 0x80000, so those stay as they were. The value 0x30000 gives shapes 3.
    Send(vm::SetSight, 0x80070000, 0x30000);
}

void ThreeDView::Notify(UINT message, WPARAM wParam, LPARAM lParam) {
    // A copy: a listener may register or unregister windows while it is told.
    const vec<HWND> receivers(listeners);
    for (HWND window : receivers)
        SendMessageA(window, message, wParam, lParam);
}

// A window is listed at most once: adding a listed one or removing an unlisted one does nothing.
// The search stops at the first match.
void ThreeDView::RegisterListener(bool add, HWND window) {
    int at = -1;
    for (int i = 0; i < listeners.Count() && at < 0; ++i)
        if (listeners[i] == window)
            at = i;
    if (add && at < 0) {
        const int slot = listeners.Insert(-1);
        if (slot >= 0)
            listeners[slot] = window;
    } else if (!add && at >= 0) {
        listeners.Delete(at);
    }
}

// Only the stacking order changes. The flags make the system ignore the zero position and size and
// keep the focus where it is.
void ThreeDView::SetListenersTopmost(bool topmost) {
    for (HWND window : listeners)
        SetWindowPos(window, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void ThreeDView::CreateControlPanel() {
    // With no factory, or one that returns null, any panel from before stays in place.
    WindowPort *panel = controlPanelFactory ? controlPanelFactory(Handle()) : nullptr;
    if (panel) {
        SetWindowPos(panel->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        controlPanel = panel;
    }
    // Creating a window can move the focus, so the view takes it back to go on receiving keys.
    SetFocus(Handle());
}

void ThreeDView::ContextMenu(LPARAM point) {
    EndSplash();
    if (!controlPanel)
        return;
    // A point of -1 means the menu was asked for from the keyboard, so there is no pointer
    // position; the panel shows where it last stood.
    if (point == -1) {
        SetWindowPos(controlPanel->Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
        return;
    }
    SetWindowPos(controlPanel->Handle(), HWND_TOPMOST, LOWORD(point), HIWORD(point), 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

void ThreeDView::BeginPress() {
    // Held until the release or the loss of capture: a button that went down in another window (the second click of
    // a dialog's double-click) or a button state the view never saw go down draws nothing.
    pressHeld = true;
    SetCapture(Handle());
}

void ThreeDView::EndPress() {
    pressHeld = false;
    if (GetCapture() == Handle())
        ReleaseCapture();
}

// Shared by press, move and release. A release normally arrives without MK_LBUTTON in its keys, so
// it adds no star.
void ThreeDView::MouseDraw(WPARAM keys, LPARAM point) {
    // Only the left button alone draws: with Shift, Ctrl or another button held the pointer only points.
    if (keys != MK_LBUTTON)
        return;
    EndSplash();
    if (controlPanel)
        controlPanel->Show(SW_HIDE);
    AddStarAt(LOWORD(point), HIWORD(point));
}

void ThreeDView::AddStarAt(int sx, int sy) {
    RECT client;
    ClientRect(client);
    const int w = client.right - client.left, h = client.bottom - client.top;
    // The view's middle is the origin: in a 200 x 150 client area a click at (30, 140) gives x =
    // 30 - 100 = -70 and y = 140 - 75 = 65.
    mainGroup.AddPoint(sx - w / 2, sy - h / 2, focalDistance);
    // Right and bottom edges are exclusive, so this repaints 2 x 2 pixels: for a click at (61,
    // 33), columns 60 and 61 and rows 32 and 33.
    const RECT square{sx - 1, sy - 1, sx + 1, sy + 1};
    InvalidateRect(Handle(), &square, FALSE);
    UpdateStatus();
    panels[0]->Invalidate(false);
}

void ThreeDView::ClearAll() {
    position = Vector3{0, 0, 0};
    rotation = Vector3{0, 0, 0};
    path = string("");
    name = string("");
    pastedText = aref<char>();
    pastedPicture = iref<GdiObject>();
    previewGroup.Clear();
    // Sent after the preview and its sources are gone, but while the stars are still there.
    Notify(vm::PasteDropped, 0, 0);
    UpdateCamera(0, 0, 0, 0, 0, 0);
    ClearStars();
    // Comes last, so the view ends up unmodified whatever the steps above did to the flag.
    modified = false;
}

unsigned ThreeDView::OsdModes(unsigned mask) {
    OsdPanelState states[OsdEdgePanels];
    for (int i = 0; i < OsdEdgePanels; ++i)
        states[i] = OsdPanelState{panels[i]->IsVisible(), panels[i]->IsDotted()};
    // The leading :: picks the free function; without it the name would mean this member.
    return ::OsdModes(states, mask);
}

LRESULT ThreeDView::SetOsdModes(WPARAM mask, LPARAM modes) {
    // Taken before the loop changes the panels, since the sender is given the earlier modes under
    // its mask.
    const unsigned before = OsdModes(static_cast<unsigned>(mask));
    for (int i = 0; i < OsdEdgePanels; ++i) {
        switch (OsdChangeFor(i, static_cast<unsigned>(mask), static_cast<unsigned>(modes))) {
        case OsdChange::ShowText:
            panels[i]->Show(false);
            break;
        case OsdChange::ShowDots:
            panels[i]->Show(true);
            break;
        case OsdChange::Hide:
            panels[i]->SetVisible(false);
            break;
        case OsdChange::None:
            break;
        }
    }
    // The words go on exactly as received, including bits that mean nothing to the panels.
    // Listeners are told after the change, so one that asks back reads the new modes.
    Notify(vm::SetOsdModes, mask, modes);
    return static_cast<LRESULT>(before);
}

LRESULT ThreeDView::SetSight(WPARAM mask, LPARAM values) {
    // The bits are applied to a local copy and the members are written back afterwards, so
    // RebuildSight already works with the new frame count.
    SightState sight{sightShapes, sightFrames, sightOn};
    const unsigned before = SightBits(sight, static_cast<unsigned>(mask));
    const bool framesSet = ApplySightBits(sight, static_cast<unsigned>(mask), static_cast<unsigned>(values));
    sightShapes = sight.shapes;
    sightOn = sight.on;
    sightFrames = sight.frames;
    if (framesSet)
        RebuildSight(); // repaints when the sight shows
    Notify(vm::SetSight, mask, values);
    // RebuildSight has repainted only if the frame count was set and the sight is visible. Every
    // other case still needs a repaint here, for example switching the sight off.
    if (!(framesSet && IsSightVisible()))
        Redraw();
    return static_cast<LRESULT>(before);
}

LRESULT ThreeDView::SetStarDisplay(WPARAM mask, LPARAM offBits) {
    // Set bits mean off: 1 is colour and 2 is brightness. With only brightness off, mask 3 returns
    // 2.
    const unsigned before = StarDisplayOffBits(colorOn, brightnessOn, static_cast<unsigned>(mask));
    ApplyStarDisplay(colorOn, brightnessOn, static_cast<unsigned>(mask), static_cast<unsigned>(offBits));
    Notify(vm::SetStarDisplay, mask, offBits);
    Redraw();
    return static_cast<LRESULT>(before);
}
