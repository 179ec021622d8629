// The Windows icon file: a 6-byte header, a 16-byte directory entry a picture, then the pictures. A picture 256
// pixels wide or high is stored as PNG; smaller ones as 32-bit BI_RGB bitmaps (a BITMAPINFOHEADER with twice the
// height, the BGRA rows from the bottom, then the 1-bit AND mask), as every Windows since XP reads them.
#pragma once

#include "tools/icons/icon_image.h"

#include <cstdint>
#include <vector>

namespace icons {

// The pictures in this order; the colour under fully transparent pixels is stored as 0. A pixel is transparent in
// the AND mask (for programs that draw without the alpha) when its alpha is below one half.
std::vector<uint8_t> WriteIco(const std::vector<IconImage> &pictures);

bool MaskedOut(uint8_t alpha);

struct IcoEntry {
    int width = 0; // as the directory gives it (its 0 is 256)
    int height = 0;
    bool png = false;
    int bitCount = 0;               // of a bitmap; 32 for PNG
    IconImage image;                // empty for a bitmap of other than 32 bits
    std::vector<uint8_t> maskedOut; // a bitmap's AND mask, 1 a pixel from the top; empty for PNG
};

// The pictures of an icon file; a file that is not one, or is cut short or damaged, is an IconError.
std::vector<IcoEntry> ReadIco(const std::vector<uint8_t> &file);

} // namespace icons
