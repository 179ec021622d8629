#pragma once
// Records in physical order: a record object holds a copy of one row bound to its 1-based record number; the
// physical collection hands them out and moves rows for inserts and erases.
#include "tables/dtable.h"
#include "tables/dtable_fields.h"

#include <cstdint>
#include <optional>
#include <vector>

// Store failures (LastRecordError()).
namespace ktbl {
constexpr uint32_t kErrorNotPositioned = 0x20004E22; // not positioned, or not completely written
constexpr uint32_t kErrorDuplicateKey = 0x20004E23;  // the key is in a Unique index for another record
constexpr uint32_t kAppendNumber = 0xFFFFFFFFu;
} // namespace ktbl

// The code of the last failed Store, engine-wide; 0 after a successful one.
uint32_t LastRecordError();
void SetLastRecordError(uint32_t code);

class DTable::Record : public Table::Record, public SmallBlockObject {
  public:
    // `number`: the record number; for a new record the requested insert position (kAppendNumber to append).
    Record(DTable::RecordsCollection *collection, uint32_t number, bool isNew);
    // Copies number, new-record flag and buffer; bound to the same collection.
    Record(const Record &other);
    Record &operator=(const Record &) = delete;

    bool Read() override;
    bool Seek() override;
    bool Store() override;
    bool Remove() override;
    iref<Table::Record> Next() override;
    iref<Table::Record> Prev() override;
    bool IsFirst() override;
    bool IsLast() override;

    // Every field gets its default; false if the record has no buffer.
    virtual bool SetDefaults();
    virtual uint32_t Number() { return number; }
    // The position in the record's collection: the number for physical records.
    virtual uint32_t Position() { return number; }
    virtual uint32_t PositionInCollection() { return Position(); }

    // Nothing but its collection's spare slot holds this record or a field of it.
    bool Idle() const { return recordFields.Unshared(); }
    // Read with the table's section already held by this thread.
    bool ReadHeld();
    // ReadHeld where `size` is the table file's size just read under the section.
    bool ReadHeld(int64_t size);
    // Makes an idle record one of `number`, keeping its field objects and, until it is read or given its defaults
    // (which every maker of records does at once), its bytes.
    void Reuse(uint32_t number, bool isNew);

    bool IsNew() const { return isNew; }
    DTable *Owner() const { return dtable; }
    DTable::RecordBuffer &Buffer() { return buffer; }

  protected:
    uint32_t number;
    DTable::RecordBuffer buffer;
    DTable::FieldsCollection recordFields;
    DTable::RecordsCollection *records;
    DTable *dtable;
    bool isNew;

  private:
    bool Fail(uint32_t code);
    // Seek with the table's section already held by this thread; with `size`, the file's size just read.
    bool SeekHeld();
    bool SeekHeld(int64_t size);
    // Whether `position` (1 or more) is in 1..Count of the record's collection.
    bool InCollection(uint32_t position);
    // Steps 4 and 5 of a store: the file positioned at the row, its lock held (or the table exclusive).
    bool WriteRow();
};

class DTable::RecordsCollection : public Table::RecordsCollection {
  public:
    explicit RecordsCollection(DTable *table) : table(table) {}

    // floor((file size - record area start) / R). A count above 0xFFFFFFFF raises the I/O failure.
    uint32_t Count() override;
    // The count a file of `size` bytes gives (Count of the file's current size).
    uint32_t CountOf(int64_t size) const;
    iref<Table::Record> Item(uint32_t position) override;
    // Item(position) for a position of 1 or more: in the table's own order it is checked against the count here,
    // and so is `within` (a neighbour's position that must also be in 1..Count, or 0); another order's caller has
    // just found both in 1..Count.
    iref<Table::Record> ItemWithin(uint32_t position, uint32_t within = 0);
    uint32_t PositionOf(Table::Record *record) override;
    iref<Table::Record> Blank() override;
    iref<Table::Record> First() override;
    iref<Table::Record> Last() override;
    iref<Table::Record> Append() override;
    iref<Table::Record> Insert(uint32_t position) override;
    iref<Table::Record> Convert(Table::Record *record) override;
    iref<RecordsLocator> Locator() override;

    // A record object (a DTable::Record) in a handle of its own: a new one, or a spare nothing else holds.
    virtual iref<Table::Record> MakeRecord(uint32_t number, bool isNew);
    // Removes a stored row, moving the rows behind it one place forward, and shortens the file by one record.
    // With an index file, the record leaves every index and the numbers behind it move down by one, under the
    // index file's lock. False for a number not in 1..Count.
    virtual bool Erase(DTable::Record *record);

    DTable *Owner() const { return table; }

    // Moves rows first..last one place towards the end, from the end backwards, in chunks of at most 64 KiB of
    // whole records. False when a transfer came up short (or no memory for the chunk); rows moved by then stay
    // moved, and every row is still in the file at least once. Raises the I/O failure as DFile does.
    // REQUIRES: the rows from `first` on locked (or the table exclusive), 1 <= first <= last.
    bool MoveTowardsEnd(uint32_t first, uint32_t last);

  private:
    // MakeRecord with the table's section held: every thread that makes records shares the spares.
    iref<Table::Record> MakeRecordHeld(uint32_t number, bool isNew);
    // Reads `count` rows at record `from` into `bytes` and writes them at record `to`; false if any transfer
    // came up short.
    bool MoveRows(uint32_t from, uint32_t to, uint32_t count, std::vector<uint8_t> &bytes);
    // The number of whole records in one chunk of a move among n rows: at least one.
    uint32_t ChunkRecords(uint32_t n) const;

    DTable *table;
    // Records handed out before and kept for reuse once their handles are gone: a walk with Next holds one record
    // while the next is made, so two spares serve it without making any.
    std::optional<iref<Table::Record>> spares[2];
};

// The physical collection's locator: the other table's physical collection, no index.
class DTable::PhysicalLocator : public RecordsLocator {
  public:
    Table::RecordsCollection *Locate(Table *other, iref<Table::Index> *index) override;
};
