/*
 * Compares the printing and reading of real numbers with the C library, character for character
 * and bit for bit. A double goes through ExpectSameRoutes, which prints it both ways and reads the
 * printed text back with ParseReal and ParseAtof; texts written out by hand go through
 * ExpectReadsAsStrtod. The expected results come from snprintf, strtod and atof at run time,
 * except in the last test, which states them. The random tests use fixed seeds, so that a failure
 * can be repeated.
 */
#include "tables/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string CFormat(double v) {
    char text[400];
    std::snprintf(text, sizeof text, "%f", v);
    return text;
}

std::string FastFormat(double v) {
    char text[400];
    int n = FormatFixed(v, text, sizeof text);
    // The buffer holds the longest "%f" text of a double, so nothing is cut and the returned
    // length must equal that of the text.
    EXPECT_EQ(n, static_cast<int>(std::strlen(text)));
    return text;
}

// Comparing bytes tells -0.0 from 0.0, which == would not; NaNs may differ in their bits, so
// callers accept those separately.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The fast text routes give the C library's text and values bit for bit.
void ExpectSameRoutes(double v) {
    // A failed ASSERT returns from this helper only; a caller that wants to stop its loop must ask
    // HasFatalFailure.
    const std::string text = CFormat(v);
    ASSERT_EQ(FastFormat(v), text) << "printing " << text;
    const char *end = nullptr;
    char *cEnd = nullptr;
    const double parsed = ParseReal(text.c_str(), &end), cParsed = std::strtod(text.c_str(), &cEnd);
    ASSERT_TRUE(SameBits(parsed, cParsed) || (std::isnan(parsed) && std::isnan(cParsed))) << "reading " << text;
    // Both ends are pointers into the same text, so this compares the places where reading
    // stopped, not characters.
    ASSERT_EQ(end, cEnd) << text;
    const double atofParsed = ParseAtof(text.c_str()), cAtof = std::atof(text.c_str());
    ASSERT_TRUE(SameBits(atofParsed, cAtof) || (std::isnan(atofParsed) && std::isnan(cAtof))) << text;
}

TEST(NumberText, EdgeValuesPrintAndReadAsTheCLibraryDoes) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // 9007199254740993.0 has no exact double and becomes 2^53, the first magnitude FormatFixed
    // gives to std::to_chars. 2147483647.0 is converted through 32 bits, while -2147483648.0, with
    // magnitude 2^31, already needs the 64-bit conversion.
    const double values[] = {0.0,
                             -0.0,
                             0.5,
                             -0.5,
                             1.5,
                             2.5,
                             0.0000005,
                             0.0000015,
                             0.0000025,
                             -0.0000005,
                             0.9999995,
                             0.99999949999999,
                             std::nextafter(1.0, 0.0),
                             std::nextafter(2.0, 0.0),
                             std::nextafter(-3.0, 0.0),
                             std::nextafter(100.0, 0.0),
                             1e15,
                             -1e15,
                             1e15 + 0.5,
                             9007199254740993.0,
                             1e22,
                             1e300,
                             DBL_MAX,
                             -DBL_MAX,
                             DBL_MIN,
                             DBL_TRUE_MIN,
                             2147483647.0,
                             -2147483648.0,
                             12.0,
                             -3.5,
                             1.0 / 3,
                             inf,
                             -inf,
                             nan,
                             -nan};
    for (double v : values)
        ExpectSameRoutes(v);
}

TEST(NumberText, AMillionRandomValuesPrintAndReadAsTheCLibraryDoes) {
    std::mt19937_64 random(18);
    for (int i = 0; i < 1000000; ++i) {
        double v;
        switch (i % 4) {
        case 0: { // any bit pattern, at most 1e20 so that the digits stay few
            uint64_t bits = random();
            std::memcpy(&v, &bits, sizeof v);
            // NaN, infinities and huge values are replaced by the top 53 bits of the pattern,
            // exact as a double, scaled by 2^-40: a value below 2^13.
            if (!std::isfinite(v) || std::fabs(v) > 1e20)
                v = std::ldexp(static_cast<double>(bits >> 11), -40);
            break;
        }
        case 1: // coordinates of a sky
            v = std::uniform_real_distribution<double>(-1e7, 1e7)(random);
            break;
        case 2: // close to the sixth decimal's halves
            // The subtraction is unsigned and may wrap; the cast to int64_t turns it negative
            // again. A remainder of 0 gives -1000000000, hence -999.9999995.
            v = (static_cast<double>(static_cast<int64_t>(random() % 2000000001) - 1000000000) + 0.5) / 1e6;
            break;
        default: // whole numbers
            v = static_cast<double>(static_cast<int32_t>(random()));
            break;
        }
        ExpectSameRoutes(v);
        // Stops at the first value that fails instead of reporting up to a million of them.
        if (HasFatalFailure())
            return;
    }
}

// Values whose sixth decimal is an exact tie, a bit either side of one, or a carry into the whole part, at
// every scale the integer route of the printing covers (below 2^53) and just past it.
TEST(NumberText, TiesCarriesAndScaleBoundariesPrintAndReadAsTheCLibraryDoes) {
    std::vector<double> values;
    for (int j = 7; j <= 62; ++j) // odd multiples of 2^-j: ties from 2^-7 on, finer ones close to them
        for (double k : {1.0, 3.0, 5.0, 127.0, 129.0, 1e6 + 1, 12345677.0, 4503599627370495.0})
            for (double sign : {1.0, -1.0}) {
                // With j = 7 the seventh decimal is a final 5, a true tie that goes to the even
                // digit: 1/128 = 0.0078125 prints as 0.007812, and 3/128 = 0.0234375 as 0.023438.
                const double v = sign * std::ldexp(k, -j);
                // Aiming at 2 * v steps away from zero for either sign, so each value comes with
                // both of its neighbours.
                values.insert(values.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, 2 * v)});
            }
    // Rounding up can carry into the whole part: 4294967295 + 0.9999995 prints as
    // 4294967296.000000, which no longer fits the 32-bit digit loop.
    for (double whole : {0.0, 1.0, 7.0, 999999.0, 2147483647.0, 4294967295.0, 4294967296.0, 1e15})
        for (double part : {0.9999995, 0.99999949999, 0.99999950001, 0.0000005, 0.00000049999, 0.4999995})
            values.insert(values.end(), {whole + part, -(whole + part)});
    // The edges surround the changes of method: 2^53 leaves the integer route, and the last two
    // are the smallest normal double and a subnormal just below it. 4e-7 gives MillionthsRounded a
    // shift of 68, where it returns 0 at once; 6e-7 gives 67 and is rounded up to one millionth.
    for (double edge :
         {4503599627370495.5, 4503599627370496.0, 9007199254740991.0, 9007199254740992.0, 9007199254740994.0,
          18446744073709551616.0, 4e-7, 6e-7, 1e-9, 2.2250738585072014e-308, 2.2250738585072009e-308})
        values.insert(values.end(), {edge, -edge, std::nextafter(edge, 0.0), std::nextafter(edge, 1e300)});
    for (double v : values) {
        ExpectSameRoutes(v);
        if (HasFatalFailure())
            return;
    }
}

TEST(NumberText, RandomValuesAtEveryBinaryScalePrintAndReadAsTheCLibraryDoes) {
    std::mt19937_64 random(22);
    for (int i = 0; i < 300000; ++i) {
        const int exponent = static_cast<int>(random() % 90) - 36; // 2^-36 to 2^53
        // The 52 random bits over 2^52 give an exact mantissa in [1, 2), so the exponent alone
        // picks the scale; with 53 the value is at least 2^53 and takes the std::to_chars route.
        const double mantissa = 1 + static_cast<double>(random() >> 12) / 4503599627370496.0;
        const double v = std::ldexp(mantissa, exponent) * (random() & 1 ? -1 : 1);
        ExpectSameRoutes(v);
        if (HasFatalFailure())
            return;
    }
}

// The same value (any NaN matching any NaN) and the same end as the C library's readers.
void ExpectReadsAsStrtod(const char *t) {
    SCOPED_TRACE(t);
    // EXPECT rather than ASSERT from here on: a text that fails still runs through both readers,
    // and the texts after it are tried too.
    const char *end = nullptr;
    char *cEnd = nullptr;
    const double a = ParseReal(t, &end), b = std::strtod(t, &cEnd);
    EXPECT_TRUE(SameBits(a, b) || (std::isnan(a) && std::isnan(b)));
    EXPECT_EQ(end, cEnd);
    const double c = ParseAtof(t), d = std::atof(t);
    EXPECT_TRUE(SameBits(c, d) || (std::isnan(c) && std::isnan(d)));
}

// Decimal texts at the limits of exact short reading: digit counts, decimals and magnitudes on both sides.
TEST(NumberText, LongAndShortDecimalTextsReadAsStrtodReadsThem) {
    // "9007199254740992" is still one division, while the next text exceeds 2^53 and goes to
    // from_chars. Twenty significant digits, or 25 decimals, are refused as well, but leading
    // zeros do not count: the text ending in 12.5 is 125 / 10.
    const char *texts[] = {"9007199254740992",
                           "9007199254740993",
                           "9007199254740992.5",
                           "-9007199254740993",
                           "1234567890123456789",
                           "12345678901234567890",
                           "0.0000000000000000000000001",
                           "1.0000000000000000000001",
                           "0.1234567890123456789012",
                           "0.12345678901234567890123",
                           "123.4567890123456789012",
                           "000000000000000000000000012.5",
                           "0.000000",
                           "-0.000000",
                           "4294967295.999999",
                           "1.5.2",
                           "12.5e1",
                           "3.25abc",
                           "18446744073709551615",
                           "18446744073709551616",
                           "99999999999999999999.5"};
    for (const char *t : texts)
        ExpectReadsAsStrtod(t);
}

TEST(NumberText, TextsThatAreNotPlainDecimalsReadAsStrtodReadsThem) {
    // "0x1p3" begins with a digit, but from_chars would stop at the x with 0, so strtod must read
    // it. "1e400" is out of range for from_chars and also falls back.
    const char *texts[] = {"",         " 12",    "+3",     "-",        ".5",
                           "-.5",      "5.",     "1e5",    "1E-3",     "1e",
                           "1e+",      "0x1p3",  "0X10",   "inf",      "-inf",
                           "infinity", "nan",    "NaN",    "1.5x",     "7 dwarfs",
                           "1e400",    "-1e400", "1e-400", "4.9e-324", "2.2250738585072011e-308",
                           "00012.50", "-0",     "0.1",    ".",        "-.",
                           "e5"};
    for (const char *t : texts)
        ExpectReadsAsStrtod(t);
}

TEST(NumberText, FormatFixedCutsToTheBufferAndTellsTheFullLength) {
    char small[6];
    // The full text "-1234.500000" has 12 characters; six bytes keep five of them and the NUL.
    EXPECT_EQ(FormatFixed(-1234.5, small, sizeof small), 12);
    EXPECT_STREQ(small, "-1234");
    EXPECT_EQ(PrintFixed(1.5), "1.500000");
    EXPECT_EQ(PrintFixed(-2.25), "-2.250000");
}

} // namespace
