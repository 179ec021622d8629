/*
 * Reads the small part of XPM that icons need: one or two characters a pixel, with colours given
 * as #RRGGBB or None. ReadXpm takes the quoted strings in order as the values line, the colour
 * lines and the pixel rows, and ParseColour turns a colour into RGBA. The C code around the
 * strings is not parsed. Text that does not fit raises an IconError.
 */
#include "tools/icons/xpm_picture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <sstream>

namespace icons {

namespace {

// The quoted strings of the C array, in order.
std::vector<std::string> QuotedStrings(const std::string &text) {
    std::vector<std::string> strings;
    size_t at = 0;
    while ((at = text.find('"', at)) != std::string::npos) {
        size_t end = text.find('"', at + 1);
        if (end == std::string::npos)
            throw IconError("XPM: a string is not closed");
        strings.push_back(text.substr(at + 1, end - at - 1));
        // Continues behind the closing quote, which would otherwise be taken for the start of
        // another string.
        at = end + 1;
    }
    return strings;
}

bool ParseColour(const std::string &spec, uint8_t rgba[4]) {
    if (spec == "None") {
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
        return true;
    }
    // Exactly six hex digits must follow the '#', so the conversion below cannot fail or overflow.
    if (spec.size() != 7 || spec[0] != '#' || spec.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        return false;
    unsigned long value = std::strtoul(spec.c_str() + 1, nullptr, 16);
    // The casts keep the low 8 bits: 0x102060 shifted by 8 is 0x1020, which leaves 0x20 for green.
    rgba[0] = static_cast<uint8_t>(value >> 16);
    rgba[1] = static_cast<uint8_t>(value >> 8);
    rgba[2] = static_cast<uint8_t>(value);
    rgba[3] = 255;
    return true;
}

} // namespace

IconImage ReadXpm(const std::string &text) {
    if (text.compare(0, 9, "/* XPM */") != 0)
        throw IconError("XPM: the text does not start with /* XPM */");
    std::vector<std::string> strings = QuotedStrings(text);
    if (strings.empty())
        throw IconError("XPM: no values line");
    std::istringstream values(strings[0]);
    int width = 0, height = 0, colours = 0, perPixel = 0;
    if (!(values >> width >> height >> colours >> perPixel) || width <= 0 || height <= 0 || width > 256 ||
        height > 256 || colours <= 0 || perPixel <= 0 || perPixel > 2)
        throw IconError("XPM: the values line \"" + strings[0] + "\" is not WIDTH HEIGHT COLOURS CHARS-PER-PIXEL");
    // An exact count keeps the indexing below inside the list. The values "3 2 3 1" call for 1 + 3
    // + 2 = 6 strings.
    if (strings.size() != static_cast<size_t>(1 + colours + height))
        throw IconError("XPM: " + std::to_string(colours) + " colours and " + std::to_string(height) +
                        " rows expected, " + std::to_string(strings.size() - 1) + " lines found");

    std::map<std::string, std::array<uint8_t, 4>> table;
    for (int i = 1; i <= colours; ++i) {
        const std::string &line = strings[i];
        // The key is cut off by position, not at white space, because a space may itself be a key:
        // "  c None" with one character a pixel gives the key " " and leaves " c None". A line
        // with nothing after its key gives empty text and is refused below.
        std::istringstream rest(line.size() > static_cast<size_t>(perPixel) ? line.substr(perPixel) : "");
        std::string key, spec;
        std::array<uint8_t, 4> rgba{};
        if (line.size() <= static_cast<size_t>(perPixel) || !(rest >> key >> spec) || key != "c" ||
            !ParseColour(spec, rgba.data()))
            throw IconError("XPM: the colour line \"" + line + "\" is not CHARS c #RRGGBB or CHARS c None");
        // If a key is listed twice, the later colour replaces the earlier one.
        table[line.substr(0, perPixel)] = rgba;
    }

    IconImage image(width, height);
    for (int y = 0; y < height; ++y) {
        const std::string &row = strings[1 + colours + y];
        // With the length settled here, the substr calls below stay inside the row and always
        // yield whole keys.
        if (row.size() != static_cast<size_t>(width * perPixel))
            throw IconError("XPM: row " + std::to_string(y + 1) + " is not " + std::to_string(width) + " pixels");
        for (int x = 0; x < width; ++x) {
            auto colour = table.find(row.substr(x * perPixel, perPixel));
            if (colour == table.end())
                throw IconError("XPM: row " + std::to_string(y + 1) + " uses a colour the table does not name");
            std::copy(colour->second.begin(), colour->second.end(), image.At(x, y));
        }
    }
    return image;
}

} // namespace icons
