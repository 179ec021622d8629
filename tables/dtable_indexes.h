#pragma once
// The table's indexes collection as the record and table code use it. The index engine brings the trees; until
// then the collection keeps the index file it was given but offers no maintenance: LockFile yields no lock, so
// stores run without index maintenance, and the collection has no indexes.
#include "tables/dfile.h"
#include "tables/dtable.h"
#include "tables/ktbl_file.h"

#include <cstdint>
#include <vector>

class DTable::IndexesCollection : public Table::IndexesCollection {
  public:
    // The page-level view of the open index file (the index engine's).
    class IndexFile {
      public:
        // One nested lock of the index file, released when the scope goes.
        class HdrRef {
          public:
            bool Succeeded() const { return succeeded; }

          private:
            bool succeeded = false;
        };
    };

    explicit IndexesCollection(DTable *table) : table(table) {}

    bool Rebuild() override;
    void Check() override {}
    uint32_t Count() override { return 0; }
    iref<Table::Index> Item(uint32_t) override { return iref<Table::Index>(); }
    iref<Table::Index> ItemById(uint32_t) override { return iref<Table::Index>(); }

    // Takes the index file (may be empty) for the given descriptors; false when the table has no usable index file.
    virtual bool Load(const iref<DFile> &file, const std::vector<DescriptorBytes> &descriptors);
    // The index file's nested lock; empty without a usable index file.
    virtual iref<IndexFile::HdrRef> LockFile(bool forWriting);

    // Maintenance called by Store: all false (and nothing changed) without a usable index file.
    // `positions` receives, per index, the key's insert position (CheckKeys) or is used to update (UpdateAll).
    bool CheckKeys(DTable::Record *record, std::vector<int64_t> *positions);
    bool InsertAll(DTable::Record *record);
    bool UpdateAll(DTable::Record *record, const std::vector<int64_t> &positions);
    bool RemoveAll(DTable::Record *record);

    // Delete-on-close of the index file; returns the previous value, false without an index file.
    bool SetTemporary(bool temporary);
    // Adds a duplicate of the index file to `files`, if there is one.
    void AddFiles(Files *files) const;
    bool HasFile() const { return static_cast<bool>(file); }

  private:
    DTable *table;
    iref<DFile> file;
};
