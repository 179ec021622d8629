#include "tabledialog/fieldtexts.h"

#include "appframe/vtapp/format.h"

#include <algorithm>
#include <cstring>

namespace {
void AddWord(list<aref<char>> &words, const char *word) { words.Add(new aref<char>(word)); }

unsigned char Folded(unsigned char c) {
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 'a' + 'A');
    // Capitals lie 0x20 below their small letters, so 0xE1 becomes 0xC1; the yo pair lies outside
    // that range and needs its own case.
    if (c >= 0xE0) // Cyrillic lower case
        return static_cast<unsigned char>(c - 0x20);
    if (c == 0xB8) // yo
        return 0xA8;
    return c;
}
} // namespace

string FieldTypeText(uint32_t type) {
    switch (type) {
    case ktbl::kText:
        return string("Text");
    case ktbl::kNumber:
        return string("Number");
    case ktbl::kBoolean:
        return string("Boolean");
    case ktbl::kBinary:
        return string("Binary");
    default:
        return Format(64, "UNKNOWN FIELDTYPE: %u", type);
    }
}

string FieldOptionsText(const KTBL_FieldDesc &field) {
    list<aref<char>> words;
    switch (field.type) {
    case ktbl::kText:
        // Only text fields show their length. Binary and unknown types add no words and give an
        // empty text.
        words.Add(new aref<char>(Format(32, "Length:%u", field.length)));
        if (field.options & ktbl::kTextMultiline)
            AddWord(words, "Multiline");
        break;
    case ktbl::kNumber:
        if (field.options & ktbl::kNumberUnsigned)
            AddWord(words, "Unsigned");
        if (field.options & ktbl::kNumberInteger)
            AddWord(words, "Integer");
        break;
    case ktbl::kBoolean:
        if (field.options & ktbl::kBooleanDefaultTrue)
            AddWord(words, "Default:True");
        break;
    default:
        break;
    }
    return Join(words, nullptr);
}

string IndexOptionsText(uint32_t flags) {
    list<aref<char>> words;
    if (flags & ktbl::kIndexUnique)
        AddWord(words, "Unique");
    return Join(words, ", ");
}

string KeyOptionsText(uint32_t flags) {
    list<aref<char>> words;
    // A direction is always present, so unlike the other option texts this one is never empty.
    AddWord(words, (flags & ktbl::kKeyDescending) ? "Descending" : "Ascending");
    if (flags & ktbl::kKeyIgnoreCase)
        AddWord(words, "Ignore case");
    return Join(words, ", ");
}

string IdText(uint32_t id) { return Format(16, "%u", id); }

bool SameName(const char *a, const char *b) {
    // Bytes must be unsigned, as Folded compares with values above 0x7F. A null name counts as
    // empty.
    const auto *x = reinterpret_cast<const unsigned char *>(a ? a : "");
    const auto *y = reinterpret_cast<const unsigned char *>(b ? b : "");
    for (; *x && *y; ++x, ++y)
        if (Folded(*x) != Folded(*y))
            return false;
    // The loop stops at the first terminator, so this holds only if both names end together:
    // "Price" against "Prices" compares 0 with 's' and fails.
    return *x == *y;
}

// A name that fills all 128 bytes has no terminator, so strnlen supplies the length.
string NameText(const char (&name)[128]) { return string(name, static_cast<int>(strnlen(name, sizeof name))); }

void SetNameText(char (&name)[128], const char *text) {
    // Clearing comes first and at most 127 bytes follow, so the last byte stays zero. `text` must
    // not point into `name`, or it would be erased before the copy.
    std::memset(name, 0, sizeof name);
    if (text)
        std::memcpy(name, text, strnlen(text, sizeof name - 1));
}

bool ParseUnsignedText(const char *text, uint32_t &value) {
    if (!text)
        return false;
    while (*text == ' ')
        ++text;
    uint64_t number = 0;
    const char *digits = text;
    for (; *text >= '0' && *text <= '9'; ++text) {
        number = number * 10 + static_cast<uint64_t>(*text - '0');
        if (number > UINT32_MAX)
            return false;
    }
    if (text == digits)
        return false;
    while (*text == ' ')
        ++text;
    if (*text)
        return false;
    value = static_cast<uint32_t>(number);
    return true;
}
