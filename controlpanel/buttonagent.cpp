#include "controlpanel/buttonagent.h"

ButtonAgent::ButtonAgent(HWND button, UINT report) : DSubclassWindow(button, 1), report(report) {}

LRESULT ButtonAgent::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK) {
        HWND button = Handle();
        // A quick second press arrives as a double click, which the button handles as a press: so does the pane.
        const UINT reported = message == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : message;
        const WPARAM what = MAKEWPARAM(reported, ::GetWindowLongA(button, GWL_ID));
        SendMessageA(::GetParent(button), report, what, reinterpret_cast<LPARAM>(button));
    }
    return DSubclassWindow::HandleMessage(message, wParam, lParam);
}
