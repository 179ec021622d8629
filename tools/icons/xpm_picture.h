// The pane and button pictures are XPM text (one or more characters a pixel, a colour table at the top).
#pragma once

#include "tools/icons/icon_image.h"

#include <string>

namespace icons {

// The picture in an XPM file's text. Colours are "#RRGGBB" or "None" (transparent); anything else is an error.
IconImage ReadXpm(const std::string &text);

} // namespace icons
