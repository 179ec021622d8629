#pragma once
// The working field list of the structure sheet: owned 148-byte copies of the field descriptors in field order,
// and for each the 0-based position of the field in the initial structure (-1 for a new field).
#include "appframe/vtapp/exceptions.h"
#include "foundation/containers.h"
#include "tables/ktbl_format.h"

#include <cstdint>
#include <vector>

struct CreateTableParams;

// Storing a field failed.
class FieldListError : public VantorException {
  public:
    enum Code { EmptyName = 1, ZeroId = 2, EditedNotFound = 3, NameUsed = 4, IdUsed = 5 };
    FieldListError(int code, const char *name, uint32_t id)
        : VantorException("Field list error"), code(code), name(name), id(id) {}
    ~FieldListError() override;

    int code;
    string name;
    uint32_t id;
};

class FieldList {
  public:
    FieldList() = default;
    FieldList(const FieldList &) = delete;
    FieldList &operator=(const FieldList &) = delete;

    // Copies the initial structure's fields (each into a zeroed 148-byte buffer, as many bytes as its size says).
    void Load(const CreateTableParams *initial);

    int Count() const { return fields.Count(); }
    KTBL_FieldDesc *At(int i) const { return fields[i]; }
    int Origin(int i) const { return map[i]; }
    // The position of the very descriptor `field`, or -1.
    int IndexOf(const KTBL_FieldDesc *field) const;

    // Stores the dialog's descriptor `d`: in place of `edited` (a field of this list), or appended with origin -1
    // when `edited` is null. Returns the stored field's position. Raises FieldListError: EmptyName, ZeroId,
    // EditedNotFound (an edited field that cannot be told), NameUsed (name and the other field's id) or IdUsed
    // (id and the other field's name).
    int Store(const KTBL_FieldDesc &d, const KTBL_FieldDesc *edited);
    // Removes the field at `i` with its origin.
    void Remove(int i);
    // Moves the rows `selected` (ascending) one place up or down with their origins. False, and nothing moves,
    // when a selected row is already at that end.
    bool Move(const std::vector<int> &selected, bool up);

  private:
    int Find(const KTBL_FieldDesc *field) const;
    ivec<KTBL_FieldDesc> fields;
    vec<int> map;
};

// Moves the `selected` rows (ascending) of a list of `count` rows one place, calling swap(a, b) for each pair of
// neighbours exchanged. False (no swap) when a selected row is already at that end.
template <class Swap> bool MoveRows(const std::vector<int> &selected, int count, bool up, Swap swap) {
    if (selected.empty() || (up && selected.front() <= 0) || (!up && selected.back() >= count - 1))
        return false;
    if (up) {
        for (int row : selected)
            swap(row - 1, row);
    } else {
        for (auto i = selected.rbegin(); i != selected.rend(); ++i)
            swap(*i, *i + 1);
    }
    return true;
}
