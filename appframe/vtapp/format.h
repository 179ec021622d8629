#pragma once
// Text formatting with the conventions of the Windows wvsprintfA: %c %C %d %i %u %x %X %s %S %p and %%; the flags
// '-', '#' and '0', read in this order only; a width; a precision (least characters of a number, sign included;
// most characters of a text; 0 means none); the sizes l, h, w (for characters and texts; h is ignored on
// numbers), I64 (64-bit number), I32 and I. No floating point, no '*', no '+' or ' ': an unknown letter is
// copied as text. The "0x" of '#' stands outside the width and precision. A null text prints as "(null)".
// Unlike wvsprintfA the output is bounded by the size given, never by the caller's luck.
#include "foundation/containers.h"

#include <cstdarg>

// A new text of at most size - 1 characters (empty for a size below 1).
aref<char> Format(int size, const char *format, ...);
aref<char> FormatV(int size, const char *format, va_list args);

// The texts in order, neighbours separated by `separator` followed by one blank (a null separator puts the blank
// alone); an empty list gives an empty text.
aref<char> Join(const list<aref<char>> &texts, const char *separator);
