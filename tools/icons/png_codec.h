// PNG for the icons' 256-pixel pictures. The writer is the project's own, so that the bytes depend only on the
// picture: one IDAT, no time, gamma or text chunks, the filter of each row chosen by a fixed rule and zlib's
// deflate with its settings spelt out. Reading is libpng's.
#pragma once

#include "tools/icons/icon_image.h"

#include <cstdint>
#include <vector>

namespace icons {

extern const uint8_t kPngSignature[8];

std::vector<uint8_t> EncodePng(const IconImage &image);
// Any PNG libpng reads, as 8-bit RGBA; a damaged one is an IconError.
IconImage DecodePng(const uint8_t *data, size_t size);

} // namespace icons
