#include "tables/dtable_records.h"

#include "foundation/shared_body.h"
#include "tables/dtable_indexes.h"
#include "tables/row_journal.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

namespace {

std::atomic<uint32_t> lastRecordError{0};

constexpr uint32_t kChunkBytes = 65536;

} // namespace

// A status word, read after the store that set it: no ordering with other memory is needed.
uint32_t LastRecordError() { return lastRecordError.load(std::memory_order_relaxed); }
void SetLastRecordError(uint32_t code) { lastRecordError.store(code, std::memory_order_relaxed); }

// --- the record ---

DTable::Record::Record(DTable::RecordsCollection *collection, uint32_t number, bool isNew)
    : number(number), buffer(&collection->Owner()->Layout()), recordFields(&collection->Owner()->Layout(), &buffer),
      records(collection), dtable(collection->Owner()), isNew(isNew) {
    table = dtable;
    fields = &recordFields;
    this->collection = collection;
}

DTable::Record::Record(const Record &other)
    : Table::Record(), number(other.number), buffer(other.buffer), recordFields(buffer.Layout(), &buffer),
      records(other.records), dtable(other.dtable), isNew(other.isNew) {
    table = dtable;
    fields = &recordFields;
    collection = other.collection;
}

void DTable::Record::Reuse(uint32_t n, bool fresh) {
    number = n;
    isNew = fresh;
}

bool DTable::Record::Fail(uint32_t code) {
    SetLastRecordError(code);
    os::SetLastError(code);
    return false;
}

bool DTable::Record::Seek() {
    CritSecFrame guard(&dtable->Section());
    return SeekHeld();
}

bool DTable::Record::SeekHeld() { return SeekHeld(dtable->File().Size()); }

bool DTable::Record::SeekHeld(int64_t size) {
    // A record number counts in the table's rows, whichever collection the record came from.
    if (isNew || number == 0 || !dtable->HoldsRecord(number, size))
        return false;
    uint64_t at = dtable->RecordPosition(number);
    return dtable->File().Seek(static_cast<int64_t>(at)) == static_cast<int64_t>(at);
}

bool DTable::Record::Read() {
    CritSecFrame guard(&dtable->Section());
    return ReadHeld();
}

bool DTable::Record::ReadHeld() { return ReadHeld(dtable->File().Size()); }

// One size serves the count the position is checked against and the lock, whose range it fixes: the row lies in
// the file, so its lock is its own bytes.
bool DTable::Record::ReadHeld(int64_t size) {
    uint8_t *data = buffer.Data();
    if (!data || !SeekHeld(size))
        return false;
    ScopedFileLock lock;
    if (!dtable->LockStoredRecords(number, 1, &lock))
        return false;
    uint32_t r = dtable->RecordLength(), got = dtable->File().Read(data, r);
    // Bytes a short read left are zero, as in a new record, never those of an earlier row.
    if (got < r)
        std::memset(data + got, 0, r - got);
    return got > 0;
}

bool DTable::Record::WriteRow() {
    uint32_t r = dtable->RecordLength();
    uint64_t before = dtable->File().Writes();
    bool whole = dtable->File().Write(buffer.Data(), r) == r;
    // What the indexes keep of the rows loses only this one.
    dtable->IndexesOfTable().RowWritten(number, before);
    return whole;
}

bool DTable::Record::Store() {
    SetLastRecordError(0);
    // A write through a read-only handle would raise the I/O failure.
    if (dtable->IsReadOnly())
        return Fail(ktbl::kErrorNotPositioned);
    if (!buffer.Data()) {
        SetLastRecordError(ktbl::kErrorNotPositioned);
        os::SetLastError(os::error::NotEnoughMemory);
        return false;
    }
    CritSecFrame guard(&dtable->Section());
    DTable::IndexesCollection &indexes = dtable->IndexesOfTable();
    // Held for the whole store: with an index file, stores of one table are serialised across processes. Without
    // one there is no handle to make (with one, LockFile always gives a handle).
    std::optional<iref<DTable::IndexesCollection::IndexFile::HdrRef>> header;
    if (indexes.HasFile())
        header = indexes.LockFile(true);
    bool maintained = header && (*header)->Succeeded();
    // Stored past a failed lock, the record would be missing from every index.
    if (header && !maintained)
        return Fail(ktbl::kErrorNotPositioned);
    // A damaged index file stops the store before it writes anything.
    if (maintained)
        indexes.FileObject()->CheckForWriting();
    std::vector<int64_t> positions;
    if (maintained && !indexes.CheckKeys(this, &positions))
        return Fail(LastRecordError() ? LastRecordError() : ktbl::kErrorNotPositioned);
    // From the first change of the rows or the indexes on, a store that does not complete leaves the indexes
    // rebuilt from the rows as they are then.
    DTable::IndexesCollection::Recovery recovery(maintained ? &indexes : nullptr);
    recovery.Arm();

    bool wasNew = isNew;
    uint32_t appended = 0;
    std::optional<bool> stampedEarly;
    {
        // Declared in this order so that a journal not finished rolls back while both locks are still held.
        ScopedFileLock journalLock, lock;
        row_journal::Journal journal;
        if (isNew) {
            // Only an insert can move rows: the journal's lock goes before the rows' lock, as every holder
            // takes them, and a journal left by a killed process is rolled back before the rows are counted.
            if (number != ktbl::kAppendNumber && !dtable->TakeJournalLock(&journalLock))
                return Fail(ktbl::kErrorNotPositioned);
            if (!dtable->LockRecords(number, DFile::kToTheEnd, &lock))
                return Fail(ktbl::kErrorNotPositioned);
            // Counted under the lock: another process may have appended meanwhile. One size query serves the
            // count and the end-of-file check; the count is the table's rows, whichever collection appends.
            const int64_t size = dtable->File().Size();
            uint32_t n = records->CountOf(size);
            // Position 0 inserts at 1, so an empty table appends for every position.
            uint32_t b = static_cast<uint32_t>(std::max<uint64_t>(std::min<uint64_t>(number, uint64_t(n) + 1), 1));
            if (b == uint64_t(n) + 1) {
                // Drops a partial trailing record and leaves the file positioned at the new row; a file that
                // already ends there is only positioned (the end-of-file call would change nothing).
                int64_t end = static_cast<int64_t>(dtable->RecordsStart() + uint64_t(n) * dtable->RecordLength());
                if (size != end && dtable->File().Truncate(end) != end)
                    return Fail(ktbl::kErrorNotPositioned);
                if (dtable->File().Seek(end) != end)
                    return Fail(ktbl::kErrorNotPositioned);
                isNew = false;
                number = appended = b;
            } else {
                // The rows about to be overwritten are journalled first; a failure part-way rolls them back (the
                // journal's destructor), a kill leaves the journal to the next process. The indexes are then
                // rebuilt from the rows as they are, under the lock held.
                uint64_t from = dtable->RecordPosition(b), to = dtable->RecordPosition(n + 1);
                if (!journal.BeginRows(dtable->File(), from, to - from) || !records->MoveTowardsEnd(b, n))
                    return Fail(ktbl::kErrorNotPositioned);
                // The rows from b on moved up by one: so do their numbers in every index (under the lock held).
                if (maintained)
                    indexes.RenumberAll(b, 1);
                isNew = false;
                number = b;
                uint64_t at = dtable->RecordPosition(number);
                if (dtable->File().Seek(static_cast<int64_t>(at)) != static_cast<int64_t>(at))
                    return Fail(ktbl::kErrorNotPositioned);
            }
        } else {
            if (!SeekHeld())
                return Fail(ktbl::kErrorNotPositioned);
            if (!dtable->LockRecords(number, 1, &lock))
                return Fail(ktbl::kErrorNotPositioned);
        }
        if (!WriteRow())
            return Fail(ktbl::kErrorNotPositioned);
        if (appended != 0) {
            // The file ends after the new row: a file nobody else can open need not be asked again.
            dtable->File().NoteSize(static_cast<int64_t>(dtable->RecordPosition(appended) + dtable->RecordLength()));
            // With no index to bring in step first, the stamp follows the row under the append's lock, which
            // covers it: another process sees the row and its stamp at once, one of the orders that the row's
            // lock and a stamp lock of its own would allow.
            if (!header)
                stampedEarly = dtable->BumpStampCovered();
        }
        // The end of a journalled change is durable: the table is flushed before its journal goes.
        if (journal.Active() && !journal.Finish(&dtable->File()))
            return Fail(ktbl::kErrorNotPositioned);
        // The record lock goes before the stamp is locked: the ranges may overlap.
    }
    if (maintained) {
        if (wasNew)
            indexes.InsertAll(this);
        else
            indexes.UpdateAll(this, positions);
    }
    bool stamped = stampedEarly ? *stampedEarly : dtable->UpdateStamp(true);
    recovery.Settle();
    // The parameters written back by the last unlock: a failure there is the recovery's too.
    if (header)
        (*header)->Release();
    recovery.Disarm();
    if (!stamped)
        return Fail(ktbl::kErrorNotPositioned);
    return true;
}

bool DTable::TakeJournalLock(ScopedFileLock *journalLock) {
    if (journalHeld)
        return true;
    DFile &file = *filePointer;
    if (!row_journal::LockJournal(file, journalLock))
        return false;
    row_journal::Outcome found = row_journal::RecoverHeld(file, recordsStart);
    return found != row_journal::Outcome::Failed && found != row_journal::Outcome::NewTable;
}

bool DTable::Record::Remove() {
    CritSecFrame guard(&dtable->Section());
    if (isNew || number == 0 || number == ktbl::kAppendNumber || dtable->IsReadOnly())
        return false;
    // The index file's lock is held until the stamp is bumped, as a store does: another process that takes the
    // lock finds the trees and the stamp changed together (what it keeps of the index file relies on that).
    iref<DTable::IndexesCollection::IndexFile::HdrRef> held = dtable->IndexesOfTable().LockFile(true);
    if (held && !held->Succeeded()) {
        SetLastRecordError(ktbl::kErrorNotPositioned);
        return false;
    }
    if (!records->Erase(this))
        return false;
    bool stamped = dtable->UpdateStamp(true);
    if (held)
        held->Release();
    return stamped;
}

bool DTable::Record::InCollection(uint32_t position) {
    // The table's own rows are counted from the file's size without dividing; other orders count themselves.
    if (records == dtable->Records())
        return dtable->HoldsRecord(position, dtable->File().Size());
    return position <= records->Count();
}

// One count serves the step and the neighbour's lookup; the neighbour's read counts again under the section
// before it positions the file, so a row removed in between is still not read.
iref<Table::Record> DTable::Record::Next() {
    if (isNew)
        return iref<Table::Record>();
    // In the table's own order the position is the number, and the neighbour's read checks it against the count.
    const bool own = records == dtable->Records();
    uint32_t p = own ? number : PositionInCollection();
    if (p == 0 || p == 0xFFFFFFFFu || (!own && !InCollection(p + 1)))
        return iref<Table::Record>();
    return records->ItemWithin(p + 1);
}

iref<Table::Record> DTable::Record::Prev() {
    if (isNew)
        return iref<Table::Record>();
    // In the table's own order the count is checked, with the neighbour's read, under the section (ItemWithin).
    const bool own = records == dtable->Records();
    uint32_t p = own ? number : PositionInCollection();
    if (p <= 1 || p == 0xFFFFFFFFu || (!own && !InCollection(p)))
        return iref<Table::Record>();
    return records->ItemWithin(p - 1, p);
}

bool DTable::Record::IsFirst() { return !isNew && records->Count() > 0 && PositionInCollection() == 1; }

bool DTable::Record::IsLast() {
    if (isNew)
        return false;
    uint32_t n = records->Count();
    return n > 0 && PositionInCollection() == n;
}

bool DTable::Record::SetDefaults() {
    if (!buffer.Data())
        return false;
    // Every field's default, as each field's SetDefault leaves it, without making the field objects.
    const std::vector<uint8_t> &defaults = dtable->DefaultRow();
    if (!defaults.empty())
        std::memcpy(buffer.Data(), defaults.data(), defaults.size());
    return true;
}

// --- the physical collection ---

uint32_t DTable::RecordsCollection::Count() { return CountOf(table->File().Size()); }

uint32_t DTable::RecordsCollection::CountOf(int64_t size) const {
    if (size < 0 || static_cast<uint64_t>(size) <= table->RecordsStart())
        return 0;
    uint64_t n = (static_cast<uint64_t>(size) - table->RecordsStart()) / table->RecordLength();
    if (n > 0xFFFFFFFFu)
        ThrowIOFailure();
    return static_cast<uint32_t>(n);
}

iref<Table::Record> DTable::RecordsCollection::MakeRecord(uint32_t number, bool isNew) {
    CritSecFrame guard(&table->Section());
    return MakeRecordHeld(number, isNew);
}

iref<Table::Record> DTable::RecordsCollection::MakeRecordHeld(uint32_t number, bool isNew) {
    for (auto &spare : spares) {
        if (!spare) {
            spare = MakeShared<Table::Record, DTable::Record>(this, number, isNew);
            return *spare;
        }
        // Only the holders of a record's handles change its count, so a count of 1 (the spare's own) stays 1
        // while the section is held.
        auto *record = static_cast<DTable::Record *>(spare->Get());
        if (spare->Shares() == 1 && record->Idle()) {
            record->Reuse(number, isNew);
            return *spare;
        }
    }
    return MakeShared<Table::Record, DTable::Record>(this, number, isNew);
}

iref<Table::Record> DTable::RecordsCollection::Item(uint32_t position) {
    // In the table's own order the read checks the count, under the table's section (ItemWithin); another order
    // counts itself.
    if (position == 0 || (this != table->Records() && position > Count()))
        return iref<Table::Record>();
    return ItemWithin(position);
}

iref<Table::Record> DTable::RecordsCollection::ItemWithin(uint32_t position, uint32_t within) {
    if (this != table->Records()) {
        iref<Table::Record> record = MakeRecord(position, false);
        return record->Read() ? record : iref<Table::Record>();
    }
    // The table's own order, walked record by record: under the section its read holds, one size gives the count
    // the position must lie within and serves the read; the record is made without a virtual call.
    CritSecFrame guard(&table->Section());
    const int64_t size = table->File().Size();
    if (!table->HoldsRecord(std::max(position, within), size))
        return iref<Table::Record>();
    iref<Table::Record> record = MakeRecordHeld(position, false);
    return static_cast<DTable::Record *>(record.Get())->ReadHeld(size) ? record : iref<Table::Record>();
}

uint32_t DTable::RecordsCollection::PositionOf(Table::Record *record) {
    auto *mine = dynamic_cast<DTable::Record *>(record);
    return mine && mine->Collection() == this ? mine->PositionInCollection() : 0;
}

iref<Table::Record> DTable::RecordsCollection::Blank() {
    iref<Table::Record> handle = MakeRecord(ktbl::kAppendNumber, false);
    if (!static_cast<DTable::Record *>(handle.Get())->SetDefaults()) // no memory for the buffer
        return iref<Table::Record>();
    return handle;
}

iref<Table::Record> DTable::RecordsCollection::First() { return Item(1); }

iref<Table::Record> DTable::RecordsCollection::Last() {
    uint32_t n = Count();
    return n ? Item(n) : iref<Table::Record>();
}

iref<Table::Record> DTable::RecordsCollection::Append() { return Insert(ktbl::kAppendNumber); }

iref<Table::Record> DTable::RecordsCollection::Insert(uint32_t position) {
    iref<Table::Record> handle = MakeRecord(position, true);
    if (!static_cast<DTable::Record *>(handle.Get())->SetDefaults()) // no memory for the buffer
        return iref<Table::Record>();
    return handle;
}

iref<Table::Record> DTable::RecordsCollection::Convert(Table::Record *record) {
    auto *mine = dynamic_cast<DTable::Record *>(record);
    if (!mine || mine->Owner() != table)
        return iref<Table::Record>();
    return Item(mine->Number());
}

iref<RecordsLocator> DTable::RecordsCollection::Locator() {
    return iref<RecordsLocator>(new DTable::PhysicalLocator());
}

uint32_t DTable::RecordsCollection::ChunkRecords(uint32_t n) const {
    uint64_t r = table->RecordLength();
    uint64_t bytes = std::min<uint64_t>(kChunkBytes, uint64_t(n) * r);
    return static_cast<uint32_t>(std::max<uint64_t>(1, (bytes + r - 1) / r));
}

bool DTable::RecordsCollection::MoveRows(uint32_t from, uint32_t to, uint32_t count, std::vector<uint8_t> &bytes) {
    DFile &file = table->File();
    uint32_t size = count * table->RecordLength();
    int64_t source = static_cast<int64_t>(table->RecordPosition(from));
    int64_t target = static_cast<int64_t>(table->RecordPosition(to));
    return file.Seek(source) == source && file.Read(bytes.data(), size) == size && file.Seek(target) == target &&
           file.Write(bytes.data(), size) == size;
}

bool DTable::RecordsCollection::MoveTowardsEnd(uint32_t first, uint32_t last) {
    if (first > last)
        return true;
    uint32_t r = table->RecordLength();
    uint32_t chunk = ChunkRecords(last);
    std::vector<uint8_t> bytes;
    if (!AllocateRecordBytes(bytes, uint64_t(chunk) * r))
        return false;
    // The one write that grows the file goes first and alone: a full disk or a size limit stops it before any
    // row has moved. Every later write lands inside the file, just before rows already moved, so a write that
    // fails leaves a row twice, never none.
    if (!MoveRows(last, last + 1, 1, bytes))
        return false;
    // From the end backwards, so that no row is overwritten before it has moved.
    for (uint32_t end = last - 1; end >= first;) {
        uint32_t count = std::min(chunk, end - first + 1);
        uint32_t start = end - count + 1;
        if (!MoveRows(start, start + 1, count, bytes))
            return false;
        if (start == first)
            break;
        end = start - 1;
    }
    return true;
}

bool DTable::RecordsCollection::Erase(DTable::Record *record) {
    CritSecFrame guard(&table->Section());
    // With an index file, the indexes lose the record and renumber the rows behind it, all under the index
    // file's lock, so that no other process sees the indexes and the rows out of step.
    DTable::IndexesCollection &indexes = table->IndexesOfTable();
    iref<DTable::IndexesCollection::IndexFile::HdrRef> header = indexes.LockFile(true);
    if (header && !header->Succeeded()) {
        SetLastRecordError(ktbl::kErrorNotPositioned);
        return false;
    }
    // Once the record left the indexes, a failure gives them back the rows as they are then.
    DTable::IndexesCollection::Recovery recovery(header ? &indexes : nullptr);
    uint32_t n = record->Number();
    // The indexes read the row's key, so this comes before the rows are locked (a lock the engine would take
    // again to read it).
    if (header) {
        if (n == 0 || n > Count())
            return false;
        indexes.FileObject()->CheckForWriting();
        recovery.Arm();
        indexes.RemoveItemAll(n);
    }
    // The rows behind the record are locked while they move, so no other process reads a half-moved table; the
    // journal's lock comes first, as every holder takes it. Declared so that an unfinished journal rolls back
    // while both locks are held.
    ScopedFileLock journalLock, lock;
    row_journal::Journal journal;
    if (!table->TakeJournalLock(&journalLock))
        return false;
    if (!table->LockRecords(n, DFile::kToTheEnd, &lock))
        return false;
    uint32_t count = Count();
    // A number beyond the end would otherwise drop the last row.
    if (n == 0 || n > count)
        return false;
    uint32_t chunk = ChunkRecords(count);
    std::vector<uint8_t> bytes;
    if (!AllocateRecordBytes(bytes, uint64_t(chunk) * table->RecordLength()))
        return false;
    // The rows from the record on are journalled before the first moves; a failure part-way rolls them back.
    uint64_t from = table->RecordPosition(n), to = table->RecordPosition(count + 1);
    if (!journal.BeginRows(table->File(), from, to - from))
        return false;
    for (uint64_t e = uint64_t(n) + 1; e <= count;) {
        uint32_t f = static_cast<uint32_t>(std::min<uint64_t>(count - e + 1, chunk));
        if (!MoveRows(static_cast<uint32_t>(e), static_cast<uint32_t>(e - 1), f, bytes))
            return false;
        e += f;
    }
    int64_t end = static_cast<int64_t>(table->RecordPosition(count));
    if (table->File().Truncate(end) != end || !journal.Finish(&table->File()))
        return false;
    if (header) {
        indexes.RenumberAll(n + 1, -1);
        recovery.Settle();
        header->Release();
    }
    recovery.Disarm();
    return true;
}

Table::RecordsCollection *DTable::PhysicalLocator::Locate(Table *other, iref<Table::Index> *) {
    return other ? other->Records() : nullptr;
}
