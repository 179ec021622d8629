#pragma once
// Appending many rows to a table with indexes in one go: the rows are held in memory, then written with one
// write and the trees built from the sorted keys of every row (as the in-memory rebuild builds them), all under
// the index file's write lock. A Unique key refuses its row at Add, as a store would; the rows are then the
// table's and every index holds them in key order, as if each had been stored on its own.
#include "tables/dtable_bulk.h"
#include "tables/dtable_indexes.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class IndexedRecordAppender : public RecordAppender {
  public:
    // REQUIRES: a table with an index file and at most one Unique index.
    explicit IndexedRecordAppender(DTable::RecordsCollection *records);
    ~IndexedRecordAppender() override;
    Table::Record *Row() override { return &row; }
    bool Add() override;
    bool Finish() override;
    uint32_t Stored() override { return stored; }

  private:
    // Orders held rows (by their index in `pending`) by the Unique index's key.
    struct KeyOrder {
        IndexedRecordAppender *owner;
        bool operator()(uint32_t a, uint32_t b) const;
    };
    const uint8_t *Held(uint32_t i) const { return pending.data() + size_t(i) * r; }
    // Room for one more held row; false when memory runs out.
    bool Grow();
    // True when the Unique index (if any) holds no key of the row in `row` and no held row has it.
    bool KeyIsFree();
    // Writes the held rows and enters them into the indexes; false (LastRecordError tells why) when not all of
    // them could be stored, Stored() then counting those that were.
    bool WriteHeld();
    // The same through Store, row by row (a few rows into a large table, or indexes not in step with the rows).
    bool StoreHeld(uint32_t from);
    bool Fail(uint32_t code);

    DTable::RecordsCollection *records;
    DTable *table;
    DTable::IndexesCollection &indexes;
    uint32_t r;
    DTable::BulkRecord row;
    std::vector<uint8_t> defaults;
    std::vector<uint8_t> pending; // held rows, r bytes each
    uint32_t held = 0;
    DTable::IndexesCollection::Index *unique = nullptr;
    std::unique_ptr<std::set<uint32_t, KeyOrder>> keys; // held rows by Unique key
    bool indexEmpty = false;                            // the Unique index held nothing when the append began
    uint32_t stored = 0;
    bool failed = false;
};
