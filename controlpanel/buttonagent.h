#pragma once
// Watches one push button of a pane and reports its left-button presses and releases to the pane before the
// button handles them, so that the pane can repeat the button's command while it is held.
#include "platform/vtwc/dsubclasswindow.h"

#include <windows.h>

class ButtonAgent : public DSubclassWindow {
  public:
    // Attached transparently (mode 1). Create with new: the library deletes the agent with its button.
    explicit ButtonAgent(HWND button, UINT report = 1425);

    // 31: WM_LBUTTONDOWN and WM_LBUTTONUP are first sent to the parent pane as `report` with
    // MAKEWPARAM(mouse message, button id) and the button window; then the button's own handling. A double click
    // is reported as a press.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    UINT report;
};
