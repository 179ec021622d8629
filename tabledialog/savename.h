#pragma once
// The save-file dialog the structure pages browse with, replaceable so that tests can answer it.
#include "foundation/containers.h"

#include <windows.h>

class SaveNameDialog {
  public:
    virtual ~SaveNameDialog();
    // Asks for a file name starting from `name`; `filter` is the dialog's pair list (double-NUL terminated).
    // True with the chosen name in `name` on OK.
    virtual bool Ask(HWND owner, const char *title, const char *filter, string &name) = 0;
};

// Installs `dialog` (null: the common dialog) and returns the previous replacement.
SaveNameDialog *SetSaveNameDialog(SaveNameDialog *dialog);
SaveNameDialog &CurrentSaveNameDialog();
