/*
 * Creates the sub-panes of Display and Edit while the opener's own dialog is initialised, and
 * shows them when a button asks. Sub-panes get the opener's target, so they drive the same window.
 * Commands not handled here go on to DlgPane.
 */
#include "controlpanel/openerpanes.h"

#include "controlpanel/panefactory.h"
#include "controlpanel/panelresources.h"

PanelDisplay::PanelDisplay(HWND target) : DlgPane(target, DLG_DISPLAY) {}

LRESULT PanelDisplay::InitDialog() {
    const LRESULT result = DlgPane::InitDialog();
    for (int i = 0; i < 5; ++i)
        subPanes[i] = CreatePane(PaneOsd + i, Target());
    return result;
}

LRESULT PanelDisplay::Command(int code, int id, HWND control) {
    // Needs button ids and pane indices in the same order without gaps: id 2004 gives entry 2,
    // which was created as pane 5 + 2 = 7, the Window pane.
    if (id >= IDC_OPEN_OSD && id <= IDC_OPEN_ZOOM)
        return OpenSubPane(subPanes[id - IDC_OPEN_OSD], 1);
    return DlgPane::Command(code, id, control);
}

PanelEdit::PanelEdit(HWND target) : DlgPane(target, DLG_EDIT) {}

LRESULT PanelEdit::InitDialog() {
    const LRESULT result = DlgPane::InitDialog();
    paste = CreatePane(PanePaste, Target());
    text = CreatePane(PaneText, Target());
    return result;
}

LRESULT PanelEdit::Command(int code, int id, HWND control) {
    switch (id) {
    case IDC_EDIT_CLEAR:
    case IDC_EDIT_COPY:
    case IDC_EDIT_PASTE:
        SendMainCommand(id);
        Show(SW_HIDE);
        return TRUE;
    case IDC_OPEN_TEXT:
        return OpenSubPane(text, 0);
    default:
        return DlgPane::Command(code, id, control);
    }
}
