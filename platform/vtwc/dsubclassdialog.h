#pragma once
// A dialog window made by someone else (a property sheet's frame, a common dialog) seen through a subclass:
// the object sees the window's messages first and gets WM_COMMAND in a command handler. Unlike DSubclassWindow
// the object belongs to its creator: the window's end detaches it and never deletes it.
#include "platform/vtwc/dsubclasswindow.h"

#include <windows.h>

class DSubclassDialog : public DSubclassWindow {
  public:
    // `window` may be null; Attach binds the object to the dialog once it exists.
    explicit DSubclassDialog(HWND window = nullptr);
    ~DSubclassDialog() override;

    // Subclasses `window` (a previous window is released first). False when it cannot be subclassed.
    bool Attach(HWND window);

    // Dispatches WM_COMMAND to Command, everything else to the dialog's own procedure.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // 35: not handled here: the dialog's own procedure gets the command.
    virtual LRESULT Command(int code, int id, HWND control);
};
