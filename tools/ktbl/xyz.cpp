/*
 * Reads one star per line into heap-allocated points. Blank lines and those starting with # are
 * skipped but still counted, so `line` names the line at fault. Reading stops at the first error,
 * and stars added before it stay in the vector.
 */
#include "tools/ktbl/xyz.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ktbltool {
namespace {

// Counting the carriage return lets CRLF lines read like LF ones.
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
        // The scan below stops at a NUL and would silently drop the rest of the line.
        if (text.find('\0') != std::string::npos) {
            *error = "a NUL byte in the line";
            return false;
        }
        double v[3];
        int n = 0;
        const char *p = text.c_str();
        // "1, +2 3e1" gives 1, 2 and 30; a run of separators counts as one.
        for (;;) {
            while (Separator(*p))
                ++p;
            if (!*p)
                break;
            // Tested before the conversion, which would otherwise write past v[2].
            if (n == 3) {
                *error = "more than three values";
                return false;
            }
            // Exactly as written: from_chars rounds correctly on every target; a '+' is taken too.
            const char *token = *p == '+' && p[1] != '-' ? p + 1 : p;
            const char *end = token + std::strcspn(token, " \t,\r");
            std::from_chars_result r = std::from_chars(token, end, v[n], std::chars_format::general);
            if (r.ec == std::errc::result_out_of_range) {
                *error = "out of the range of a real: \"" + std::string(p, end) + "\"";
                return false;
            }
            // "1.5x" converts to 1.5 but stops at the x, short of `end`, and is refused.
            if (r.ec != std::errc() || r.ptr != end) {
                *error = "not a number: \"" + std::string(p, std::strcspn(p, " \t,\r")) + "\"";
                return false;
            }
            // from_chars accepts "inf" and "nan" without an error.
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
        // A negative result means the star was not added, so it is freed here.
        if (stars.Add(star) < 0) {
            delete star;
            *error = "too many stars";
            return false;
        }
    }
    return true;
}

} // namespace ktbltool
