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

// "%f" of `value` into `out` (NUL-terminated, cut to size - 1 characters); returns the full text's length as
// snprintf does. Values below 2^53 in magnitude are printed by exact integer arithmetic on their bits, other finite
// ones by std::to_chars; both round correctly, as the C library does. NaN and infinities are printed by the C
// library itself.
int FormatFixed(double value, char *out, size_t size);

// strtod of `text` (*end as strtod sets it). A short plain decimal (digits worth at most 2^53, at most 22
// decimals) is one correctly rounded division; other plain decimal texts take std::from_chars; everything else
// (blanks, a '+', hexadecimal, infinities, NaN, out of range) goes to the C library, so the value is the same bit
// for bit.
double ParseReal(const char *text, const char **end);
// atof of `text`, by the same route (the C library's atof and strtod may differ on texts such as "inf").
double ParseAtof(const char *text);
