#include "controlpanel/dlgpane.h"

#include "appframe/vtapp/frame.h"
#include "controlpanel/buttonagent.h"
#include "controlpanel/panelresources.h"
#include "controlpanel/repeatinterval.h"
#include "platform/lumeor/lumeor.h"
#include "view/viewmessages.h"

DlgPane::DlgPane(HWND target, const char *templateName)
    : DDialog(GetModuleHandleA(nullptr), templateName), target(target) {}

DlgPane::~DlgPane() {
    HWND window = Handle();
    if (window && ::IsWindow(window))
        SendMessageA(target, vm::RegisterListener, 0, reinterpret_cast<LPARAM>(window));
    hideTimer = nullptr;
    repeatTimer = nullptr;
    // The window goes before the icons it shows.
    if (window && ::IsWindow(window) && FromHandle(window) == this) {
        Unbind();
        DestroyWindow(window);
    }
    for (HICON icon : icons)
        DestroyIcon(icon);
}

HWND DlgPane::MainWindow() const { return target ? GetAncestor(target, GA_ROOT) : nullptr; }

HICON DlgPane::LoadIcon(const char *name, int w, int h) {
    auto icon = static_cast<HICON>(LoadImageA(Instance(), name, IMAGE_ICON, w, h, 0));
    if (icon)
        icons.push_back(icon);
    return icon;
}

void DlgPane::SetButtonIcon(int id, const char *name, int w, int h) {
    if (HICON icon = LoadIcon(name, w, h))
        SendItem(id, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
}

void DlgPane::MakeRepeating(int id) {
    if (HWND button = Item(id))
        new ButtonAgent(button, ButtonMouseMessage); // deleted by the library with its button
}

void DlgPane::SetUpStepButtons(const char *downIcon, const char *upIcon) {
    SetButtonIcon(IDC_STEP_DOWN, downIcon, 10, 10);
    SetButtonIcon(IDC_STEP_RESET, ICO_RESET, 10, 10);
    SetButtonIcon(IDC_STEP_UP, upIcon, 10, 10);
    MakeRepeating(IDC_STEP_DOWN);
    MakeRepeating(IDC_STEP_UP);
}

bool DlgPane::SendStep(int id, UINT message) const {
    WPARAM step;
    switch (id) {
    case IDC_STEP_UP:
        step = 1;
        break;
    case IDC_STEP_RESET:
        step = 0;
        break;
    case IDC_STEP_DOWN:
        step = static_cast<WPARAM>(-1);
        break;
    default:
        return false;
    }
    SendTarget(message, step);
    return true;
}

void DlgPane::StartHideTimer(UINT ms) { hideTimer = new DTimer(Handle(), HideTimerId, ms); }

LRESULT DlgPane::InitDialog() {
    const LRESULT result = DDialog::InitDialog();
    VTAPP_CHECK(LumeoModelessDialog(Handle()));
    Send(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIcon(ICO_PANE, 32, 32)));
    Send(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(LoadIcon(ICO_PANE, 16, 16)));
    SendMessageA(target, vm::RegisterListener, 1, reinterpret_cast<LPARAM>(Handle()));
    return result;
}

LRESULT DlgPane::EndDialog(INT_PTR) {
    Show(SW_HIDE);
    return TRUE;
}

bool DlgPane::OpenSubPane(WindowPort *subPane, int mode) {
    if (!subPane)
        return false;
    Post(OpenSubPaneMessage, static_cast<WPARAM>(mode), reinterpret_cast<LPARAM>(subPane->Handle()));
    return true;
}

void DlgPane::PopUp() {
    if (IsVisible())
        return;
    Show(SW_SHOWNA);
    StartHideTimer(HideAfterPopUp);
}

LRESULT DlgPane::DialogMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ACTIVATE:
        if (LOWORD(wParam) != 0 && IsVisible())
            Activated();
        break;
    case WM_COMMAND:
        if (swallowedButton != 0 && LOWORD(wParam) == swallowedButton) {
            swallowedButton = 0; // the click that ends a hold: its command has been repeated already
            return 1;
        }
        StopHideTimer();
        break;
    case WM_SYSCOMMAND:
        StopHideTimer();
        break;
    case WM_TIMER:
        if (wParam == HideTimerId) {
            if (hideTimer) {
                Show(SW_HIDE);
                hideTimer = nullptr;
            }
            return 1;
        }
        if (wParam == RepeatTimerId) {
            if (heldButton != 0)
                Send(WM_COMMAND, MAKEWPARAM(heldButton, 0), 0);
            return 1;
        }
        break;
    case OpenSubPaneMessage:
        ShowSubPane(static_cast<int>(wParam), reinterpret_cast<HWND>(lParam));
        return 1;
    case ButtonMouseMessage:
        ButtonMouse(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 1;
    case WM_WINDOWPOSCHANGED:
        ShownOrMoved(*reinterpret_cast<const WINDOWPOS *>(lParam));
        break;
    }
    return DDialog::DialogMessage(message, wParam, lParam);
}

void DlgPane::Activated() {
    // A pane activated from the keyboard or by its opener brings the pointer along.
    POINT cursor;
    RECT rect;
    if (!GetCursorPos(&cursor) || !WindowRect(rect))
        return;
    if (!PtInRect(&rect, cursor))
        SetCursorPos(rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2);
}

void DlgPane::ShowSubPane(int mode, HWND subPane) {
    if (!subPane || !::IsWindow(subPane))
        return;
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    SetWindowPos(subPane, nullptr, cursor.x, cursor.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    SetFocus(subPane);
    // Activation brings a window to the top on Windows; Wine without a window manager leaves a pane that was
    // already open under its opener, where the opener would catch the clicks meant for it.
    BringWindowToTop(subPane);
    if (mode == 1)
        StartHideTimer(HideAfterOpening);
}

void DlgPane::ShownOrMoved(const WINDOWPOS &pos) {
    // Shown or moved by its opener or by the view: the user has just asked for this pane, so a hide timer from
    // its last use must not take it away. The pane never shows or moves itself except in PopUp, which starts
    // its own timer after showing.
    if ((pos.flags & SWP_SHOWWINDOW) || !(pos.flags & SWP_NOMOVE))
        StopHideTimer();
}

void DlgPane::ButtonMouse(UINT mouseMessage, int id, HWND button) {
    if (mouseMessage == WM_LBUTTONDOWN) {
        // Any click of an earlier release has come and gone by now (a button sends it while handling the up).
        swallowedButton = 0;
        heldButton = id;
        if (!repeatTimer) {
            DWORD speed = 0;
            const int ms = SystemParametersInfoA(SPI_GETKEYBOARDSPEED, 0, &speed, 0)
                               ? RepeatInterval(static_cast<int>(speed))
                               : DefaultRepeatInterval;
            repeatTimer = new DTimer(Handle(), RepeatTimerId, static_cast<UINT>(ms));
        }
    } else if (mouseMessage == WM_LBUTTONUP) {
        // Read before the button handles the up: only a button still pushed sends its click, so one released
        // off the button must not leave the next command of that id to be dropped.
        const bool clickFollows = button && (SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
        swallowedButton = clickFollows ? heldButton : 0;
        heldButton = 0;
        repeatTimer = nullptr;
    }
}
