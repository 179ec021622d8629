/*
 * Answers the frame's platform questions with Windows calls and shows its boxes through
 * MessageBoxA.
 */
#include "appframe/vtapp/frame.h"

#include <windows.h>

namespace {
class MessageBoxPresenter : public BoxPresenter {
  public:
    int Present(WindowHandle owner, const char *text, const char *caption, unsigned type) override {
        return MessageBoxA(static_cast<HWND>(owner), text, caption, type);
    }
};
} // namespace

namespace frameos {

bool IsWindow(WindowHandle window) { return window && ::IsWindow(static_cast<HWND>(window)); }

string ModuleFileName(InstanceHandle instance) {
    char buffer[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(static_cast<HMODULE>(instance), buffer, MAX_PATH);
    // The count leaves out the ending null and is MAX_PATH when the name was cut; 0, a failure,
    // gives an empty text.
    return string(buffer, n < MAX_PATH ? n : MAX_PATH);
}

unsigned long ReadPlatformId() {
    OSVERSIONINFOA info = {};
    // GetVersionExA tells the record's layout by this size and fails without it.
    info.dwOSVersionInfoSize = sizeof info; // 148
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&info);
#pragma GCC diagnostic pop
    return info.dwPlatformId;
}

unsigned long LastError() { return GetLastError(); }

BoxPresenter &SystemPresenter() {
    static MessageBoxPresenter presenter;
    return presenter;
}

} // namespace frameos
