/*
 * Creates the sub-panes once at initialisation and opens them on request. Opening is posted by
 * OpenSubPane, so the pane appears only after Command has returned.
 */
#include "controlpanel/controlpanel.h"

#include "controlpanel/panefactory.h"
#include "controlpanel/panelresources.h"
#include "view/viewmessages.h"

ControlPanel::ControlPanel(HWND target) : DlgPane(target, DLG_CONTROL_PANEL) {}

LRESULT ControlPanel::InitDialog() {
    const LRESULT result = DlgPane::InitDialog();
    // Command indexes the array by the pane constants themselves, so these must run from 0 in the
    // order of the slots.
    for (int i = 0; i < 5; ++i)
        subPanes[i] = CreatePane(PaneFile + i, Target());
    return result;
}

LRESULT ControlPanel::Command(int code, int id, HWND control) {
    switch (id) {
    case IDC_OPEN_FILE:
        return OpenSubPane(subPanes[PaneFile], 1);
    case IDC_OPEN_DISPLAY:
        return OpenSubPane(subPanes[PaneDisplay], 1);
    case IDC_OPEN_EDIT:
        return OpenSubPane(subPanes[PaneEdit], 1);
    case IDC_OPEN_MOVEMENT:
        return OpenSubPane(subPanes[PaneMovement], 1);
    case IDC_OPEN_SPECIAL:
        return OpenSubPane(subPanes[PaneSpecial], 0); // the root stays beside the Special pane
    case IDC_EXIT:
        // Posted, so this handler returns before the main window starts to close.
        PostMessageA(MainWindow(), WM_COMMAND, MAKEWPARAM(cmd::Close, 0), 0);
        return TRUE;
    default:
        return DlgPane::Command(code, id, control);
    }
}
