/*
 * Keeps a table's index trees in step with its rows. Loading pairs the header pages found in the
 * index file with the table's descriptors, and each pair becomes an index object on which the
 * collection-wide operations loop. Those operations work under the file's nested lock, and an
 * outermost lock that finds an interrupted change first has the trees rebuilt. A store is expected
 * to check keys before it inserts or updates, since the check also yields the positions an update
 * needs. A rebuild empties the trees, fills them in bulk or row by row, then stamps the table.
 */
#include "tables/dtable_indexes.h"

#include "tables/dtable_index.h"
#include "tables/dtable_records.h"
#include "tables/index_page_ledger.h"

#include <cstring>

DTable::IndexesCollection::IndexesCollection(DTable *table) : table(table), byId(true), byName(true) {}

DTable::IndexesCollection::~IndexesCollection() = default;

DTable::IndexesCollection::IndexFile *DTable::IndexesCollection::FileObject() const { return file.Get(); }

RowBlockCache &DTable::IndexesCollection::RowBlocks() {
    // Made on first use, so the record length is read from the table at that point and not when
    // the collection is constructed.
    if (!rowBlocks)
        rowBlocks.reset(new RowBlockCache(table->RecordLength()));
    return *rowBlocks;
}

void DTable::IndexesCollection::RowWritten(uint32_t number, uint64_t writesBefore) {
    // Both counters must show that exactly one write happened. With writesBefore 7, the cache must
    // stand at 7 and the table's file at 8. Otherwise the cache's count is left behind, which is
    // how the next tree operation learns that its rows are out of date.
    if (!rowBlocks || rowBlocks->writes != writesBefore || table->File().Writes() != writesBefore + 1)
        return;
    rowBlocks->Drop(number);
    rowBlocks->writes = writesBefore + 1;
}

bool DTable::IndexesCollection::HasFile() const { return static_cast<bool>(file); }

// False means no usable index file: none given, a short parameter block, or a page size below the
// minimum. A header page that is unreadable or matches no descriptor is only skipped, so ordinals
// count the matched indexes and need not equal header page numbers.
bool DTable::IndexesCollection::Load(const iref<DFile> &indexFile, const std::vector<DescriptorBytes> &descriptors) {
    if (!indexFile)
        return false;
    KX_Params params;
    if (indexFile->Seek(kx::kParamsOffset) != kx::kParamsOffset ||
        indexFile->Read(&params, sizeof params) != sizeof params || params.pageSize < kx::kMinPageSize)
        return false;
    file = new IndexFile(indexFile, params, table);
    // Header pages are read for as many indexes as the file says, but never beyond its end.
    uint32_t pages = file->PagesInFile();
    for (uint32_t i = 0; i < params.indexCount && uint64_t(params.firstIndexPage) + i <= pages; ++i) {
        uint32_t page = params.firstIndexPage + i;
        // Computed in 64 bits, because page number times page size can exceed 32 bits; the next
        // test keeps the offset within the signed range Seek takes.
        uint64_t at = uint64_t(page) * params.pageSize;
        uint8_t record[kx::kIndexHeaderSize];
        if (at > uint64_t(INT64_MAX) || indexFile->Seek(static_cast<int64_t>(at)) != static_cast<int64_t>(at) ||
            indexFile->Read(record, sizeof record) != sizeof record)
            continue;
        KX_IndexHeader h;
        std::memcpy(&h, record, sizeof h);
        // The header states its own size; one smaller than the fixed part or larger than a page
        // cannot be a header.
        if (h.size < kx::kIndexHeaderSize || h.size > params.pageSize)
            continue;
        const DescriptorBytes *match = nullptr;
        for (const DescriptorBytes &d : descriptors)
            if (d.Index().id == h.id) {
                match = &d;
                break;
            }
        if (!match)
            continue;
        Index *index = new Index(this, file.Get(), match->Index(), page);
        indexes.Add(index);
        byId.Add(index->Id(), index);
        byName.Add(index->Name(), index);
    }
    return true;
}

uint32_t DTable::IndexesCollection::Count() { return IndexCount(); }

iref<Table::Index> DTable::IndexesCollection::Item(uint32_t ordinal) {
    // Ordinals start at 1 and IndexAt at 0, so ordinal 1 yields IndexAt(0); 0 or anything above
    // the count yields an empty reference.
    if (ordinal == 0 || ordinal > IndexCount())
        return iref<Table::Index>();
    return iref<Table::Index>(new Index(IndexAt(ordinal - 1)));
}

iref<Table::Index> DTable::IndexesCollection::ItemById(uint32_t id) {
    Index **found = byId.Find(id);
    return found ? iref<Table::Index>(new Index(**found)) : iref<Table::Index>();
}

iref<DTable::IndexesCollection::IndexFile::HdrRef> DTable::IndexesCollection::LockFile(bool forWriting) {
    if (!file)
        return iref<IndexFile::HdrRef>();
    iref<IndexFile::HdrRef> ref(new IndexFile::HdrRef(file.Get(), forWriting));
    // Only the outermost level mends. Rebuild takes this same lock again at nesting 2 and so
    // returns here at once, which stops the two from calling each other without end.
    if (!ref->Succeeded() || file->Nesting() != 1 || !file->Stale())
        return ref;
    // Left mid-change by a process that died (a reader's lock refuses it): the writer mends it before anything
    // else. The rows first: a journal left beside the table is rolled back, then the trees are made from the rows.
    bool mended = false;
    {
        ScopedFileLock journal;
        mended = table->TakeJournalLock(&journal);
    }
    // After a failed mend the caller gets a reference that is not null but no longer Succeeded(),
    // which is why callers test both.
    if (!mended || !Rebuild())
        ref->Release();
    return ref;
}

void DTable::IndexesCollection::ResetFile() {
    if (!file)
        return;
    uint32_t first = file->Reset(IndexCount());
    // Header pages lie one after another from `first`. With first 1, three indexes and pages of
    // 512 bytes, they start at 512, 1024 and 1536, and the file is then cut to 2048 bytes.
    for (uint32_t i = 0; i < IndexCount(); ++i)
        IndexAt(i).ResetHeader((uint64_t(first) + i) * file->PageSize());
    // The old trees go only now: the file held header pages for every index throughout.
    file->File().Truncate(static_cast<int64_t>((uint64_t(first) + IndexCount()) * file->PageSize()));
}

void DTable::IndexesCollection::Check() {
    iref<IndexFile::HdrRef> lock = LockFile(false);
    if (!lock || !lock->Succeeded())
        return;
    // One walk over every tree: a page may belong to one tree only.
    CheckWalk walk(file.Get());
    for (uint32_t i = 0; i < IndexCount(); ++i)
        IndexAt(i).CheckIn(walk);
    // The ledger is given the pages the walk reached, so it can audit the file's pages against
    // what the trees really use.
    IndexPageLedger ledger(*file);
    ledger.Audit(&walk.Pages());
    if (ledger.Damaged())
        file->Corrupted();
}

bool DTable::IndexesCollection::CheckKeys(DTable::Record *record, std::vector<int64_t> *positions) {
    iref<IndexFile::HdrRef> lock = LockFile(false);
    if (!lock || !lock->Succeeded())
        return false;
    // -1 stands for "no position"; every slot is set first, so indexes the loop does not resolve
    // still read as absent.
    if (positions)
        positions->assign(IndexCount(), -1);
    bool ok = true;
    // Without `positions` the first duplicate ends the loop; with it the loop goes on, because the
    // caller wants an entry for every index.
    for (uint32_t i = 0; i < IndexCount() && (ok || positions); ++i) {
        Index &index = IndexAt(i);
        if (!index.IsUnique() && !positions)
            continue;
        int64_t p = index.IsUnique() ? index.PositionOfRecord(record) : -1;
        if (positions) {
            (*positions)[i] = p;
            // The key may have changed since the record was indexed, so a search by key finds
            // nothing; the old entry is then looked up by record number.
            if (p == -1 && record->Number() != kx::kNoItem && !record->IsNew())
                (*positions)[i] = index.PositionOfItem(record->Number());
        }
        // A new record owns no key yet: its number is only where it will go, perhaps that of the row holding it.
        if (index.IsUnique() && p > 0 &&
            (record->IsNew() || index.ItemAt(static_cast<uint32_t>(p)) != record->Number())) {
            SetLastRecordError(ktbl::kErrorDuplicateKey);
            ok = false;
        }
    }
    return ok;
}

void DTable::IndexesCollection::Recovery::Arm() {
    if (!indexes)
        return;
    // The mark is set before `armed`, so if setting it raises, the destructor does not start a
    // rebuild.
    indexes->FileObject()->BeginMaintenance();
    armed = true;
}

void DTable::IndexesCollection::Recovery::Settle() {
    // Settling leaves the object armed: without a Disarm() afterwards, the destructor still
    // rebuilds.
    if (armed)
        indexes->FileObject()->EndMaintenance();
}

DTable::IndexesCollection::Recovery::~Recovery() {
    if (!armed)
        return;
    // An exception must not leave a destructor, least of all while another one is unwinding the
    // stack, so a failed rebuild is dropped here.
    try {
        indexes->Rebuild();
    } catch (...) {
    }
}

bool DTable::IndexesCollection::Rebuild() {
    // One I/O failure part-way leaves the trees incomplete: a second pass starts again from the rows.
    bool rebuilt = false;
    try {
        rebuilt = RebuildOnce();
    } catch (...) {
        // The first pass's lock was released as the exception unwound, so this pass takes its own
        // and resets the file again. If it raises too, the exception goes to the caller.
        rebuilt = RebuildOnce();
    }
    // A write that came up short says nothing itself: the result carries a code.
    if (!rebuilt && os::LastError() == 0)
        os::SetLastError(ktbl::kErrorNotPositioned);
    return rebuilt;
}

bool DTable::IndexesCollection::RebuildOnce() {
    iref<IndexFile::HdrRef> lock = LockFile(true);
    if (!lock || !lock->Succeeded())
        return false;
    // A rebuild killed part-way leaves its mark: the next writer starts it again.
    file->BeginMaintenance();
    // The mark has to be set before this, since from here until the last insert the trees do not
    // match the rows.
    ResetFile();
    Table::RecordsCollection *records = table->Records();
    bool done = RebuildInMemory();
    // Runs only when the bulk form did not apply. Rows go in by ascending number, so of two rows
    // sharing a Unique key the first wins, and the later one fails CheckKeys and is left out of
    // every index.
    for (uint32_t n = 1; !done && n <= records->Count(); ++n) {
        iref<Table::Record> record = records->Item(n);
        auto *mine = static_cast<DTable::Record *>(record.Get());
        if (mine && CheckKeys(mine, nullptr))
            InsertAll(mine);
    }
    // The end of a rebuild is durable: the trees are flushed before the mark is cleared.
    bool flushed = file->File().Flush();
    file->EndMaintenance();
    // Stamped while the file's lock is still held: other processes compare the stamp when they
    // next lock, and a new one makes them forget the pages they kept.
    bool stamped = table->UpdateStamp(true);
    lock->Release();
    return stamped && flushed;
}

bool DTable::IndexesCollection::InsertAll(DTable::Record *record) {
    iref<IndexFile::HdrRef> lock = LockFile(true);
    if (!lock || !lock->Succeeded())
        return false;
    bool ok = true;
    // A failure in one index does not stop the others; the result only tells that at least one
    // failed.
    for (uint32_t i = 0; i < IndexCount(); ++i)
        if (IndexAt(i).Insert(record) < 0)
            ok = false;
    // Released explicitly so that an I/O failure in writing the parameters back reaches the
    // caller; the destructor would swallow it.
    lock->Release();
    return ok;
}

bool DTable::IndexesCollection::UpdateAll(DTable::Record *record, const std::vector<int64_t> &positions) {
    iref<IndexFile::HdrRef> lock = LockFile(true);
    if (!lock || !lock->Succeeded())
        return false;
    bool ok = true;
    // `positions` is what CheckKeys filled in, one per index in the same order; an index beyond
    // its end is given -1, as if no position were known.
    for (uint32_t i = 0; i < IndexCount(); ++i)
        if (IndexAt(i).Update(i < positions.size() ? positions[i] : -1, record) < 0)
            ok = false;
    lock->Release();
    return ok;
}

bool DTable::IndexesCollection::RemoveAll(DTable::Record *record) {
    iref<IndexFile::HdrRef> lock = LockFile(true);
    if (!lock || !lock->Succeeded())
        return false;
    // Raises before the first removal if the file's page count or free list is unsound, so a
    // damaged file is not changed further.
    file->CheckForWriting();
    bool ok = true;
    for (uint32_t i = 0; i < IndexCount(); ++i)
        if (!IndexAt(i).Remove(record))
            ok = false;
    lock->Release();
    return ok;
}

bool DTable::IndexesCollection::RenumberAll(uint32_t from, int64_t delta) {
    iref<IndexFile::HdrRef> lock = LockFile(true);
    if (!lock || !lock->Succeeded())
        return false;
    // For example, from 5 and delta -1 turn item 7 into 6 and leave item 4 alone.
    for (uint32_t i = 0; i < IndexCount(); ++i)
        IndexAt(i).Renumber(from, delta);
    lock->Release();
    return true;
}

bool DTable::IndexesCollection::RemoveItemAll(uint32_t item) {
    iref<IndexFile::HdrRef> lock = LockFile(true);
    if (!lock || !lock->Succeeded())
        return false;
    // Goes by number alone, so it works even when the row's bytes no longer give the key it was
    // filed under.
    for (uint32_t i = 0; i < IndexCount(); ++i)
        IndexAt(i).RemoveItem(item);
    lock->Release();
    return true;
}

bool DTable::IndexesCollection::SetTemporary(bool temporary) {
    return file ? file->File().SetTemporary(temporary) : false;
}

void DTable::IndexesCollection::AddFiles(Files *files) const {
    if (file)
        files->Add(file->File());
}
