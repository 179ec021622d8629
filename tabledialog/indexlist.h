#pragma once
// The working index list of the structure sheet. Each index keeps its descriptor head, its key entries (whose
// field numbers point into its own copies of the field descriptors it was defined over) and, for each copy, the
// working field it stands for. An index is valid while every such field is still in the working list, byte for
// byte as it was.
#include "foundation/containers.h"
#include "tabledialog/fieldlist.h"
#include "tables/ktbl_file.h"

#include <cstdint>
#include <vector>

struct CreateTableParams;
struct EditStructParams;

// One result index: its head and its key entries, written out as one descriptor of 148 + 12 n bytes.
struct IndexDesc {
    KTBL_IndexDesc head;
    std::vector<KTBL_IndexField> keys;
    DescriptorBytes Bytes() const;
};

class IndexList {
  public:
    struct Entry {
        KTBL_IndexDesc head; // 148 bytes used; the key entries live in `keys`
        std::vector<KTBL_IndexField> keys;
        std::vector<KTBL_FieldDesc> copies;
        std::vector<const KTBL_FieldDesc *> stands; // per copy: the working field, null when it is gone
        bool valid = true;
    };

    // Reads the initial indexes and their index-file link. `tableFile` is the table file name as the sheet starts.
    void Load(const CreateTableParams *initial, const FieldList &fields, const char *tableFile);

    int Count() const { return static_cast<int>(entries.size()); }
    const Entry &At(int i) const { return entries[i]; }
    const string &FileName() const { return fileName; }
    bool Relative() const { return relative; }
    int LinkOrdinal() const { return link; }
    // The page's edit changed: the name becomes the text as it is.
    void SetFileName(const char *name) { fileName = string(name ? name : ""); }

    // Converts the index file name (`name`, or the current one when null, or the table's base name when that is
    // empty too): with the default extension ".KX", resolved against the table file's directory, and relative to
    // that directory when `relative` is set. False when neither the name nor the flag changed.
    bool Convert(const char *name, bool relative, const char *tableFile);
    // When the index file name is the default of the table file `oldTable` (its base name with ".KX" beside it,
    // as Convert makes it), it becomes the default of `newTable`, so a copy under a new name gets its own index
    // file. True when the name changed.
    bool FollowTable(const char *oldTable, const char *newTable);

    // The checks of a new or edited head against the other indexes (`except`: the edited one, or -1). Raises
    // VTAppException with the message to show.
    void Validate(const KTBL_IndexDesc &head, int except) const;
    // Appends an index whose key entries name working field positions; its position.
    int Add(const KTBL_IndexDesc &head, const std::vector<KTBL_IndexField> &keys, const FieldList &fields);
    // Replaces index `i` in the same way.
    void Replace(int i, const KTBL_IndexDesc &head, const std::vector<KTBL_IndexField> &keys, const FieldList &fields);
    void Remove(int i);
    bool Move(const std::vector<int> &selected, bool up);
    // Index `i`'s key entries with working field positions (-1 for a field no longer in the list), and the
    // descriptors it was defined over.
    std::vector<KTBL_IndexField> WorkingKeys(int i, const FieldList &fields) const;

    // A working field leaves the list: no index may keep pointing at it.
    void Forget(const KTBL_FieldDesc *field);
    // Checks every index; true when all are valid.
    bool CheckAll(const FieldList &fields);
    // No invalid index, and indexes exist exactly when the file name is not empty.
    bool IsValid() const;

    // Writes the initial links, the link of the index file and the result indexes into `params`.
    void Results(const CreateTableParams *initial, const FieldList &fields, EditStructParams &params) const;

  private:
    Entry Make(const KTBL_IndexDesc &head, const std::vector<KTBL_IndexField> &keys, const FieldList &fields) const;
    bool Check(Entry &entry, const FieldList &fields) const;
    std::vector<Entry> entries;
    int link = -1;
    string fileName;
    bool relative = false;
};

// The directory of the table file's full path, with its trailing separator.
string TableDirectory(const char *tableFile);
