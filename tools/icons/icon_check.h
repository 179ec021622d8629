// What the build's icons must be: the sizes asked for, in order; 256 pixels as PNG, smaller as 32-bit bitmaps;
// transparency in the alpha of each (some pixel not opaque, some not clear); each bitmap's AND mask following its
// alpha.
#pragma once

#include "tools/icons/ico_file.h"

#include <string>
#include <vector>

namespace icons {

struct IconSize {
    int width;
    int height;
};

// One line for each thing wrong; none when the icon is as asked.
std::vector<std::string> IconProblems(const std::vector<IcoEntry> &entries, const std::vector<IconSize> &sizes);

} // namespace icons
