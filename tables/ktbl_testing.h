#pragma once
// Descriptor builders for the table engine's tests and seed tools.
#include "tables/ktbl_format.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace ktbl_testing {

// Copies a name into a fixed field: NUL-terminated when it fits, filling the field when it does not.
template <size_t N> void SetName(char (&field)[N], const char *name) {
    std::memset(field, 0, N);
    std::memcpy(field, name, std::min(std::strlen(name), N));
}

inline KTBL_FieldDesc Field(uint32_t id, const char *name, uint32_t type, uint32_t length, uint32_t options = 0,
                            uint32_t size = 148) {
    KTBL_FieldDesc f;
    std::memset(&f, 0, sizeof f);
    f.size = size;
    f.id = id;
    f.length = length;
    f.type = type;
    SetName(f.name, name);
    f.options = options;
    return f;
}

inline KTBL_LinkFileDesc Link(uint32_t kind, const char *name = "", uint32_t flags = 0x100) {
    KTBL_LinkFileDesc l;
    std::memset(&l, 0, sizeof l);
    l.twelve = 12;
    l.one = 1;
    l.flags = flags;
    l.restSize = 268;
    l.kind = kind;
    SetName(l.name, name);
    return l;
}

// An index descriptor in a buffer of its own (148 + 12 n bytes, or more when `spare` is given).
struct Index {
    Index(uint32_t id, const char *name, uint32_t link, std::initializer_list<uint32_t> keyFields, uint32_t flags = 0,
          size_t spare = 0)
        : bytes(148 + 12 * keyFields.size() + spare, 0) {
        KTBL_IndexDesc &d = Desc();
        d.size = static_cast<uint32_t>(148 + 12 * keyFields.size());
        d.id = id;
        d.count = static_cast<uint32_t>(keyFields.size());
        d.link = link;
        d.flags = flags;
        SetName(d.name, name);
        uint32_t i = 0;
        for (uint32_t k : keyFields)
            Key(i++) = KTBL_IndexField{12, k, 0};
    }
    KTBL_IndexDesc &Desc() { return *reinterpret_cast<KTBL_IndexDesc *>(bytes.data()); }
    KTBL_IndexField &Key(uint32_t i) { return reinterpret_cast<KTBL_IndexField *>(bytes.data() + 148)[i]; }
    std::vector<uint8_t> bytes;
};

inline KTBL_TableInfo Info(uint64_t now = 0x01D0000012345678ull) {
    KTBL_TableInfo t;
    std::memset(&t, 0, sizeof t);
    t.size = 128;
    t.createdLow = t.changedLow = t.restructuredLow = static_cast<uint32_t>(now);
    t.createdHigh = t.changedHigh = t.restructuredHigh = static_cast<uint32_t>(now >> 32);
    t.changeCount = 1;
    t.structureVersion = 1;
    return t;
}

} // namespace ktbl_testing
