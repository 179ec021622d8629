#pragma once
// Hidden windows for the tests of this folder: a top-level "STATIC" parent that records nothing and gets
// destroyed at scope end.
#include <windows.h>

class ScopedWindow {
  public:
    explicit ScopedWindow(const char *className = "STATIC", DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr,
                          int id = 0)
        : window(CreateWindowExA(0, className, "", style, 10, 10, 200, 150, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
                                 nullptr)) {}
    ScopedWindow(const ScopedWindow &) = delete;
    ScopedWindow &operator=(const ScopedWindow &) = delete;
    ~ScopedWindow() {
        if (IsWindow(window))
            DestroyWindow(window);
    }
    HWND get() const { return window; }

  private:
    HWND window;
};

// Dispatches every message of this thread for `milliseconds`.
inline void PumpFor(DWORD milliseconds) {
    DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < milliseconds) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(1);
    }
}
