// Fuzz target: arbitrary bytes as the XYZ text of `ktbl stars import`. What the reader accepts is saved through
// the viewer's save and read back through its load: the stars must come back truncated toward zero, in order.
#include "platform/os/os.h"
#include "tools/ktbl/xyz.h"
#include "view/constellationfile.h"
#include "view/truncation.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

std::string &Path() {
    static std::string held = os::TempFileName(os::TempDirectory().c_str(), "KXF");
    static std::string path = held + kConstellationSuffix;
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    ivec<StarPoint> stars;
    uint64_t line = 0;
    std::string error;
    if (!ktbltool::ReadXyz(in, stars, &line, &error) || stars.Count() > 500)
        return 0;
    if (!SaveConstellation(nullptr, Path().c_str(), stars))
        std::abort();
    ivec<StarPoint> loaded;
    if (!LoadConstellation(nullptr, Path().c_str(), loaded) || loaded.Count() != stars.Count())
        std::abort();
    for (int i = 0; i < stars.Count(); ++i) {
        // The save writes "%f": six decimals, so a coordinate just below an integer may round up to it first.
        const double saved[3] = {stars[i]->x, stars[i]->y, stars[i]->z};
        const double back[3] = {loaded[i]->x, loaded[i]->y, loaded[i]->z};
        for (int c = 0; c < 3; ++c)
            if (back[c] != TruncateToInt(std::atof(std::to_string(saved[c]).c_str())))
                std::abort();
    }
    return 0;
}
