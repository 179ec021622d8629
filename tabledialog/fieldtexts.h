#pragma once
// The texts the structure dialogs show for fields, indexes and key fields.
#include "foundation/containers.h"
#include "tables/ktbl_format.h"

#include <cstdint>

// "Text", "Number", "Boolean", "Binary", or "UNKNOWN FIELDTYPE: %u".
string FieldTypeText(uint32_t type);
// The field's options as words joined by blanks: "Length:20 Multiline", "Unsigned Integer", "Default:True".
string FieldOptionsText(const KTBL_FieldDesc &field);
// "Unique" or "".
string IndexOptionsText(uint32_t flags);
// "Ascending" or "Descending", then "Ignore case", joined as Join does with ", " (a comma and two blanks).
string KeyOptionsText(uint32_t flags);
// The id in decimal ("%u").
string IdText(uint32_t id);
// An unsigned decimal number, blanks around it allowed, up to 4294967295: true with `value` set. False, `value`
// untouched, for an empty text, a sign (a negative length or id is no number here), any other character or a
// larger number.
bool ParseUnsignedText(const char *text, uint32_t &value);
// Equal names ignoring case, in the system's code page (Windows-1251: Latin and Cyrillic letters).
bool SameName(const char *a, const char *b);
// The name of a descriptor's fixed 128-byte field, never read past it.
string NameText(const char (&name)[128]);
// Copies `text` into a descriptor's name field (at most 127 characters, the rest zero).
void SetNameText(char (&name)[128], const char *text);
