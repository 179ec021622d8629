/*
 * Checks text drawing, pixel-to-star conversion, grouping and bitmap copying against bitmaps whose
 * pixels are known or are drawn separately through GDI. Pixels and stars are both reduced to sets
 * of column and row pairs, so a picture and the stars made from it can be compared directly.
 * Bitmaps are deselected from the tests' DCs before they are passed on or deleted, because GDI
 * allows a bitmap in one DC at a time.
 */
#include "view/textstars.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {
using PixelSet = std::set<std::pair<int, int>>;

// The white pixels of a monochrome bitmap, read back through GDI.
PixelSet WhitePixels(HBITMAP bitmap) {
    PixelSet lit;
    int w = 0, h = 0;
    // An unreadable bitmap gives an empty set, the same as an all-black one.
    if (!BitmapSize(bitmap, w, h))
        return lit;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (GetPixel(dc, x, y) == RGB(255, 255, 255))
                lit.insert({x, y});
    // The bitmap must be free again: callers go on to convert or delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return lit;
}

// Dividing by the pitch turns positions back into columns and rows. The set drops order and
// duplicates, so those are left to the tests that look at single stars.
PixelSet StarPixels(ivec<StarPoint>& stars, int pitch) {
    PixelSet out;
    for (StarPoint* p : stars) {
        EXPECT_EQ(p->z, 0);
        out.insert({static_cast<int>(p->x) / pitch, static_cast<int>(p->y) / pitch});
    }
    return out;
}

HFONT StockFont(int id) { return static_cast<HFONT>(GetStockObject(id)); }
} // namespace

TEST(TextToBitmap, DrawsExactlyWhatTheTextDrawingDraws) {
    // The cases cover tabs, an ampersand that would become an underline without DT_NOPREFIX, line
    // breaks, and alignment, which shows only when lines differ in length.
    struct Case {
        const char* text;
        HFONT font;
        int flags;
    } cases[] = {{"Skyglass", StockFont(ANSI_FIXED_FONT), 0},
                 {"two\tcolumns & more\r\nshort", StockFont(DEFAULT_GUI_FONT), 0},
                 {"centred\r\nlonger second line", StockFont(DEFAULT_GUI_FONT), DT_CENTER},
                 {"right\r\naligned lines", StockFont(SYSTEM_FONT), DT_RIGHT}};
    for (const Case& c : cases) {
        ptr<GdiObject> bitmap(TextToBitmap(c.text, 0, c.font, c.flags));
        ASSERT_TRUE(bitmap) << c.text;
        HBITMAP made = static_cast<HBITMAP>(bitmap->Handle());
        BITMAP bm;
        ASSERT_EQ(GetObjectA(made, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmBitsPixel, 1) << c.text;

        // The reference: the same text measured and drawn by the platform into a monochrome bitmap of its own.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ oldFont = SelectObject(dc, c.font);
        const UINT format = static_cast<UINT>(c.flags) | DT_NOPREFIX | DT_EXPANDTABS;
        // Starts with width 0, as the call under test does; left and top stay 0, so right and
        // bottom are the size.
        RECT r{0, 0, 0, 0};
        DrawTextA(dc, c.text, -1, &r, format | DT_CALCRECT);
        EXPECT_EQ(bm.bmWidth, r.right) << c.text;
        EXPECT_EQ(bm.bmHeight, r.bottom) << c.text;
        HBITMAP reference = CreateBitmap(r.right, r.bottom, 1, 1, nullptr);
        HGDIOBJ oldBitmap = SelectObject(dc, reference);
        // CreateBitmap without bits leaves the pixels undefined, so the reference is blacked out
        // before the text goes on.
        PatBlt(dc, 0, 0, r.right, r.bottom, BLACKNESS);
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, c.text, -1, &r, format);
        // WhitePixels selects the reference into a DC of its own, which would fail while it is
        // still selected here.
        SelectObject(dc, oldBitmap);
        SelectObject(dc, oldFont);
        DeleteDC(dc);

        const PixelSet expected = WhitePixels(reference);
        DeleteObject(reference);
        // Two blank bitmaps would compare equal, so the reference must hold a real amount of text.
        EXPECT_GT(expected.size(), 20u) << c.text;
        EXPECT_EQ(WhitePixels(made), expected) << c.text;
        ivec<StarPoint> stars;
        ASSERT_TRUE(BitmapToPoints(made, stars, 1));
        EXPECT_EQ(StarPixels(stars, 1), expected) << c.text;
    }
}

TEST(TextToBitmap, NoTextNoBitmap) {
    EXPECT_EQ(TextToBitmap(nullptr, 0, nullptr, 0), nullptr);
    EXPECT_EQ(TextToBitmap("", 0, nullptr, 0), nullptr);
}

TEST(BitmapToPoints, RowsArePaddedToFourBytes) {
    // Each bitmap has the last column lit in its top row and the first column in its bottom row: a wrong row
    // length or a top-down reading puts them elsewhere.
    struct Case {
        // The widths lie on both sides of the 4-byte steps: 32 columns fill 4 bytes, 33 need 5 and
        // are padded to 8, and 70 need 9 and are padded to 12.
        int width, rowBytes;
    } cases[] = {{1, 4}, {9, 4}, {32, 4}, {33, 8}, {70, 12}};
    for (const Case& c : cases) {
        EXPECT_EQ(MonochromeRowBytes(c.width), c.rowBytes) << c.width;
        const int wordRow = (c.width + 15) / 16 * 2; // CreateBitmap takes rows padded to 2 bytes
        std::vector<unsigned char> bits(static_cast<size_t>(wordRow) * 3, 0);
        // For width 70 the last column is 69: byte 8, bit 0x80 >> 5, which is 0x04.
        bits[(c.width - 1) / 8] |= 0x80 >> ((c.width - 1) % 8);
        // CreateBitmap takes rows from the top down, so this is the bottom row.
        bits[2 * wordRow] |= 0x80;
        HBITMAP bitmap = CreateBitmap(c.width, 3, 1, 1, bits.data());
        ivec<StarPoint> stars;
        stars.Add(new StarPoint{7, 7, 7}); // replaced, not appended to
        ASSERT_TRUE(BitmapToPoints(bitmap, stars, 5)) << c.width;
        DeleteObject(bitmap);
        ASSERT_EQ(stars.Count(), 2) << c.width;
        // Pitch 5 scales the positions: for width 70 the first star is at x = 345, and row 2 gives
        // y = 10. The top row's star comes first.
        EXPECT_EQ(stars[0]->x, 5.0 * (c.width - 1)) << c.width;
        EXPECT_EQ(stars[0]->y, 0) << c.width;
        EXPECT_EQ(stars[1]->x, 0) << c.width;
        EXPECT_EQ(stars[1]->y, 10) << c.width;
    }
}

TEST(BitmapToPoints, UnreadableBitmapsGiveFalseAndNoStars) {
    ivec<StarPoint> stars;
    // A star put in beforehand shows that a failure empties the list too.
    stars.Add(new StarPoint{1, 1, 1});
    EXPECT_FALSE(BitmapToPoints(nullptr, stars, 1));
    EXPECT_EQ(stars.Count(), 0);
    // A pen is a valid GDI object, so this gets past the null check and must be refused by the
    // size that GetObjectA reports.
    HPEN notABitmap = CreatePen(PS_SOLID, 1, 0);
    EXPECT_FALSE(BitmapToPoints(reinterpret_cast<HBITMAP>(notABitmap), stars, 1));
    DeleteObject(notABitmap);
}

TEST(BitmapToGroup, AddsAndMovesTheWholeGroupToTheDepth) {
    // The second byte of each pair is padding to the 2-byte rows that CreateBitmap expects.
    const unsigned char bits[] = {0xC0, 0, 0x40, 0}; // 2 x 2: (0, 0), (1, 0), (1, 1)
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 1, bits);
    StarGroup group;
    group.AddPoint(100, 100, 1);
    // Depth 50.9 is cut to 50, so the star already at z = 1 ends at 51 and the new ones at 50.
    EXPECT_EQ(BitmapToGroup(nullptr, bitmap, group, 3, 50.9), 3);
    ASSERT_EQ(group.Count(), 4);
    EXPECT_EQ(group[0].z, 51); // moved with the rest
    // The new stars follow the old one in row order: index 2 is pixel (1, 0) and index 3 is pixel
    // (1, 1), both scaled by 3.
    EXPECT_EQ(group[2].x, 3);
    EXPECT_EQ(group[3].y, 3);
    EXPECT_EQ(group[3].z, 50);
    EXPECT_EQ(BitmapToGroup(nullptr, nullptr, group, 3, 10), 0);
    EXPECT_EQ(group.Count(), 4);
    DeleteObject(bitmap);
}

TEST(CopyBitmap, SameSizeFormatAndPixels) {
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, 13, 7);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, colour);
    PatBlt(dc, 0, 0, 13, 7, BLACKNESS);
    // The last pixel of the last row shows that the copy reaches the full width and height.
    SetPixel(dc, 12, 6, RGB(255, 255, 255));
    SetPixel(dc, 3, 2, RGB(200, 10, 40));
    // CopyBitmap has to select this bitmap into a DC of its own, so it is released first.
    SelectObject(dc, old);

    ptr<GdiObject> copy(CopyBitmap(screen, colour));
    ASSERT_TRUE(copy);
    HBITMAP made = static_cast<HBITMAP>(copy->Handle());
    BITMAP a, b;
    GetObjectA(colour, sizeof a, &a);
    GetObjectA(made, sizeof b, &b);
    EXPECT_EQ(b.bmWidth, 13);
    EXPECT_EQ(b.bmHeight, 7);
    EXPECT_EQ(b.bmBitsPixel, a.bmBitsPixel);
    EXPECT_EQ(b.bmPlanes, a.bmPlanes);
    // Selecting the result works because CopyBitmap has let go of it.
    old = SelectObject(dc, made);
    EXPECT_EQ(GetPixel(dc, 12, 6), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 3, 2), RGB(200, 10, 40));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    // Released before the DC goes, so that the GdiObject can delete the bitmap when the test ends.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(colour);
    EXPECT_EQ(CopyBitmap(screen, nullptr), nullptr);
    ReleaseDC(nullptr, screen);
}
