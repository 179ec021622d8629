#pragma once
// Images to stars: a text is drawn into a black-and-white bitmap, and every lit pixel of a bitmap becomes a star. The
// paste preview, the splash and the dotted panel text are all made this way.
#include "foundation/containers.h"
#include "foundation/gdi.h"
#include "view/stargroup.h"

#include <windows.h>

class ThreeDView;

// A new monochrome bitmap holding `text` drawn white on black with `font` (null: the DC's default font) by the
// multi-line text drawing with `flags` | DT_NOPREFIX | DT_EXPANDTABS, just as large as that drawing measures for the
// rectangle (0, 0, width, 0). Null for a null or empty text and when the bitmap cannot be made. The caller owns the
// result.
GdiObject *TextToBitmap(const char *text, int width, HFONT font, int flags);

// Replaces the content of `target` with one star (pitch * j, pitch * i, 0) per set pixel of a 1-bit copy of `bitmap`,
// column j and row i counted from the top left, rows top to bottom. False, with `target` empty, when the bitmap's size
// or bits cannot be read.
bool BitmapToPoints(HBITMAP bitmap, ivec<StarPoint> &target, int pitch);

// The bytes of one row of a 1-bit bottom-up copy: rows are padded to 4 bytes.
inline int MonochromeRowBytes(int width) { return ((width + 7) / 8 + 3) / 4 * 4; }

// Adds the stars of BitmapToPoints to `group`; when `depth` is not 0 the whole group is then moved by depth (truncated)
// along z. The number of stars made. `view` is the view the stars are made for.
int BitmapToGroup(ThreeDView *view, HBITMAP bitmap, StarGroup &group, int pitch, double depth);

// A pixel-for-pixel copy of `bitmap` with its size, planes and bits per pixel, made through memory DCs compatible with
// `dc`; null when it cannot be made. The caller owns the result.
GdiObject *CopyBitmap(HDC dc, HBITMAP bitmap);

// The width and height of `bitmap`; false when they cannot be read.
bool BitmapSize(HBITMAP bitmap, int &width, int &height);
