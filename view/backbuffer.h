#pragma once
// An off-screen 32-bit picture of the view: a top-down DIB section in its own memory DC, so that single star
// pixels can be written straight into memory and the whole picture copied to the window in one BitBlt.
#include "view/stardrawer.h"

#include <windows.h>

class BackBuffer {
  public:
    BackBuffer() = default;
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;
    ~BackBuffer();

    // Makes the picture `width` x `height` (kept when it already is); false when it cannot be made.
    bool Ensure(int width, int height);
    HDC DC() const { return dc; }
    const DirectPixels& Pixels() const { return pixels; }

  private:
    void Release();

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    DirectPixels pixels{nullptr, 0, 0};
};
