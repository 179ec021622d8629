#pragma once
// The panes whose buttons only issue commands: File and Special (to the main window), Zoom (to the view) and
// Window (the full-screen switch).
#include "controlpanel/dlgpane.h"

// "File": New, Load, Save, Save as and Close of the main window; the pane hides after each.
class PanelConstellation : public DlgPane {
  public:
    explicit PanelConstellation(HWND target);
    LRESULT Command(int code, int id, HWND control) override;
};

// "Special": jump to center, random jump, 3D and 4D reflection, through the main window (which warns before the
// random jump and the 4D reflection); the pane hides after each.
class PanelSpecial : public DlgPane {
  public:
    explicit PanelSpecial(HWND target);
    LRESULT Command(int code, int id, HWND control) override;
};

// "Zoom": ^ and v step the focal distance (held, they repeat), @ resets it.
class PanelZoom : public DlgPane {
  public:
    explicit PanelZoom(HWND target);
    LRESULT InitDialog() override;
    LRESULT Command(int code, int id, HWND control) override;
};

// "Window": the full-screen switch, checked when the main window was full screen at initialisation.
class PanelWindow : public DlgPane {
  public:
    explicit PanelWindow(HWND target);
    LRESULT InitDialog() override;
    LRESULT Command(int code, int id, HWND control) override;
};
