#pragma once
// Field and index definitions as ktbl writes them on its command line and shows them: types by name
// (text, number, integer, unsigned, boolean, binary), option names, and the descriptors they stand for.
#include "tables/ktbl_format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ktbltool {

// The type name of a field descriptor: the four stored types, with integer and unsigned for the Number fields
// with those options; "untyped" for type 0.
std::string TypeName(const KTBL_FieldDesc &d);
// The names of the options that are set (multiline, default-true; integer and unsigned are in the type name).
std::vector<std::string> OptionNames(const KTBL_FieldDesc &d);
// The names of a key field's options (descending, nocase).
std::vector<std::string> KeyOptionNames(uint32_t flags);

// An index descriptor with its key fields, in a buffer of its own.
struct IndexDefinition {
    std::vector<uint8_t> bytes;
    const KTBL_IndexDesc *Desc() const { return reinterpret_cast<const KTBL_IndexDesc *>(bytes.data()); }
};

// NAME:TYPE[:LENGTH][:ID] as a descriptor; `defaultId` when no id is given. False with `error` set.
bool ParseFieldSpec(const std::string &spec, uint32_t defaultId, KTBL_FieldDesc *out, std::string *error);
// NAME:FIELD[+FIELD...][:unique][:descending][:nocase] over `fields` (names matched exactly), with `id` and the
// index-file link at ordinal `link`. False with `error` set.
bool ParseIndexSpec(const std::string &spec, uint32_t id, uint32_t link, const std::vector<KTBL_FieldDesc> &fields,
                    IndexDefinition *out, std::string *error);

} // namespace ktbltool
