#pragma once
// The text of a stored value as ktbl prints it, and the strict reading of such texts into a field's bytes.
// Reals print as the shortest text that reads back to the same value of their width (4, 8 or 10 bytes):
// "1e-07", "0.1", "-0", "inf", "-inf", "nan", "-nan" (a NaN's payload is not kept, its sign is). Every other
// type prints as the engine prints it, which is already exact.
#include "tables/dtable_fields.h"

#include <string>

namespace ktbltool {

// The shortest texts that read back (with the reading below) to the same value.
std::string ShortestText(float value);
std::string ShortestText(double value);
std::string ShortestText(long double value);

// The value of `field` (an engine field of a record) as ktbl prints it: reals in their shortest form, unless
// `engineText`, which gives the engine's own text form ("%f") for every type.
std::string ValueText(Table::Field &field, bool engineText);

// How a text that does not fit its field is treated.
struct ConversionRules {
    bool truncate = false; // texts longer than their field are cut to it
    bool lenient = false;  // the engine's own conversions (SetText): cuts, saturates and stops at junk silently
};

// Stores `text` in `field` only if the field holds it exactly: a number in range with nothing left over, an
// integer without a fraction, a text or binary value that fits the field's bytes (a text may fill them all, with
// no closing NUL), a boolean the engine's words name (the empty text: the field's default). False with `problem` saying
// what is wrong (the value not in it); the field's bytes are then unspecified.
bool StoreValue(DTable::Field &field, const std::string &text, const ConversionRules &rules, std::string *problem);

// `text` cut to at most `max` bytes for a message, with "..." and the full length when it was cut.
std::string Excerpt(const std::string &text, size_t max = 60);

} // namespace ktbltool
