#pragma once
// DTable, the engine's table. The classes nested in it are defined in their own headers: dtable_fields.h,
// dtable_records.h and dtable_indexes.h; the entry points that make tables are in ktbl.h.
#include "tables/dfile.h"
#include "tables/ktbl_file.h"
#include "tables/table.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class DTable : public Table {
  public:
    class FieldLayout;
    class RecordBuffer;
    class Field;
    class TextField;
    class NumericField;
    class BooleanField;
    class BinaryField;
    class FieldsCollection;
    class Record;
    class BulkRecord;
    class RecordsCollection;
    class PhysicalLocator;
    class IndexesCollection;

    // Builds the table on an open, validated table file. REQUIRES: layout.structure.RecordLength() in
    // 1..0xFFFFFFFF. `indexFile` may be empty.
    DTable(const iref<DFile> &file, bool readOnly, const TableLayout &layout, const iref<DFile> &indexFile);
    ~DTable() override;
    DTable(const DTable &) = delete;
    DTable &operator=(const DTable &) = delete;

    bool IsChanged() override;
    bool UpdateStamp(bool bump) override;
    // Stamps the table as changed now by `stores` stores at once (counter + stores), as that many
    // UpdateStamp(true) calls would leave it.
    bool BumpStamp(uint32_t stores);
    // UpdateStamp(true) for a caller that holds a lock covering the stamp's bytes (an append's lock of the whole
    // file): that lock keeps the stamp's other writers out, and a second lock of the range would wait for it.
    bool BumpStampCovered();
    bool IsReadOnly() override { return readOnly; }
    bool EditStructure(WindowHandle parent, iref<Table> *out, Table::RecordsCollection *source, bool editable) override;

    // Locks `count` records from record `first` (kToTheEnd: to the end of the file). The mode is not used: every
    // lock is exclusive. Empty when the lock failed, and for an exclusive table, which nobody else can open and
    // whose locks are skipped (LockHeld tells the two apart).
    iref<FileLocker> LockRecords(uint32_t first, uint32_t count, int mode = 0);
    bool LockHeld(const iref<FileLocker> &lock) const { return skipLocks || lock; }
    // The same lock held by `lock` for its scope (DFile::Lock). False when it failed; true, holding nothing, for
    // an exclusive table.
    bool LockRecords(uint32_t first, uint32_t count, ScopedFileLock *lock);
    // LockRecords for records that lie in the file as its size was just read (under the table's section): their
    // lock is their range exactly, so the lock need not read the size again.
    bool LockStoredRecords(uint32_t first, uint32_t count, ScopedFileLock *lock);
    // Takes the lock of the table's rollback journal (row_journal.h), which a change that may move rows holds
    // before the rows' lock, and rolls back a journal left by a killed process. False when either failed.
    bool TakeJournalLock(ScopedFileLock *journalLock);
    // Said by a holder of the journal lock for the whole of a long change (the copy of a structure edit): the
    // table's own changes meanwhile neither take it again (on Windows a handle's second lock of a range it holds
    // waits for ever) nor take the holder's journal for a stale one.
    void SetJournalHeld(bool held) { journalHeld = held; }
    // A set of duplicates of the table file and of the index file, if any. The caller owns it.
    Files *MakeFiles() const;

    DFile &File() const { return *filePointer; }
    CritSec &Section() { return section; }
    const FieldLayout &Layout() const { return *layout; }
    const TableStructure &Structure() const { return structure; }
    uint32_t RecordLength() const { return recordLength; }
    uint64_t RecordsStart() const { return recordsStart; }
    // The file position of record n (1-based).
    uint64_t RecordPosition(uint32_t n) const { return recordsStart + uint64_t(n - 1) * recordLength; }
    // Whether record n (n >= 1) lies wholly in a file of `size` bytes, that is n <= the count of rows at that
    // size (without dividing). Raises the I/O failure where that count would: above 0xFFFFFFFF rows.
    bool HoldsRecord(uint32_t n, int64_t size) const {
        if (size < 0 || static_cast<uint64_t>(size) <= recordsStart)
            return false;
        uint64_t bytes = static_cast<uint64_t>(size) - recordsStart;
        if (bytes >= (uint64_t(1) << 32) * recordLength)
            ThrowIOFailure();
        return uint64_t(n) * recordLength <= bytes;
    }
    // The table's structure lists indexes (every store keeps them in step, record by record).
    bool HasIndexes() const { return !structure.indexes.empty(); }
    // The bytes of a record whose every field holds its default, made once.
    const std::vector<uint8_t> &DefaultRow();
    const KTBL_TableInfo &Info() const { return info; }
    uint64_t InfoPosition() const { return infoPosition; }
    // What another process's change of the rows leaves in the file: the change stamp, read without its lock (a
    // read torn by a writer can only look like a change), and the file's size. The size is -1 when unknown.
    struct RowsWitness {
        uint32_t stamp[3];
        int64_t size;
    };
    RowsWitness ObserveRows();
    DTable::IndexesCollection &IndexesOfTable() const { return *indexCollection; }

  private:
    // Locks the 12 bytes of the change stamp into `lock` (skipped for an exclusive table); false when it failed.
    bool LockStamp(ScopedFileLock *lock);
    bool ReadStamp(uint32_t stamp[3]);
    // 0: reads the stamp into the cache; n: stamps the table as changed now, counter + n. `covered`: the caller
    // holds a lock over the stamp's bytes.
    bool StampBy(uint32_t stores, bool covered = false);

    std::unique_ptr<DTable::FieldLayout> layout;
    std::unique_ptr<DTable::FieldsCollection> tableFields;
    std::unique_ptr<DTable::RecordsCollection> physical;
    std::unique_ptr<DTable::IndexesCollection> indexCollection;
    TableStructure structure;
    iref<DFile> file;
    DFile *filePointer;
    uint64_t infoPosition;
    KTBL_TableInfo info;
    uint32_t recordLength;
    uint64_t recordsStart;
    CritSec section;
    RealTime writeTime;
    // False while the table file's last-write time has not been taken since this table last wrote the stamp.
    bool writeTimeKnown = true;
    std::vector<uint8_t> defaultRow;
    std::atomic<bool> defaultRowMade{false};
    bool readOnly;
    bool skipLocks;
    bool journalHeld = false;
};
