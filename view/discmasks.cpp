/*
 * Paints outlined discs straight into a pixel buffer, using the shapes that GDI's Ellipse
 * produces. The first request for a radius draws the disc once in two marker colours on a private
 * bitmap and cuts it into horizontal runs, which are kept for that radius. Later draws replay the
 * runs with the caller's colours, clipped to the buffer. A false result means no pixel was
 * touched.
 */
#include "view/discmasks.h"

#include <windows.h>

namespace {

constexpr int kMargin = 2; // around the square: shows whether Ellipse ever reaches past it
constexpr uint32_t kOutline = 0xFF0000, kInside = 0x0000FF, kBackground = 0;

} // namespace

// `r` must already be in range, as Draw ensures. The entry is stored before any GDI work, so a
// radius that fails is not tried again.
const DiscMasks::Mask &DiscMasks::MaskOf(int r) {
    std::unique_ptr<Mask> &mask = masks[r];
    if (mask)
        return *mask;
    mask.reset(new Mask());
    const int side = 2 * r + 2 * kMargin + 1;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = side;
    // A negative height makes the bitmap top-down, so row y starts at y * side.
    info.bmiHeader.biHeight = -side;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    if (bitmap && bits && dc && pen && brush) {
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        auto *p = static_cast<uint32_t *>(bits);
        for (int i = 0; i < side * side; ++i)
            p[i] = kBackground;
        Ellipse(dc, kMargin, kMargin, kMargin + 2 * r, kMargin + 2 * r);
        // GDI may batch calls; the flush completes the drawing before the bits are read directly.
        GdiFlush();
        bool usable = true;
        for (int y = 0; y < side && usable; ++y)
            for (int x = 0; x < side && usable;) {
                const uint32_t v = p[y * side + x] & 0xFFFFFF;
                if (v == kBackground) {
                    ++x;
                    continue;
                }
                if (v != kOutline && v != kInside) {
                    usable = false; // not a plain two-colour disc: leave this radius to Ellipse
                    break;
                }
                int end = x + 1;
                while (end < side && (p[y * side + end] & 0xFFFFFF) == v)
                    ++end;
                mask->runs.push_back(Run{static_cast<int16_t>(x - kMargin), static_cast<int16_t>(y - kMargin),
                                         static_cast<int16_t>(end - x), v == kOutline});
                x = end;
            }
        mask->usable = usable;
        // The old objects go back first because GDI objects should not be deleted while selected.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBitmap);
    }
    if (brush)
        DeleteObject(brush);
    if (pen)
        DeleteObject(pen);
    if (dc)
        DeleteDC(dc);
    if (bitmap)
        DeleteObject(bitmap);
    return *mask;
}

bool DiscMasks::Draw(const DirectPixels &pixels, int x, int y, int r, uint32_t pen, uint32_t brush) {
    if (r < 0 || r > kMaxRadius)
        return false;
    const Mask &mask = MaskOf(r);
    if (!mask.usable)
        return false;
    const int left = x - r, top = y - r;
    for (const Run &run : mask.runs) {
        const int py = top + run.dy;
        if (py < 0 || py >= pixels.height)
            continue;
        // A run from -2 with length 5 ends at 3 and paints columns 0 to 2; one wholly outside
        // leaves an empty range.
        int x0 = left + run.dx, x1 = x0 + run.length;
        if (x0 < 0)
            x0 = 0;
        if (x1 > pixels.width)
            x1 = pixels.width;
        uint32_t *row = pixels.bits + static_cast<size_t>(py) * pixels.width;
        const uint32_t colour = run.outline ? pen : brush;
        for (int px = x0; px < x1; ++px)
            row[px] = colour;
    }
    return true;
}
