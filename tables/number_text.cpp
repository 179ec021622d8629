#include "tables/number_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The digits after blanks and sign, as a magnitude capped just above 32 bits.
bool ParseMagnitude(const char *text, const char **end, bool *negative, uint64_t *magnitude) {
    const char *p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    *negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
        *end = text;
        *magnitude = 0;
        return false;
    }
    uint64_t m = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        if (m <= 0x1FFFFFFFFull)
            m = m * 10 + static_cast<uint64_t>(*p - '0');
    *end = p;
    *magnitude = m;
    return true;
}

template <class T> std::string Print(const char *format, T value) {
    char small[64];
    int n = std::snprintf(small, sizeof small, format, value);
    if (n < 0)
        return std::string();
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(&big[0], big.size(), format, value);
    big.resize(static_cast<size_t>(n));
    return big;
}

} // namespace

int32_t ParseLong32(const char *text, const char **end) {
    bool negative;
    uint64_t m;
    if (!ParseMagnitude(text, end, &negative, &m))
        return 0;
    if (negative)
        return m > 0x80000000ull ? INT32_MIN : static_cast<int32_t>(-static_cast<int64_t>(m));
    return m > 0x7FFFFFFFull ? INT32_MAX : static_cast<int32_t>(m);
}

uint32_t ParseULong32(const char *text, const char **end) {
    bool negative;
    uint64_t m;
    if (!ParseMagnitude(text, end, &negative, &m))
        return 0;
    if (m > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    return negative ? static_cast<uint32_t>(0 - static_cast<uint32_t>(m)) : static_cast<uint32_t>(m);
}

std::string PrintFixed(double value) {
    char text[400];
    int n = FormatFixed(value, text, sizeof text);
    return std::string(text, static_cast<size_t>(std::min(n, static_cast<int>(sizeof text) - 1)));
}
std::string PrintFixed(long double value) { return Print("%Lf", value); }

int FormatFixed(double value, char *out, size_t size) {
    char text[400]; // the longest "%f" of a double: 309 integer digits, a sign, a point and six decimals
    int n;
    if (std::isfinite(value)) {
        std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 6);
        n = static_cast<int>(r.ptr - text);
    } else {
        n = std::snprintf(text, sizeof text, "%f", value);
        if (n < 0)
            n = 0;
    }
    if (size > 0) {
        size_t copied = std::min(static_cast<size_t>(n), size - 1);
        std::memcpy(out, text, copied);
        out[copied] = 0;
    }
    return n;
}

namespace {

// The value of a plain decimal text (an optional '-', digits with an optional point, an optional exponent) when
// from_chars reads it in range; false for every other text.
bool ParseDecimal(const char *text, const char **end, double *value) {
    const char *p = text;
    if (*p == '-')
        ++p;
    // from_chars would take "inf", "nan" and a lone point differently; leave those to the C library.
    if (std::isdigit(static_cast<unsigned char>(*p)) || (*p == '.' && std::isdigit(static_cast<unsigned char>(p[1])))) {
        std::from_chars_result r = std::from_chars(text, text + std::strlen(text), *value, std::chars_format::general);
        // A hexadecimal prefix stops from_chars at the x; out of range is the C library's to report.
        if (r.ec == std::errc() && !(r.ptr > text && (*r.ptr == 'x' || *r.ptr == 'X'))) {
            *end = r.ptr;
            return true;
        }
    }
    return false;
}

} // namespace

double ParseReal(const char *text, const char **end) {
    double value = 0;
    if (ParseDecimal(text, end, &value))
        return value;
    char *stop = nullptr;
    value = std::strtod(text, &stop);
    *end = stop;
    return value;
}

double ParseAtof(const char *text) {
    double value = 0;
    const char *end;
    return ParseDecimal(text, &end, &value) ? value : std::atof(text);
}
