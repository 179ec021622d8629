/*
 * Turns a text stream into heap-allocated star points, one line at a time. strtod splits a line
 * into exactly three finite doubles; the first bad line ends the read. Stars added before it stay
 * in the list, so a caller that wants all or nothing must drop them.
 */
#include "tools/ktbl/xyz.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ktbltool {
namespace {

// '\r' counts, so a line with a CRLF ending still parses.
bool Separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

} // namespace

bool ReadXyz(std::istream &in, ivec<StarPoint> &stars, uint64_t *line, std::string *error) {
    std::string text;
    *line = 0;
    while (std::getline(in, text)) {
        ++*line;
        size_t start = text.find_first_not_of(" \t\r");
        if (start == std::string::npos || text[start] == '#')
            continue;
        // The parse below works on a C string and would drop the rest of the line at a NUL.
        if (text.find('\0') != std::string::npos) {
            *error = "a NUL byte in the line";
            return false;
        }
        double v[3];
        int n = 0;
        const char *p = text.c_str();
        for (;;) {
            while (Separator(*p))
                ++p;
            if (!*p)
                break;
            if (n == 3) {
                *error = "more than three values";
                return false;
            }
            char *end = nullptr;
            v[n] = std::strtod(p, &end);
            // "1.5x" stops strtod at the x, which is no separator, so the value is refused.
            if (end == p || (*end && !Separator(*end))) {
                *error = "not a number: \"" + std::string(p, std::strcspn(p, " \t,\r")) + "\"";
                return false;
            }
            // strtod also reads "inf" and "nan", and returns infinity on overflow.
            if (!std::isfinite(v[n])) {
                *error = "not a finite number";
                return false;
            }
            ++n;
            p = end;
        }
        if (n != 3) {
            *error = "expected three values x y z, found " + std::to_string(n);
            return false;
        }
        StarPoint *star = new StarPoint{v[0], v[1], v[2]};
        if (stars.Add(star) < 0) {
            delete star;
            *error = "too many stars";
            return false;
        }
    }
    return true;
}

} // namespace ktbltool
