#pragma once
// The second-level panes that open panes of their own: Display (OSD, Sight, Window, Stars, Zoom) and Edit
// (the clipboard commands, with the Paste and Text panes).
#include "controlpanel/dlgpane.h"

class PanelDisplay : public DlgPane {
  public:
    explicit PanelDisplay(HWND target);
    LRESULT InitDialog() override;
    LRESULT Command(int code, int id, HWND control) override;

    // OSD, Sight, Window, Stars, Zoom.
    ptr<WindowPort> subPanes[5];
};

class PanelEdit : public DlgPane {
  public:
    explicit PanelEdit(HWND target);
    LRESULT InitDialog() override;
    // Clear, Copy and Paste go to the main window and hide the pane; Text opens the Text pane beside it.
    LRESULT Command(int code, int id, HWND control) override;

    ptr<WindowPort> paste;
    ptr<WindowPort> text;
};
