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

namespace {

// round-half-even(m * 15625 / 2^s) for m < 2^53 and 47 <= s: m * 10^6 / 2^(s + 6) rounded as "%f" rounds its sixth
// decimal. The product needs up to 67 bits, so it is carried in two 64-bit words.
uint64_t MillionthsRounded(uint64_t m, int s) {
    const uint64_t lo32 = (m & 0xFFFFFFFFu) * 15625u, hi32 = (m >> 32) * 15625u;
    const uint64_t low = lo32 + (hi32 << 32), high = (hi32 >> 32) + (low < lo32 ? 1 : 0);
    if (s >= 68) // the product is below 2^67 <= 2^(s - 1): under one half
        return 0;
    // q = product >> s; the rest (product mod 2^s) against one half (2^(s - 1)).
    uint64_t q;
    bool above, tie;
    if (s < 64) {
        q = (low >> s) | (high << (64 - s));
        const uint64_t rest = low & ((uint64_t{1} << s) - 1), half = uint64_t{1} << (s - 1);
        above = rest > half;
        tie = rest == half;
    } else if (s == 64) {
        q = high;
        above = low > (uint64_t{1} << 63);
        tie = low == (uint64_t{1} << 63);
    } else { // the half lies in the high word, and the low word only breaks a tie
        q = high >> (s - 64);
        const uint64_t rest = high & ((uint64_t{1} << (s - 64)) - 1), half = uint64_t{1} << (s - 65);
        above = rest > half || (rest == half && low != 0);
        tie = rest == half && low == 0;
    }
    return q + ((above || (tie && (q & 1))) ? 1 : 0);
}

// "%f" of a finite value below 2^53 in magnitude, by integer arithmetic on its exact binary value, NUL-terminated
// (at most 25 characters with the NUL); the length.
int FormatFixedSmall(double value, char *text) {
    const bool negative = std::signbit(value);
    const double a = std::fabs(value);
    // Below 2^31 the conversions are single instructions on a 32-bit machine, too.
    const bool narrow = a < 2147483648.0;
    uint64_t whole = narrow ? static_cast<uint32_t>(static_cast<int32_t>(a)) : static_cast<uint64_t>(a);
    uint32_t millionths = 0;
    // Exact: it keeps a's lowest bits.
    const double fraction =
        a - (narrow ? static_cast<double>(static_cast<int32_t>(whole)) : static_cast<double>(whole));
    if (fraction != 0) {
        uint64_t bits;
        std::memcpy(&bits, &fraction, sizeof bits);
        const int biased = static_cast<int>(bits >> 52); // positive: no sign bit
        // fraction = m * 2^(biased - 1075), so fraction * 10^6 = m * 15625 / 2^(1069 - biased); subnormal ones
        // are far below a millionth.
        if (biased > 0) {
            const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
            millionths = static_cast<uint32_t>(MillionthsRounded(m, 1069 - biased));
        }
        if (millionths == 1000000) {
            ++whole;
            millionths = 0;
        }
    }
    char digits[24];
    int n = 0;
    for (; whole > 0xFFFFFFFFu; whole /= 10)
        digits[n++] = static_cast<char>('0' + whole % 10);
    uint32_t rest = static_cast<uint32_t>(whole); // 32-bit division is much cheaper on a 32-bit machine
    do {
        digits[n++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest);
    char *p = text;
    if (negative)
        *p++ = '-';
    while (n)
        *p++ = digits[--n];
    *p++ = '.';
    for (int i = 5; i >= 0; --i, millionths /= 10)
        p[i] = static_cast<char>('0' + millionths % 10);
    p[6] = 0;
    return static_cast<int>(p + 6 - text);
}

} // namespace

int FormatFixed(double value, char *out, size_t size) {
    char text[400]; // the longest "%f" of a double: 309 integer digits, a sign, a point and six decimals
    int n;
    if (std::fabs(value) < 9007199254740992.0) { // 2^53; false for NaN
        if (size >= 32)                          // room for the longest such text: written in place
            return FormatFixedSmall(value, out);
        n = FormatFixedSmall(value, text);
    } else if (std::isfinite(value)) {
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

// The value of a short plain decimal text (an optional '-', digits with an optional point and more digits, then
// no exponent or further point) in one correctly rounded division: its digits as an integer of at most 2^53 and
// the power of ten of its decimals (at most 10^22) are both exact doubles. False for any other text.
bool ParseShortDecimal(const char *text, const char **end, double *value) {
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char *p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    uint64_t digits = 0;
    int count = 0, decimals = 0; // significant digits (leading zeros aside) and digits after the point
    bool any = false;
    // Each digit after the leading zeros counts; 19 of them still fit in 64 bits.
    auto take = [&](unsigned d) {
        if (digits == 0 && d == 0)
            return true;
        if (++count > 19)
            return false;
        digits = digits * 10 + d;
        return true;
    };
    for (; static_cast<unsigned>(*p - '0') < 10; ++p, any = true)
        if (!take(static_cast<unsigned>(*p - '0')))
            return false;
    if (*p == '.') {
        ++p;
        for (; static_cast<unsigned>(*p - '0') < 10; ++p, ++decimals, any = true)
            if (!take(static_cast<unsigned>(*p - '0')))
                return false;
    }
    if (!any || decimals > 22 || digits > (uint64_t{1} << 53) || *p == 'e' || *p == 'E' || *p == '.' || *p == 'x' ||
        *p == 'X')
        return false;
    const double magnitude = static_cast<double>(digits) / kTens[decimals];
    *value = negative ? -magnitude : magnitude;
    *end = p;
    return true;
}

// The value of a plain decimal text (an optional '-', digits with an optional point, an optional exponent) when
// from_chars reads it in range; false for every other text.
bool ParseDecimal(const char *text, const char **end, double *value) {
    const char *p = text;
    if (*p == '-')
        ++p;
    // from_chars would take "inf", "nan" and a lone point differently; leave those to the C library.
    if (std::isdigit(static_cast<unsigned char>(*p)) || (*p == '.' && std::isdigit(static_cast<unsigned char>(p[1])))) {
        if (ParseShortDecimal(text, end, value))
            return true;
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
