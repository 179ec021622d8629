#pragma once
// Text formatting with the conventions of the Windows wvsprintfA: %c %d %i %u %x %X %s %p and %%, the flags
// '-', '0' and '#', a width, a precision (minimum digits; most characters of a text), the size prefixes h and l,
// 32-bit integers, no floating point and no '*'. A null text prints as "(null)". Unlike wvsprintfA the output is
// bounded by the size given, never by the caller's luck.
#include "foundation/containers.h"

#include <cstdarg>

// A new text of at most size - 1 characters (empty for a size below 1).
aref<char> Format(int size, const char *format, ...);
aref<char> FormatV(int size, const char *format, va_list args);

// The texts in order, neighbours separated by `separator` followed by one blank (a null separator puts the blank
// alone); an empty list gives an empty text.
aref<char> Join(const list<aref<char>> &texts, const char *separator);
