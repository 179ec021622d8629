#pragma once
// Helpers for tests with real windows: hidden windows (a top-level "STATIC" parent that records nothing and gets
// destroyed at scope end), real mouse input and message pumping.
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

// Real mouse input moving the pointer to screen point `screen`, with `buttons` (MOUSEEVENTF_LEFTDOWN, ...) in the
// same event, so that a button lands where it was meant to even if something moves the pointer in between.
// Absolute coordinates run from 0 to 65535 across the primary screen; Wine takes the pixel as dx * width / 65536
// rounded down, so the smallest dx that reaches the pixel is exact (the rounding Windows documents lands a pixel
// short now and then).
inline INPUT MouseInputAt(POINT screen, DWORD buttons = 0) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    const LONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    in.mi.dx = static_cast<LONG>((screen.x * 65536LL + width - 1) / width);
    in.mi.dy = static_cast<LONG>((screen.y * 65536LL + height - 1) / height);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
    return in;
}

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

// Puts the pointer at `screen` and waits until it holds still there. On a Wine virtual desktop the desktop's
// process may replay the pointer's previous place just after a move; once the pointer has held still, a press or
// a move the program makes meets no such replay.
inline void PlacePointer(POINT screen) {
    auto there = [&] {
        POINT p{};
        GetCursorPos(&p);
        return p.x == screen.x && p.y == screen.y;
    };
    for (int tries = 0; tries < 50; ++tries) {
        SetCursorPos(screen.x, screen.y);
        PumpFor(30);
        if (there()) {
            PumpFor(30);
            if (there())
                return;
        }
    }
}
