/*
 * Keeps two parallel lists in step, the field descriptors and the origin of each at the same
 * position, by applying every insertion, removal and swap to both. Load starts them from the
 * initial structure, and Store, Remove and Move then edit them. Store makes all its checks before
 * it writes, so a rejected descriptor leaves the list as it was.
 */
#include "tabledialog/fieldlist.h"

#include "tabledialog/fieldtexts.h"
#include "tables/ktbl.h"

#include <algorithm>
#include <cstring>

FieldListError::~FieldListError() = default;

namespace {
KTBL_FieldDesc *Copy(const void *source, uint32_t size) {
    auto *copy = new KTBL_FieldDesc;
    std::memset(copy, 0, sizeof *copy);
    // The minimum limits the copy at both ends: a 144-byte source leaves the last 4 bytes zero,
    // and a larger stated size cannot overrun the copy.
    std::memcpy(copy, source, std::min<uint32_t>(size, sizeof *copy));
    return copy;
}
} // namespace

void FieldList::Load(const CreateTableParams *initial) {
    // Emptied before the null test, so loading null gives an empty list.
    fields.Delete(0, -1);
    map.Delete(0, -1);
    if (!initial)
        return;
    for (uint32_t i = 0; i < initial->fieldCount; ++i) {
        const KTBL_FieldDesc *f = initial->fields[i];
        fields.Add(Copy(f, f->size));
        int at = map.Insert(-1);
        if (at >= 0)
            map[at] = static_cast<int>(i);
    }
}

int FieldList::IndexOf(const KTBL_FieldDesc *field) const {
    return fields.IndexOf(&field, vec<KTBL_FieldDesc *>::DefaultCompare);
}

int FieldList::Find(const KTBL_FieldDesc *field) const {
    int at = IndexOf(field);
    if (at >= 0)
        return at;
    // A copy of the field: it must be told by its name and by its id alike.
    int byName = -1, byId = -1;
    for (int i = 0; i < fields.Count(); ++i) {
        if (byName < 0 && SameName(fields[i]->name, NameText(field->name).c_str()))
            byName = i;
        if (byId < 0 && fields[i]->id == field->id)
            byId = i;
    }
    // Both searches must end on the same row. With id 10 "Name" and id 11 "Price", a descriptor
    // with id 10 and name "Price" gives byName 1 and byId 0, hence -1.
    return byName >= 0 && byName == byId ? byName : -1;
}

int FieldList::Store(const KTBL_FieldDesc &d, const KTBL_FieldDesc *edited) {
    string name = NameText(d.name);
    if (name.IsEmpty())
        throw FieldListError(FieldListError::EmptyName, name.c_str(), d.id);
    if (d.id == 0)
        throw FieldListError(FieldListError::ZeroId, name.c_str(), d.id);
    // -1 equals no row, so a new field is compared with all rows; an edited one skips its own and
    // may keep its name and id.
    int self = -1;
    if (edited) {
        self = Find(edited);
        if (self < 0)
            throw FieldListError(FieldListError::EditedNotFound, name.c_str(), d.id);
    }
    // Names are tested before ids, so a descriptor that clashes on both reports NameUsed.
    for (int i = 0; i < fields.Count(); ++i)
        if (i != self && SameName(fields[i]->name, name.c_str()))
            throw FieldListError(FieldListError::NameUsed, name.c_str(), fields[i]->id);
    for (int i = 0; i < fields.Count(); ++i)
        if (i != self && fields[i]->id == d.id)
            throw FieldListError(FieldListError::IdUsed, NameText(fields[i]->name).c_str(), d.id);
    if (self >= 0) {
        // Overwriting the bytes keeps pointers obtained from At valid and leaves the origin
        // untouched.
        std::memcpy(fields[self], &d, sizeof d);
        return self;
    }
    int at = fields.Add(Copy(&d, sizeof d));
    int slot = map.Insert(-1);
    if (slot >= 0)
        map[slot] = -1;
    return at;
}

void FieldList::Remove(int i) {
    if (i < 0 || i >= fields.Count())
        return;
    fields.Delete(i);
    map.Delete(i);
}

bool FieldList::Move(const std::vector<int> &selected, bool up) {
    return MoveRows(selected, fields.Count(), up, [this](int a, int b) {
        std::swap(fields[a], fields[b]);
        std::swap(map[a], map[b]);
    });
}
