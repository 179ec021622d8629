/*
 * Ties a table's index descriptors to the header pages of its index file and keeps one index
 * object for each page that matches. Load has to come first: until it has set the file, LockFile
 * gives an empty handle, and checks, resets and key tests stop at once. Item and ItemById hand out
 * copies, while Check, CheckKeys and ResetFile walk the collection's own objects. A lock lasts as
 * long as the handle from LockFile.
 */
#include "tables/dtable_indexes.h"

#include "tables/dtable_index.h"
#include "tables/dtable_records.h"

#include <cstring>

DTable::IndexesCollection::IndexesCollection(DTable *table) : table(table), byId(true), byName(true) {}

DTable::IndexesCollection::~IndexesCollection() = default;

DTable::IndexesCollection::IndexFile *DTable::IndexesCollection::FileObject() const { return file.Get(); }

bool DTable::IndexesCollection::HasFile() const { return static_cast<bool>(file); }

// A header page whose id no descriptor carries gets no object, so IndexCount can be smaller than
// the count in the file. False means there was no file or its parameter block was unusable; a
// single unreadable or badly sized page is only skipped.
bool DTable::IndexesCollection::Load(const iref<DFile> &indexFile, const std::vector<DescriptorBytes> &descriptors) {
    if (!indexFile)
        return false;
    KX_Params params;
    if (indexFile->Seek(kx::kParamsOffset) != kx::kParamsOffset ||
        indexFile->Read(&params, sizeof params) != sizeof params || params.pageSize < kx::kMinPageSize)
        return false;
    file = new IndexFile(indexFile, params);
    // Header pages are read for as many indexes as the file says, but never beyond its end.
    uint32_t pages = file->PagesInFile();
    // Summed in 64 bits: a first page of 0xFFFFFFFF plus 1 would otherwise wrap to page 0 and pass
    // the test.
    for (uint32_t i = 0; i < params.indexCount && uint64_t(params.firstIndexPage) + i <= pages; ++i) {
        uint32_t page = params.firstIndexPage + i;
        uint64_t at = uint64_t(page) * params.pageSize;
        uint8_t record[kx::kIndexHeaderSize];
        if (at > uint64_t(INT64_MAX) || indexFile->Seek(static_cast<int64_t>(at)) != static_cast<int64_t>(at) ||
            indexFile->Read(record, sizeof record) != sizeof record)
            continue;
        KX_IndexHeader h;
        std::memcpy(&h, record, sizeof h);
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
    return iref<IndexFile::HdrRef>(new IndexFile::HdrRef(file.Get(), forWriting));
}

void DTable::IndexesCollection::ResetFile() {
    if (!file)
        return;
    uint32_t first = file->Reset(IndexCount());
    // Header pages follow one another: with first page 1 and 512-byte pages, index 2 gets byte
    // position (1 + 2) * 512 = 1536.
    for (uint32_t i = 0; i < IndexCount(); ++i)
        IndexAt(i).ResetHeader((uint64_t(first) + i) * file->PageSize());
}

void DTable::IndexesCollection::Check() {
    iref<IndexFile::HdrRef> lock = LockFile(false);
    if (!lock || !lock->Succeeded())
        return;
    for (uint32_t i = 0; i < IndexCount(); ++i)
        IndexAt(i).Check();
}

bool DTable::IndexesCollection::CheckKeys(DTable::Record *record, std::vector<int64_t> *positions) {
    iref<IndexFile::HdrRef> lock = LockFile(false);
    if (!lock || !lock->Succeeded())
        return false;
    if (positions)
        positions->assign(IndexCount(), -1);
    bool ok = true;
    // When positions are wanted the walk goes on past a duplicate, so that each index's entry is
    // filled; otherwise the first duplicate ends it.
    for (uint32_t i = 0; i < IndexCount() && (ok || positions); ++i) {
        Index &index = IndexAt(i);
        if (!index.IsUnique() && !positions)
            continue;
        int64_t p = index.IsUnique() ? index.PositionOfRecord(record) : -1;
        if (positions) {
            (*positions)[i] = p;
            // A non-unique index, or a unique one without the record's present key, is searched by
            // the stored record's number instead.
            if (p == -1 && record->Number() != kx::kNoItem && !record->IsNew())
                (*positions)[i] = index.PositionOfItem(record->Number());
        }
        // Finding its own entry is no conflict: record 7 passes when its key leads to item 7, but
        // fails when it leads to item 4.
        if (index.IsUnique() && p > 0 && index.ItemAt(static_cast<uint32_t>(p)) != record->Number()) {
            SetLastRecordError(ktbl::kErrorDuplicateKey);
            ok = false;
        }
    }
    return ok;
}

// No tree updates yet: stores, rebuilds and removals leave the trees as they are.
bool DTable::IndexesCollection::Rebuild() { return false; }
bool DTable::IndexesCollection::InsertAll(DTable::Record *) { return false; }
bool DTable::IndexesCollection::UpdateAll(DTable::Record *, const std::vector<int64_t> &) { return false; }
bool DTable::IndexesCollection::RemoveAll(DTable::Record *) { return false; }

bool DTable::IndexesCollection::SetTemporary(bool temporary) {
    return file ? file->File().SetTemporary(temporary) : false;
}

void DTable::IndexesCollection::AddFiles(Files *files) const {
    if (file)
        files->Add(file->File());
}
