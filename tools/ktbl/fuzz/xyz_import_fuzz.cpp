// Fuzz target: arbitrary bytes as the XYZ text of `ktbl stars import`. What the reader accepts is saved through
// the viewer's save and read back through its load: the stars must come back truncated toward zero, in order.
// The same stars through `ktbl stars import` and `ktbl stars export` must come back bit for bit.
#include "platform/os/os.h"
#include "tools/ktbl/commands.h"
#include "tools/ktbl/xyz.h"
#include "view/constellationfile.h"
#include "view/truncation.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string &Path() {
    static std::string held = os::TempFileName(os::TempDirectory().c_str(), "KXF");
    static std::string path = held + kConstellationSuffix;
    return path;
}

std::string &TextPath() {
    static std::string path = Path() + ".xyz";
    return path;
}

// `stars` through ktbl's own import and export, read back.
void CheckExactRoundTrip(const std::string &text, ivec<StarPoint> &stars) {
    std::ofstream(TextPath(), std::ios::binary) << text;
    std::ostringstream out, err;
    const char *import[] = {"ktbl", "stars", "import", TextPath().c_str(), Path().c_str()};
    const char *exportArgs[] = {"ktbl", "stars", "export", Path().c_str()};
    if (ktbltool::RunKtbl(5, import, out, err) != 0)
        std::abort();
    out.str("");
    if (ktbltool::RunKtbl(4, exportArgs, out, err) != 0)
        std::abort();
    std::istringstream back(out.str());
    ivec<StarPoint> again;
    uint64_t line = 0;
    std::string error;
    if (!ktbltool::ReadXyz(back, again, &line, &error) || again.Count() != stars.Count())
        std::abort();
    for (int i = 0; i < stars.Count(); ++i)
        if (std::memcmp(&stars[i]->x, &again[i]->x, sizeof(double)) ||
            std::memcmp(&stars[i]->y, &again[i]->y, sizeof(double)) ||
            std::memcmp(&stars[i]->z, &again[i]->z, sizeof(double)))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::istringstream in(text);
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
    CheckExactRoundTrip(text, stars);
    return 0;
}
