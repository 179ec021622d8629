/*
 * Ensure keeps the bitmap and its DC while the size stays the same and otherwise replaces both;
 * Release also clears up a pair that was only half made.
 */
#include "view/backbuffer.h"

BackBuffer::~BackBuffer() { Release(); }

void BackBuffer::Release() {
    if (dc) {
        // A bitmap cannot be deleted while selected in a DC, so the original one goes back first.
        SelectObject(dc, previous);
        DeleteDC(dc);
    }
    if (bitmap)
        DeleteObject(bitmap);
    dc = nullptr;
    bitmap = nullptr;
    previous = nullptr;
    // The pixel pointer leads into the bitmap's memory and must go with it.
    pixels = DirectPixels{nullptr, 0, 0};
}

bool BackBuffer::Ensure(int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    if (dc && pixels.width == width && pixels.height == height)
        return true;
    Release();
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down: row 0 first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    if (!bitmap || !bits || !dc) {
        Release();
        return false;
    }
    previous = SelectObject(dc, bitmap);
    pixels = DirectPixels{static_cast<uint32_t*>(bits), width, height};
    return true;
}
