/*
 * Builds pictures from raw bytes and changes them before they are stored in an icon. Mirrored and
 * Turned fill a new picture by asking, for each target pixel, which source pixel lands there, so
 * the source is never overwritten while it is being read. ClearHiddenColours alone works in place.
 */
#include "tools/icons/icon_image.h"

#include <algorithm>

namespace icons {

IconImage FromRaw(int width, int height, const std::vector<uint8_t> &bytes) {
    if (width <= 0 || height <= 0)
        throw IconError("a frame needs a size above 0");
    IconImage image(width, height);
    // The length must match exactly: 2x2 needs 16 bytes, and 15 or 17 are refused.
    if (bytes.size() != image.rgba.size())
        throw IconError("a " + std::to_string(width) + "x" + std::to_string(height) + " RGBA frame has " +
                        std::to_string(image.rgba.size()) + " bytes, not " + std::to_string(bytes.size()));
    image.rgba = bytes;
    return image;
}

void ClearHiddenColours(IconImage &image) {
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        if (image.rgba[i + 3] == 0)
            std::fill_n(&image.rgba[i], 3, 0);
}

IconImage Mirrored(const IconImage &image) {
    IconImage out(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            std::copy_n(image.At(image.width - 1 - x, y), 4, out.At(x, y));
    return out;
}

IconImage Turned(const IconImage &image, int degrees) {
    if (degrees != 90 && degrees != -90)
        throw IconError("a picture turns by 90 or -90 degrees, not " + std::to_string(degrees));
    // The sides swap, so 3x2 becomes 2x3. At 90 degrees target (0, 0) takes source (0, 1), the
    // bottom left pixel.
    IconImage out(image.height, image.width);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Clockwise, the left column becomes the top row read upwards.
            const uint8_t *from = degrees == 90 ? image.At(y, image.height - 1 - x) : image.At(image.width - 1 - y, x);
            std::copy_n(from, 4, out.At(x, y));
        }
    return out;
}

} // namespace icons
