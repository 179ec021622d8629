/*
 * Turns text into a monochrome bitmap and bitmaps into stars, using GDI for the drawing and for
 * reading the pixels back. A caller can chain the two: the bitmap made from a text goes on to the
 * point conversion, which reads a 1-bit copy and adds a star for each set bit. GDI lets a bitmap
 * be selected into one DC at a time, so the functions release their bitmaps from the memory DCs
 * before the caller gets them.
 */
#include "view/textstars.h"

#include <cstdint>
#include <vector>

namespace {
// A 1-bit copy larger than this is refused rather than allocated (a 32768 x 32768 bitmap is 128 MB).
constexpr uint64_t MaxCopyBytes = 128u << 20;

// A memory DC that gives back what was selected into it before it goes.
class MemoryDC {
  public:
    explicit MemoryDC(HDC reference) : dc(CreateCompatibleDC(reference)) {}
    MemoryDC(const MemoryDC &) = delete;
    MemoryDC &operator=(const MemoryDC &) = delete;
    ~MemoryDC() {
        if (!dc)
            return;
        // GDI does not delete an object that is still selected, so the original objects go back in
        // before the DC goes and the owners can then delete theirs.
        if (oldBitmap)
            SelectObject(dc, oldBitmap);
        if (oldFont)
            SelectObject(dc, oldFont);
        DeleteDC(dc);
    }
    HDC Handle() const { return dc; }
    bool SelectBitmap(HBITMAP bitmap) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        if (!old || old == HGDI_ERROR)
            return false;
        // Only the first object displaced is the DC's own; a later selection displaces one of the
        // caller's, which must not be restored.
        if (!oldBitmap)
            oldBitmap = old;
        return true;
    }
    void SelectFont(HFONT font) {
        HGDIOBJ old = SelectObject(dc, font);
        if (old && old != HGDI_ERROR && !oldFont)
            oldFont = old;
    }

  private:
    HDC dc;
    HGDIOBJ oldBitmap = nullptr;
    HGDIOBJ oldFont = nullptr;
};
} // namespace

bool BitmapSize(HBITMAP bitmap, int &width, int &height) {
    BITMAP bm;
    // GetObjectA returns the bytes it wrote, so a handle of another kind, such as a pen, fails the
    // size comparison. The outputs are then left untouched.
    if (!bitmap || GetObjectA(bitmap, sizeof bm, &bm) != sizeof bm)
        return false;
    width = bm.bmWidth;
    height = bm.bmHeight;
    return true;
}

GdiObject *TextToBitmap(const char *text, int width, HFONT font, int flags) {
    if (!text || !*text)
        return nullptr;
    // A DC compatible with the screen holds a 1 x 1 monochrome bitmap, so bitmaps made for it are monochrome.
    MemoryDC dc(nullptr);
    if (!dc.Handle())
        return nullptr;
    if (font)
        dc.SelectFont(font);
    const UINT format = static_cast<UINT>(flags) | DT_NOPREFIX | DT_EXPANDTABS;
    RECT r{0, 0, width, 0};
    // Measuring rewrites r: without word breaking the right edge moves out to the longest line, so
    // a width of 0 still fits the text. Centred or right-aligned lines are then placed within that
    // measured width.
    DrawTextA(dc.Handle(), text, -1, &r, format | DT_CALCRECT);
    HBITMAP bitmap = CreateCompatibleBitmap(dc.Handle(), r.right - r.left, r.bottom - r.top);
    if (!bitmap)
        return nullptr;
    if (!dc.SelectBitmap(bitmap)) {
        // No GdiObject owns the bitmap yet, so it is deleted by hand here.
        DeleteObject(bitmap);
        return nullptr;
    }
    // A new bitmap's pixels are undefined, and the transparent text below leaves the background as
    // it finds it.
    FillRect(dc.Handle(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetTextColor(dc.Handle(), RGB(255, 255, 255));
    SetBkMode(dc.Handle(), TRANSPARENT);
    DrawTextA(dc.Handle(), text, -1, &r, format);
    // The bitmap is still selected here; the DC's destructor releases it before the caller can use
    // it.
    return new GdiObject(bitmap, true);
}

bool BitmapToPoints(HBITMAP bitmap, ivec<StarPoint> &target, int pitch) {
    // Emptied before the first check, so that each failure below returns an empty list.
    target.Delete(0, -1);
    int width = 0, height = 0;
    if (!BitmapSize(bitmap, width, height) || width <= 0 || height <= 0)
        return false;
    const int stride = MonochromeRowBytes(width);
    // The product is taken in 64 bits so that it cannot wrap. At 32768 x 32768 it is 4096 * 32768
    // bytes, exactly the limit, and still passes.
    const uint64_t bytes = static_cast<uint64_t>(stride) * static_cast<uint64_t>(height);
    if (bytes > MaxCopyBytes)
        return false;

    // A bottom-up 1-bit copy; the two colour table entries are palette indices.
    struct {
        BITMAPINFOHEADER header;
        WORD colors[2];
    } info = {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    // A positive height asks for bottom-up rows; the loop below counts on this.
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    info.colors[0] = 0;
    info.colors[1] = 1;
    std::vector<unsigned char> bits(static_cast<size_t>(bytes));
    HDC screen = GetDC(nullptr);
    // DIB_PAL_COLORS makes the colour table entries WORDs, which is why two of them are room
    // enough. GetDIBits also needs the bitmap not to be selected into a DC.
    const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), bits.data(),
                               reinterpret_cast<BITMAPINFO *>(&info), DIB_PAL_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != height)
        return false;

    for (int i = 0; i < height; ++i) {
        // With a height of 3, picture row 0 is the third row in memory.
        const unsigned char *row = bits.data() + static_cast<size_t>(height - 1 - i) * stride;
        // The leftmost pixel is the highest bit of its byte: column 9 is tested as 0x40 in byte 1.
        for (int j = 0; j < width; ++j)
            if (row[j / 8] & (0x80 >> (j % 8)))
                target.Add(new StarPoint{static_cast<double>(pitch) * j, static_cast<double>(pitch) * i, 0});
    }
    return true;
}

int BitmapToGroup(ThreeDView *, HBITMAP bitmap, StarGroup &group, int pitch, double depth) {
    ivec<StarPoint> stars(true, 16);
    // A failed conversion leaves this list empty, so the result is 0; a nonzero depth still moves
    // the stars already in the group.
    BitmapToPoints(bitmap, stars, pitch);
    group.AddPoints(stars);
    if (depth != 0)
        group.Move(0, 0, static_cast<int>(depth), 0, 0, 0);
    return stars.Count();
}

GdiObject *CopyBitmap(HDC dc, HBITMAP bitmap) {
    BITMAP bm;
    if (!bitmap || GetObjectA(bitmap, sizeof bm, &bm) != sizeof bm)
        return nullptr;
    HBITMAP made = CreateBitmap(bm.bmWidth, bm.bmHeight, bm.bmPlanes, bm.bmBitsPixel, nullptr);
    if (!made)
        return nullptr;
    bool copied = false;
    {
        // The DCs let go of both bitmaps at the end of this block, before a failed copy is deleted.
        MemoryDC source(dc), copy(dc);
        // Selecting fails when the source is held by another DC, and the chain then stops before
        // the copy and gives null.
        copied = source.Handle() && copy.Handle() && source.SelectBitmap(bitmap) && copy.SelectBitmap(made) &&
                 BitBlt(copy.Handle(), 0, 0, bm.bmWidth, bm.bmHeight, source.Handle(), 0, 0, SRCCOPY);
    }
    if (!copied) {
        DeleteObject(made);
        return nullptr;
    }
    return new GdiObject(made, true);
}
