#pragma once
// A scope around modal user interface (file dialogs, message boxes) so that the always-on-top control panel
// panes cannot cover it: the panes lose the topmost state for the scope's life.
#include <windows.h>

class TopMostControlRemover {
  public:
    // Message 1232 of the 3D view: set its listener windows topmost (wParam != 0) or not.
    static constexpr UINT SetListenersTopmost = 1232;

    explicit TopMostControlRemover(HWND view) : view(view) { Send(0); }
    TopMostControlRemover(const TopMostControlRemover &) = delete;
    TopMostControlRemover &operator=(const TopMostControlRemover &) = delete;
    ~TopMostControlRemover() { Send(1); }

  private:
    void Send(WPARAM topmost) {
        if (view)
            SendMessageA(view, SetListenersTopmost, topmost, 0);
    }
    HWND view;
};
