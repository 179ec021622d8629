// Makes constellations, every star at its true place around the Sun, scaled and pushed in front of the viewer:
//   make_constellation CATALOGUE.txt OUT.Skyglass-KTBL
//       from a catalogue table whose lines are "name | RA h m s | Dec d m s | distance ly";
//   make_constellation --kstars stars.dat OUT.Skyglass-KTBL
//       "the Sun's neighbourhood": every star of a KStars star catalogue (the Hipparcos and Tycho derived
//       stars.dat of Debian's kstars-data) within 1,600 light-years (parallax at least 2.04 mas), at 1000 /
//       parallax (mas) parsecs, seen from outside;
//   make_constellation --night-sky stars.dat OUT.Skyglass-KTBL
//       "the night sky": the catalogue's stars brighter than magnitude 6.5 seen from the Sun, each in its true
//       direction at a depth that gives it its brightness;
//   make_constellation --synthetic N OUT.Skyglass-KTBL
//       N stars spread through the view's field from 150 to 3300 units deep, one in fifty near (a timing scene).
#include "view/constellationfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// How a scene is laid out: units per light-year and the Sun's distance in front of the viewer.
struct Scale {
    double unitsPerLightYear;
    double sunDepth;
};

// The bright named stars: within 450 light-years, every star stays in front of the viewer.
constexpr Scale kBrightStars{0.6, 330.0};
// The neighbourhood seen from outside. The view draws a star nearer than its focal distance (300 units) as a
// disc, and a farther one as a pixel whose shade falls as (300 / depth)^2, to nothing beyond about 4,800 units:
// at 0.25 units a light-year and the Sun 700 units ahead, the 1,600 light-years around it lie between 300 and
// 1,100 units deep, so no star is a disc and the shade tells near from far.
constexpr Scale kNeighbourhood{0.135, 520.0};
constexpr double kNeighbourhoodLightYears = 1600;

constexpr double kNightSkyFaintest = 6.5;

// The night sky: each star lies at the depth where the view's shade, 255 x (300 / depth)^2, is 85 for magnitude
// -1.5 and falls by 8 a magnitude down to 21 at 6.5 (true brightness would need a range of 1,500 to 1, and the
// fainter half of the sky would be below the shade 1). So every star is at least 520 units away: the view skips a
// star only when its scale 300 / depth reaches half the window's width and height, and a nearer star turned to the
// side of the view, a unit or less deep there, would be a disc of radius (300 / depth)^2 over the whole window (in
// a window of up to 1,040 pixels either way). Off the axis of view a star's depth is smaller, so it shows brighter
// toward the window's edges, and the brightest become small discs there.
double NightSkyDistance(double magnitude) {
    const double shade = 85 - 9 * (std::min(std::max(magnitude, -1.5), kNightSkyFaintest) + 1.5);
    return 300 * std::sqrt(255 / shade);
}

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

// A star at `units` from the Sun in the direction (right ascension, declination) in hours and degrees.
StarPoint *PlacedAt(double hours, double degrees, double units, double sunDepth) {
    const double pi = 3.14159265358979323846;
    double alpha = hours * 15 * pi / 180, delta = degrees * pi / 180;
    double d = units;
    // Equatorial axes: X toward the vernal equinox, Y 90 degrees east, Z to the north pole. The viewer looks
    // along +Y with north up (the view's y grows downward).
    double x = d * std::cos(delta) * std::cos(alpha);
    double y = d * std::cos(delta) * std::sin(alpha);
    double z = d * std::sin(delta);
    return new StarPoint{x, -z, y + sunDepth};
}

StarPoint *Placed(double hours, double degrees, double lightYears, const Scale &scale) {
    return PlacedAt(hours, degrees, lightYears * scale.unitsPerLightYear, scale.sunDepth);
}

// A number of fixed width at `at` in `line`; false when the line is too short or the field holds no number.
bool Fixed(const std::string &line, size_t at, size_t width, double &value) {
    if (line.size() < at + width)
        return false;
    std::string field = line.substr(at, width);
    char *end = nullptr;
    value = std::strtod(field.c_str(), &end);
    return end != field.c_str();
}

enum class KstarsScene { Neighbourhood, NightSky };

// The KStars catalogue: after the '#' header, one star a line; RA as hhmmss.ss in columns 0-8, Dec as
// sddmmss.s in columns 10-18, the parallax in milliarcseconds in columns 38-44, the magnitude in 45-50.
int ReadKstars(const char *path, KstarsScene scene, ivec<StarPoint> &stars) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    constexpr double kLightYearsPerParsec = 3.26156;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        double ra, dec, parallax, magnitude;
        if (!Fixed(line, 0, 9, ra) || !Fixed(line, 10, 9, dec) || !Fixed(line, 38, 7, parallax) ||
            !Fixed(line, 45, 6, magnitude)) {
            std::fprintf(stderr, "%s:%d: not a catalogue line\n", path, lineNumber);
            return 1;
        }
        const double lightYears = parallax > 0 ? 1000 / parallax * kLightYearsPerParsec : 0;
        if (scene == KstarsScene::Neighbourhood && !(parallax > 0 && lightYears <= kNeighbourhoodLightYears))
            continue; // no distance, or beyond the neighbourhood
        if (scene == KstarsScene::NightSky && !(magnitude < kNightSkyFaintest))
            continue;
        const double raH = std::floor(ra / 10000), raM = std::floor(std::fmod(ra, 10000) / 100),
                     raS = std::fmod(ra, 100);
        const double decAbs = std::fabs(dec), decD = std::floor(decAbs / 10000),
                     decM = std::floor(std::fmod(decAbs, 10000) / 100), decS = std::fmod(decAbs, 100);
        const double hours = raH + raM / 60 + raS / 3600;
        const double degrees = (line[10] == '-' ? -1 : 1) * (decD + decM / 60 + decS / 3600);
        if (scene == KstarsScene::NightSky)
            stars.Add(PlacedAt(hours, degrees, NightSkyDistance(magnitude), 0)); // the viewer at the Sun
        else
            stars.Add(Placed(hours, degrees, lightYears, kNeighbourhood));
    }
    return 0;
}

int Synthetic(int n, ivec<StarPoint> &stars) {
    stars.Reserve(n);
    unsigned seed = 2024;
    auto next = [&seed](int m) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(m));
    };
    for (int i = 0; i < n; ++i) {
        const int z = next(50) == 0 ? 150 + next(150) : 301 + next(3000);
        const int halfW = z * 512 / 300, halfH = z * 384 / 300;
        stars.Add(new StarPoint{double(next(2 * halfW) - halfW), double(next(2 * halfH) - halfH), double(z)});
    }
    return 0;
}

int ReadCatalogue(const char *path, ivec<StarPoint> &stars) {
    std::ifstream catalogue(path);
    if (!catalogue) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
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
            std::fprintf(stderr, "%s:%d: not a catalogue line\n", path, lineNumber);
            return 1;
        }
        stars.Add(Placed(hours, degrees, lightYears, kBrightStars));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    ivec<StarPoint> stars;
    int result;
    const char *out;
    if (argc == 4 && (std::string(argv[1]) == "--kstars" || std::string(argv[1]) == "--night-sky")) {
        const bool night = std::string(argv[1]) == "--night-sky";
        result = ReadKstars(argv[2], night ? KstarsScene::NightSky : KstarsScene::Neighbourhood, stars);
        out = argv[3];
    } else if (argc == 4 && std::string(argv[1]) == "--synthetic" && std::atoi(argv[2]) > 0) {
        result = Synthetic(std::atoi(argv[2]), stars);
        out = argv[3];
    } else if (argc == 3 && argv[1][0] != '-') {
        result = ReadCatalogue(argv[1], stars);
        out = argv[2];
    } else {
        std::fprintf(stderr, "usage: make_constellation CATALOGUE.txt OUT.Skyglass-KTBL\n"
                             "       make_constellation --kstars stars.dat OUT.Skyglass-KTBL\n"
                             "       make_constellation --night-sky stars.dat OUT.Skyglass-KTBL\n"
                             "       make_constellation --synthetic N OUT.Skyglass-KTBL\n");
        return 2;
    }
    if (result != 0)
        return result;
    if (!SaveConstellation(nullptr, out, stars))
        return 1;
    std::printf("%d stars written to %s\n", stars.Count(), out);
    return 0;
}
