#pragma once
// The base of the system's own window classes (the main window, the 3D view): WM_PAINT, WM_WINDOWPOSCHANGED,
// the scroll bars, WM_KEYDOWN, WM_COMMAND and WM_SETCURSOR arrive at their own virtual operations.
#include "platform/vtwc/dwindow.h"

#include <windows.h>

class DControl : public DWindow {
  public:
    // Options of SetOption.
    enum Option {
        // Answer WM_GETDLGCODE with DLGC_WANTALLKEYS, so that a parent whose keys go through the dialog manager
        // leaves this window's keys alone (no Tab, arrow or Enter handling).
        WantAllKeys = 1,
        // Take the keyboard focus when a mouse button is pressed in the window.
        FocusOnClick = 2,
    };

    // Points the window at DWindow::WindowProc.
    explicit DControl(HWND window);

    // The library's class defaults: cbSize, the module instance, the arrow cursor and DWindow::WindowProc; the
    // caller completes the class name (null here), its own procedure and the rest.
    static WNDCLASSEXA GetWndClass();

    // Applies the options before the object's HandleMessage sees the message.
    LRESULT ReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Dispatches the messages below to slots 33 to 39, everything else to DWindow's.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // 33: between BeginPaint and EndPaint, which the library does on WM_PAINT.
    virtual LRESULT Paint(RECT &update, PAINTSTRUCT &paint);
    // 34: the library's handling is DefaultProcessing of WM_WINDOWPOSCHANGED.
    virtual LRESULT WindowPosChanged(WINDOWPOS *position);
    // 35, 36: (scroll code, thumb position, scroll bar control or null).
    virtual LRESULT VScroll(int code, int position, HWND bar);
    virtual LRESULT HScroll(int code, int position, HWND bar);
    // 37: (virtual key, key flags).
    virtual LRESULT KeyDown(int key, LPARAM flags);
    // 38: WM_COMMAND as (HIWORD(wParam), LOWORD(wParam), (HWND)lParam).
    virtual LRESULT Command(int code, int id, HWND control);
    // 39: WM_SETCURSOR as (window under the cursor, hit-test code, mouse message).
    virtual LRESULT SetCursor(HWND window, int hitTest, int mouseMessage);

    // The control's own accelerator table, which the message loop uses for keys of this window and its
    // children. Not owned.
    void SetAccelerators(HACCEL table) { accelerators = table; }
    HACCEL Accelerators() const { return accelerators; }

    // `option` is WantAllKeys or FocusOnClick; `value` 0 switches it off. Other options are ignored.
    void SetOption(int option, int value);
    int GetOption(int option) const;

  private:
    HACCEL accelerators = nullptr;
    bool wantAllKeys = false;
    bool focusOnClick = false;
};
