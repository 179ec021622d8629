// Makes a constellation from a star catalogue table: each line "name | RA h m s | Dec d m s | distance ly" becomes
// one star at its true place around the Sun, scaled and pushed in front of the viewer so that the whole sphere
// of neighbours fills the view at the default focal distance.
//   make_constellation CATALOGUE.txt OUT.Skyglass-KTBL
#include "view/constellationfile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr double kUnitsPerLightYear = 0.6;
constexpr double kDepth = 330.0; // the Sun's distance in front of the viewer: every star stays in front

// "06 45 08.9" or "-16 42 58" as a number of hours or degrees.
bool Sexagesimal(const std::string &text, double &value) {
    std::istringstream in(text);
    std::string first;
    double minutes = 0, seconds = 0;
    if (!(in >> first >> minutes >> seconds))
        return false;
    bool negative = first[0] == '-';
    double whole = std::fabs(std::atof(first.c_str()));
    value = whole + minutes / 60 + seconds / 3600;
    if (negative)
        value = -value;
    return true;
}

std::string Field(std::istringstream &line) {
    std::string f;
    std::getline(line, f, '|');
    return f;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_constellation CATALOGUE.txt OUT.Skyglass-KTBL\n");
        return 2;
    }
    std::ifstream catalogue(argv[1]);
    if (!catalogue) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    ivec<StarPoint> stars;
    std::string text;
    int lineNumber = 0;
    while (std::getline(catalogue, text)) {
        ++lineNumber;
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream line(text);
        std::string name = Field(line), ra = Field(line), dec = Field(line), distance = Field(line);
        double hours, degrees, lightYears = std::atof(distance.c_str());
        if (!Sexagesimal(ra, hours) || !Sexagesimal(dec, degrees) || lightYears <= 0) {
            std::fprintf(stderr, "%s:%d: not a catalogue line\n", argv[1], lineNumber);
            return 1;
        }
        const double pi = 3.14159265358979323846;
        double alpha = hours * 15 * pi / 180, delta = degrees * pi / 180;
        double d = lightYears * kUnitsPerLightYear;
        // Equatorial axes: X toward the vernal equinox, Y 90 degrees east, Z to the north pole. The viewer looks
        // along +Y with north up (the view's y grows downward).
        double x = d * std::cos(delta) * std::cos(alpha);
        double y = d * std::cos(delta) * std::sin(alpha);
        double z = d * std::sin(delta);
        stars.Add(new StarPoint{x, -z, y + kDepth});
    }
    if (!SaveConstellation(nullptr, argv[2], stars))
        return 1;
    std::printf("%d stars written to %s\n", stars.Count(), argv[2]);
    return 0;
}
