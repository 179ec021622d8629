#pragma once
// Number parsing and printing with the C library conventions of the Windows program, identical on every target:
// integers are 32-bit ("long" there), real numbers print with six fractional digits.
#include <cstdint>
#include <string>

// strtol/strtoul with 32-bit results: leading blanks and a sign are taken, out-of-range values saturate
// (strtoul: at 0xFFFFFFFF, also for negative ones; a negative value in range wraps). *end is the first
// character not used, or `text` itself when no digit was found.
int32_t ParseLong32(const char *text, const char **end);
uint32_t ParseULong32(const char *text, const char **end);

// "%f" of a double and "%Lf" of a long double.
std::string PrintFixed(double value);
std::string PrintFixed(long double value);
