#include "controlpanel/buttonagent.h"

ButtonAgent::ButtonAgent(HWND button, UINT report) : DSubclassWindow(button, 1), report(report) {}

LRESULT ButtonAgent::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
        HWND button = Handle();
        const WPARAM what = MAKEWPARAM(message, ::GetWindowLongA(button, GWL_ID));
        SendMessageA(::GetParent(button), report, what, reinterpret_cast<LPARAM>(button));
    }
    return DSubclassWindow::HandleMessage(message, wParam, lParam);
}
