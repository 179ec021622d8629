/*
 * Turns a numeric error code into text for a message: the code in hex, followed by its meaning in
 * parentheses where one is known. The whole code is looked up first in a fixed list of engine and
 * Win32 codes. Only when that finds nothing is a code with the upper half 0x2001 looked up again
 * by its lower 16 bits, as an error of the index file.
 */
#include "tools/ktbl/engine_codes.h"

#include "tables/dtable_records.h"
#include "tables/ktbl.h"

#include <cstdio>

namespace ktbltool {
namespace {

struct Meaning {
    uint32_t code;
    const char *text;
};

// Engine codes first, then the plain Win32 codes the file layer passes on.
constexpr Meaning kMeanings[] = {
    {ktbl::kErrorTableFormat, "not a valid table file"},
    {ktbl::kErrorIndexFileFormat, "not a valid index file for this table"},
    {ktbl::kErrorInteractiveRefused, "the engine would have to ask the user"},
    {ktbl::kErrorCancelled, "cancelled"},
    {ktbl::kErrorRecoveryNeeded, "a killed process left the table half-changed; open it for writing to roll it back"},
    {ktbl::kErrorNotPositioned, "the record is not positioned or not completely written"},
    {ktbl::kErrorDuplicateKey, "the key is already in a unique index for another record"},
    {2, "file not found"},
    {3, "path not found"},
    {5, "access denied"},
    {32, "the file is in use by another process"},
    {33, "a part of the file is locked by another process"},
    {80, "the file exists"},
    {87, "invalid parameter"},
    {112, "the disk is full"},
    {183, "the file already exists"},
    {1400, "invalid window handle"},
};

} // namespace

namespace {
// Null tells the caller that the code is not listed; it is never printed.
const char *MeaningOf(uint32_t code) {
    for (const Meaning &m : kMeanings)
        if (m.code == code)
            return m.text;
    return nullptr;
}
} // namespace

std::string DescribeCode(uint32_t code) {
    char hex[16];
    // A 32-bit code takes ten characters and the terminator, so the 16 bytes suffice.
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
    if (const char *text = MeaningOf(code))
        return std::string(hex) + " (" + text + ")";
    // The opener marks the index file's own open or create error with 0x20010000.
    if ((code & 0xFFFF0000u) == 0x20010000u) {
        // For 0x20010020 the lower half is 32, which gives "index file: the file is in use by
        // another process".
        const char *text = MeaningOf(code & 0xFFFFu);
        return std::string(hex) + " (index file: " + (text ? text : "cannot be used") + ")";
    }
    return hex;
}

} // namespace ktbltool
