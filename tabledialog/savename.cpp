/*
 * Asks for a save-file name through the common Windows dialog unless a replacement is installed.
 * Callers go through CurrentSaveNameDialog, which makes that choice anew at each call.
 */
#include "tabledialog/savename.h"

#include <commdlg.h>
#include <cstring>

SaveNameDialog::~SaveNameDialog() = default;

namespace {
class CommonSaveNameDialog : public SaveNameDialog {
  public:
    bool Ask(HWND owner, const char *title, const char *filter, string &name) override {
        char buffer[MAX_PATH] = "";
        lstrcpynA(buffer, name.c_str(), MAX_PATH);
        OPENFILENAMEA ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filter;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = buffer;
        ofn.nMaxFile = MAX_PATH;
        ofn.lpstrTitle = title;
        // OFN_NOCHANGEDIR keeps browsing from moving the process's current directory, on which
        // relative names depend.
        ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES | OFN_NOCHANGEDIR;
        // Cancel and failure both leave `name` as it came.
        if (!GetSaveFileNameA(&ofn))
            return false;
        name = string(buffer);
        return true;
    }
};

SaveNameDialog *replacement = nullptr;
} // namespace

SaveNameDialog *SetSaveNameDialog(SaveNameDialog *dialog) {
    SaveNameDialog *previous = replacement;
    // The pointer is borrowed: the dialog must outlive its installation.
    replacement = dialog;
    return previous;
}

SaveNameDialog &CurrentSaveNameDialog() {
    static CommonSaveNameDialog common;
    return replacement ? *replacement : common;
}
