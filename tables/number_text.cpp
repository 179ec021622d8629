#include "tables/number_text.h"

#include <cctype>
#include <cstdio>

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

std::string PrintFixed(double value) { return Print("%f", value); }
std::string PrintFixed(long double value) { return Print("%Lf", value); }
