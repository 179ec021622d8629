/*
 * Turns clicks on the buttons of four panes into messages for the main window or the view. Each
 * Command handles the ids it knows and returns TRUE, and leaves the rest to DlgPane. Commands are
 * sent, not posted, so the receiver has finished before the pane goes on.
 */
#include "controlpanel/commandpanes.h"

#include "controlpanel/panelresources.h"
#include "view/viewmessages.h"

namespace {
bool IsOneOf(int id, std::initializer_list<int> ids) {
    for (int i : ids)
        if (i == id)
            return true;
    return false;
}
} // namespace

PanelConstellation::PanelConstellation(HWND target) : DlgPane(target, DLG_CONSTELLATION) {}

LRESULT PanelConstellation::Command(int code, int id, HWND control) {
    if (!IsOneOf(id, {IDC_FILE_NEW, IDC_FILE_LOAD, IDC_FILE_SAVE, IDC_FILE_SAVE_AS, IDC_FILE_CLOSE}))
        return DlgPane::Command(code, id, control);
    SendMainCommand(id);
    // Hides only after the command has returned, so the pane stays visible while the main window
    // carries it out.
    Show(SW_HIDE);
    return TRUE;
}

PanelSpecial::PanelSpecial(HWND target) : DlgPane(target, DLG_SPECIAL) {}

LRESULT PanelSpecial::Command(int code, int id, HWND control) {
    if (!IsOneOf(id, {IDC_JUMP_TO_CENTER, IDC_RANDOM_JUMP, IDC_REFLECT_3D, IDC_INSIDE_OUT_4D}))
        return DlgPane::Command(code, id, control);
    SendMainCommand(id);
    Show(SW_HIDE);
    return TRUE;
}

PanelZoom::PanelZoom(HWND target) : DlgPane(target, DLG_ZOOM) {}

LRESULT PanelZoom::InitDialog() {
    const LRESULT result = DlgPane::InitDialog();
    // Also makes the outer two buttons repeat: while one is held, DlgPane's timer sends its
    // command to Command below again and again.
    SetUpStepButtons(ICO_DOWN, ICO_UP);
    return result;
}

LRESULT PanelZoom::Command(int code, int id, HWND control) {
    // SendStep sends nothing and returns false for an id that is no step button.
    return SendStep(id, vm::Zoom) ? TRUE : DlgPane::Command(code, id, control);
}

PanelWindow::PanelWindow(HWND target) : DlgPane(target, DLG_WINDOW) {}

LRESULT PanelWindow::InitDialog() {
    const LRESULT result = DlgPane::InitDialog();
    // The full-screen window is a popup: its style word is negative.
    SetChecked(IDC_FULL_SCREEN, ::GetWindowLongA(MainWindow(), GWL_STYLE) < 0);
    return result;
}

LRESULT PanelWindow::Command(int code, int id, HWND control) {
    if (id != IDC_FULL_SCREEN)
        return DlgPane::Command(code, id, control);
    SendMainCommand(IDM_FULL_SCREEN_TOGGLE);
    return TRUE;
}
