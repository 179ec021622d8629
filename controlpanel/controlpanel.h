#pragma once
// The root pane "Control": opens the File, Display, Edit, Movement and Special panes, and ends the program.
#include "controlpanel/dlgpane.h"

class ControlPanel : public DlgPane {
  public:
    explicit ControlPanel(HWND target);

    // Creates the five sub-panes with this pane's target.
    LRESULT InitDialog() override;
    LRESULT Command(int code, int id, HWND control) override;

    // File, Display, Edit, Movement, Special.
    ptr<WindowPort> subPanes[5];
};
