#pragma once
// Test fixtures of the view: a hidden view window and a 32-bit picture to paint into and read back.
#include "view/threedview.h"
#include "view/viewclass.h"

#include <windows.h>

#include <cstdint>
#include <vector>

// A hidden "3DPOINTS" window of a given client size and its view object. Unless `withSplash`, the splash is
// taken away quietly (no panels, no sight), so that only what a test adds is drawn.
class ViewWindow {
  public:
    ViewWindow(int w, int h, bool withSplash = false) {
        RegisterViewWindowClass();
        // Made empty and then sized, as the main window lays its view out: the sight is built for the size.
        window = CreateWindowExA(0, "3DPOINTS", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr),
                                 nullptr);
        SetWindowPos(window, nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
        view = dynamic_cast<ThreeDView *>(DWindow::FromHandle(window));
        if (view && !withSplash) {
            view->splashTimer = nullptr;
            view->splashGroup.Clear();
        }
    }
    ~ViewWindow() {
        if (IsWindow(window))
            DestroyWindow(window);
    }
    HWND window;
    ThreeDView *view;
};

// A top-down 32-bit picture to paint into and read back.
class Picture {
  public:
    Picture(int w, int h) : w(w), h(h) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void *p = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t *>(p);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        for (int i = 0; i < w * h; ++i)
            bits[i] = 0x123456; // neither black nor a star colour: painting must cover it
    }
    ~Picture() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    COLORREF At(int x, int y) const {
        GdiFlush();
        const uint32_t v = bits[y * w + x];
        return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
    }
    // The points that are not black.
    std::vector<POINT> Lit() const {
        std::vector<POINT> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (At(x, y) != RGB(0, 0, 0))
                    out.push_back(POINT{x, y});
        return out;
    }
    int w, h;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    uint32_t *bits;
};

// The whole view painted into `picture`.
inline void PaintAll(ThreeDView *view, Picture &picture, bool offscreen) {
    RECT all{0, 0, picture.w, picture.h};
    view->PaintTo(picture.dc, all, offscreen);
}
