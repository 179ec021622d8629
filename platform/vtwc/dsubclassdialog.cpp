/*
 * Puts an object over an existing dialog window, splitting WM_COMMAND into code, id and control
 * for Command and passing other messages on.
 */
#include "platform/vtwc/dsubclassdialog.h"

DSubclassDialog::DSubclassDialog(HWND window) : DSubclassWindow(window, 1) { deleteWithWindow = false; }

DSubclassDialog::~DSubclassDialog() = default;

bool DSubclassDialog::Attach(HWND window) {
    // Must come first: Subclassing refuses an object that is still marked as subclassed.
    Desubclassing();
    SetHandle(window);
    return Subclassing();
}

LRESULT DSubclassDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND)
        return Command(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam));
    return DefaultProcessing(message, wParam, lParam);
}

LRESULT DSubclassDialog::Command(int code, int id, HWND control) {
    return DefaultProcessing(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}
