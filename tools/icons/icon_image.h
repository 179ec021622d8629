// One picture of an icon: straight (not premultiplied) RGBA, 8 bits a channel, rows from the top.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace icons {

// A description, a frame or an icon file that cannot be used; the message says what and where.
struct IconError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width * height * 4

    IconImage() = default;
    IconImage(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4) {}
    uint8_t *At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t *At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    uint8_t Alpha(int x, int y) const { return At(x, y)[3]; }
};

// Raw RGBA bytes of a WIDTH x HEIGHT picture (ImageMagick's "rgba:" output).
IconImage FromRaw(int width, int height, const std::vector<uint8_t> &bytes);
// The colour under a fully transparent pixel is never shown: it is stored as 0 so that it cannot vary.
void ClearHiddenColours(IconImage &image);
IconImage Mirrored(const IconImage &image); // left and right swapped
// Turned a quarter clockwise (degrees 90) or anticlockwise (-90).
IconImage Turned(const IconImage &image, int degrees);

} // namespace icons
