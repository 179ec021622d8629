#include "app/modalscope.h"

namespace {

struct Search {
    HWND mainWindow;
    std::vector<HWND> *found;
};

// The panes: the thread's other dialog windows that take input (they have no owner, so the modal loop's
// disabling of the main window does not reach them).
BOOL CALLBACK CollectPanes(HWND window, LPARAM data) {
    auto &search = *reinterpret_cast<Search *>(data);
    char type[16] = "";
    GetClassNameA(window, type, sizeof type);
    if (window != search.mainWindow && lstrcmpA(type, "#32770") == 0 && IsWindowEnabled(window))
        search.found->push_back(window);
    return TRUE;
}

} // namespace

ModalScope::ModalScope(HWND mainWindow, HWND view) : topmost(view) {
    if (!mainWindow)
        return;
    Search search{mainWindow, &disabled};
    EnumThreadWindows(GetCurrentThreadId(), CollectPanes, reinterpret_cast<LPARAM>(&search));
    for (HWND window : disabled)
        EnableWindow(window, FALSE);
}

ModalScope::~ModalScope() {
    for (HWND window : disabled)
        if (IsWindow(window))
            EnableWindow(window, TRUE);
}
