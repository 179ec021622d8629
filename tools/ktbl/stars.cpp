// ktbl stars export / import: constellations to and from XYZ text through the viewer's own save and load, so the
// structure, the texts and the truncation are the viewer's.
#include "tools/ktbl/commands.h"
#include "tools/ktbl/session.h"
#include "tools/ktbl/xyz.h"
#include "view/constellationfile.h"

#include <cstdio>
#include <fstream>

namespace ktbltool {

int StarsExport(Console &io, const std::string &file, const std::string &xyzFile) {
    ivec<StarPoint> stars;
    if (!LoadConstellation(nullptr, file.c_str(), stars)) // the load's own message is on the error stream
        return kExitProblem;
    std::ofstream target;
    if (!xyzFile.empty()) {
        target.open(xyzFile, std::ios::binary | std::ios::trunc);
        if (!target)
            return Problem(io, xyzFile + ": cannot write the file");
    }
    std::ostream &out = xyzFile.empty() ? io.out : target;
    for (int i = 0; i < stars.Count(); ++i) {
        char text[80];
        // The load truncated every coordinate to an integer.
        std::snprintf(text, sizeof text, "%.0f %.0f %.0f\n", stars[i]->x, stars[i]->y, stars[i]->z);
        out << text;
    }
    out.flush();
    if (!out)
        return Problem(io, (xyzFile.empty() ? std::string("standard output") : xyzFile) + ": write failed");
    return kExitOk;
}

int StarsImport(Console &io, const std::string &xyzFile, const std::string &file) {
    std::ifstream in(xyzFile, std::ios::binary);
    if (!in)
        return Problem(io, xyzFile + ": cannot read the file");
    ivec<StarPoint> stars;
    uint64_t line = 0;
    std::string error;
    if (!ReadXyz(in, stars, &line, &error))
        return Problem(io, xyzFile + ":" + std::to_string(line) + ": " + error + "; nothing written");
    if (!SaveConstellation(nullptr, file.c_str(), stars)) // the save's own message is on the error stream
        return kExitProblem;
    io.out << stars.Count() << " stars written to " << file << "\n";
    return kExitOk;
}

} // namespace ktbltool
