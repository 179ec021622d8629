#pragma once
// A scope around the main window's modal user interface (file dialogs, message boxes, the keys help): the control
// panel's panes lose their topmost state, so they cannot cover it, and take no input while it runs. The modal
// loop disables only the main window; the panes, windows without an owner, would go on taking clicks and send
// commands into the dialog's loop.
#include "foundation/topmost.h"

#include <windows.h>

#include <vector>

class ModalScope {
  public:
    ModalScope(HWND mainWindow, HWND view);
    ~ModalScope();
    ModalScope(const ModalScope &) = delete;
    ModalScope &operator=(const ModalScope &) = delete;

  private:
    TopMostControlRemover topmost;
    std::vector<HWND> disabled; // the panes that took input, disabled for the scope
};
