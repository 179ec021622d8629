#include "tables/dtable.h"

#include "appframe/vtapp/boxes.h"
#include "appframe/vtfile/paths.h"
#include "tables/dtable_fields.h"
#include "tables/dtable_indexes.h"
#include "tables/dtable_records.h"
#include "tables/index_files.h"
#include "tables/ktbl.h"
#include "tables/row_journal.h"
#include "tables/structure_dialog.h"

#include <cstring>
#include <vector>

namespace {

// The copy's box; when a file the copy would create is there already, the box names it (a new table and its index
// file are only ever created new, whatever code the refusal came with: taken, or open by the source).
string CopyFailureText(const char *tablePath, const TableStructure &structure) {
    string text("Unable to create copy table");
    string taken(tablePath);
    if (!FileExists(taken.c_str()) && !structure.indexes.empty())
        taken = IndexFileName(tablePath, structure.links, structure.indexes);
    if (taken.c_str()[0] && FileExists(taken.c_str()))
        text = text + ": the file \"" + taken.c_str() + "\" exists";
    return text;
}

constexpr uint32_t kStampOffset = 12; // in the information block: change time (8) and change counter (4)
constexpr uint32_t kCounterOffset = 20;
// The counter starts 8 bytes into the stamp (20 - 12), so one 12-byte transfer covers time and
// counter. Copying it to `info.changedLow` relies on the three 32-bit values lying in that same
// order there.
constexpr uint32_t kStampSize = 12;

// Appends every source record to `copy`, each mapped field set from its old field's text. False at the first
// record that could not be made, read or stored.
bool CopyRecords(Table::RecordsCollection &source, Table &copy, const std::vector<int32_t> &fieldMap) {
    uint32_t fieldCount = copy.Fields()->Count(), copied = 0;
    for (iref<Table::Record> from = source.First(); from; from = from->Next(), ++copied) {
        iref<Table::Record> to = copy.Records()->Append();
        if (!to)
            return false;
        // Fields count from 1 and the map from 0. With a map of {2, -1, 0}, new field 1 takes old
        // field 3, new field 2 keeps what `Append` gave it, and new field 3 takes old field 1.
        for (uint32_t i = 1; i <= fieldCount && i <= fieldMap.size(); ++i) {
            int32_t old = fieldMap[i - 1];
            if (old < 0)
                continue;
            iref<Table::Field> oldField = from->Fields()->Item(static_cast<uint32_t>(old) + 1);
            iref<Table::Field> newField = to->Fields()->Item(i);
            if (oldField && newField)
                newField->SetText(oldField->Text().c_str());
        }
        if (!to->Store())
            return false;
    }
    // A source row that could not be read ends the walk early.
    return copied == source.Count();
}

} // namespace

// Initialisers run in the order the members are declared in the class, so `layout` must stay
// declared before `tableFields`, which is built from it. A share mode of 0 means nobody else can
// open the file, so locking is skipped.
DTable::DTable(const iref<DFile> &tableFile, bool readOnly, const TableLayout &tableLayout,
               const iref<DFile> &indexFile)
    : layout(new DTable::FieldLayout(tableLayout.structure.fields)),
      tableFields(new DTable::FieldsCollection(layout.get(), nullptr)), physical(new DTable::RecordsCollection(this)),
      indexCollection(new DTable::IndexesCollection(this)), structure(tableLayout.structure), file(tableFile),
      filePointer(tableFile.Get()), infoPosition(tableLayout.infoPosition), info(tableLayout.info),
      recordLength(static_cast<uint32_t>(tableLayout.structure.RecordLength())),
      recordsStart(tableLayout.recordsPosition), readOnly(readOnly), skipLocks(tableFile->Share() == 0) {
    // The inherited members only point at these collections; the unique pointers keep ownership.
    fields = tableFields.get();
    records = physical.get();
    indexes = indexCollection.get();
    // The baseline that `IsChanged` compares against.
    writeTime = filePointer->WriteTime();
    indexCollection->Load(indexFile, structure.indexes);
}

const std::vector<uint8_t> &DTable::DefaultRow() {
    // Made on first use (a table that is only opened never allocates a record), under the section: records of
    // several threads may ask at once. Once made, it is only read.
    if (defaultRowMade.load(std::memory_order_acquire))
        return defaultRow;
    CritSecFrame guard(&section);
    // Checked again because another thread may have made the row while this one waited. The
    // section already orders the two, so a relaxed load is enough here.
    if (!defaultRowMade.load(std::memory_order_relaxed)) {
        DTable::RecordBuffer row(layout.get());
        DTable::FieldsCollection rowFields(layout.get(), &row);
        for (uint32_t i = 1; i <= rowFields.Count(); ++i)
            if (iref<Table::Field> f = rowFields.Item(i))
                f->SetDefault();
        if (const uint8_t *bytes = row.Data())
            defaultRow.assign(bytes, bytes + recordLength);
        // Set last, with release order: a thread that sees the flag without taking the section
        // must also see the finished bytes.
        defaultRowMade.store(true, std::memory_order_release);
    }
    return defaultRow;
}

// Defined here because the header only declares the nested classes, and the unique pointers need
// their full definitions to delete them.
DTable::~DTable() = default;

// The file range of `count` records from record `first`.
static void RecordRange(const DTable &table, uint32_t first, uint32_t count, int64_t *at, uint32_t *length) {
    // Record 0 stands for the start of the record area; passed to `RecordPosition`, its n - 1
    // would wrap round. With records starting at 1000 and 50 bytes long, two records from record 3
    // give position 1100 and length 100.
    uint64_t position = first == 0 ? table.RecordsStart() : table.RecordPosition(first);
    if (position > static_cast<uint64_t>(INT64_MAX))
        position = static_cast<uint64_t>(INT64_MAX);
    *at = static_cast<int64_t>(position);
    *length = count == DFile::kToTheEnd ? DFile::kToTheEnd : count * table.RecordLength();
}

iref<FileLocker> DTable::LockRecords(uint32_t first, uint32_t count, int) {
    if (skipLocks)
        return iref<FileLocker>();
    int64_t at;
    uint32_t length;
    RecordRange(*this, first, count, &at, &length);
    return filePointer->Lock(at, length);
}

bool DTable::LockRecords(uint32_t first, uint32_t count, ScopedFileLock *lock) {
    if (skipLocks)
        return true;
    // An append's position lies beyond the end of every file the count can describe, where a lock takes the
    // whole file: that lock, without asking for the size.
    if (first == ktbl::kAppendNumber)
        return filePointer->LockExact(0, DFile::kToTheEnd, lock);
    int64_t at;
    uint32_t length;
    RecordRange(*this, first, count, &at, &length);
    return filePointer->Lock(at, length, lock);
}

bool DTable::LockStoredRecords(uint32_t first, uint32_t count, ScopedFileLock *lock) {
    if (skipLocks)
        return true;
    int64_t at;
    uint32_t length;
    RecordRange(*this, first, count, &at, &length);
    return filePointer->LockExact(at, length, lock);
}

bool DTable::LockStamp(ScopedFileLock *lock) {
    // The stamp lies in the header, inside every table file: the lock of its bytes is that range exactly.
    return skipLocks || filePointer->LockExact(static_cast<int64_t>(infoPosition + kStampOffset), kStampSize, lock);
}

// Moves the file position, so callers hold `section`. The values are the low and high halves of
// the time, then the counter.
bool DTable::ReadStamp(uint32_t stamp[3]) {
    int64_t at = static_cast<int64_t>(infoPosition + kStampOffset);
    return filePointer->Seek(at) == at && filePointer->Read(stamp, kStampSize) == kStampSize;
}

bool DTable::UpdateStamp(bool bump) { return StampBy(bump ? 1 : 0); }

// Zero stores must stop here, since `StampBy(0)` means a read of the stamp into the cache.
bool DTable::BumpStamp(uint32_t stores) { return stores == 0 || StampBy(stores); }

bool DTable::BumpStampCovered() { return StampBy(1, true); }

bool DTable::StampBy(uint32_t stores, bool covered) {
    const bool bump = stores > 0;
    if (bump && readOnly)
        return false;
    CritSecFrame guard(&section);
    bool ok;
    {
        // The outcome of the lock is not examined: the stamp is read or written either way.
        ScopedFileLock lock;
        if (!covered)
            LockStamp(&lock);
        if (!bump) {
            uint32_t stamp[3];
            ok = ReadStamp(stamp);
            if (ok)
                std::memcpy(&info.changedLow, stamp, kStampSize);
        } else {
            uint32_t counter = 0;
            int64_t at = static_cast<int64_t>(infoPosition + kCounterOffset);
            ok = filePointer->Seek(at) == at && filePointer->Read(&counter, 4) == 4;
            uint64_t now = os::SystemTimeAsFileTime();
            uint32_t stamp[3] = {static_cast<uint32_t>(now), static_cast<uint32_t>(now >> 32), counter + stores};
            at = static_cast<int64_t>(infoPosition + kStampOffset);
            uint64_t before = filePointer->Writes();
            ok = ok && filePointer->Seek(at) == at && filePointer->WriteInside(stamp, kStampSize) == kStampSize;
            // Outside the rows: what the indexes keep of them stays current.
            indexCollection->WroteBesideRows(before);
            if (ok)
                std::memcpy(&info.changedLow, stamp, kStampSize);
        }
    }
    // A file nobody else can open changes only through this process, whose every store also writes the stamp:
    // IsChanged compares the stamp alone until it next asks for the time. A shared file's time is taken now,
    // so that a change another opening makes without the stamp still shows.
    writeTimeKnown = !(bump && skipLocks);
    if (writeTimeKnown)
        writeTime = filePointer->WriteTime();
    return ok;
}

DTable::RowsWitness DTable::ObserveRows() {
    CritSecFrame guard(&section);
    RowsWitness seen{{0, 0, 0}, filePointer->Size()};
    if (seen.size >= 0 && filePointer->ReadAt(infoPosition + kStampOffset, seen.stamp, kStampSize) != kStampSize)
        seen.size = -1;
    return seen;
}

bool DTable::IsChanged() {
    CritSecFrame guard(&section);
    if (writeTimeKnown && filePointer->WriteTime() != writeTime)
        return true;
    ScopedFileLock lock;
    uint32_t stamp[3];
    if (!LockStamp(&lock) || !ReadStamp(stamp))
        return true;
    if (std::memcmp(stamp, &info.changedLow, kStampSize) != 0)
        return true;
    if (!writeTimeKnown) {
        writeTime = filePointer->WriteTime();
        writeTimeKnown = true;
    }
    return false;
}

Files *DTable::MakeFiles() const {
    Files *files = new Files();
    files->Add(*filePointer);
    indexCollection->AddFiles(files);
    return files;
}

bool DTable::EditStructure(WindowHandle parent, iref<Table> *out, Table::RecordsCollection *source, bool editable) {
    DescriptorPointers current(structure);
    CreateTableParams initial = {sizeof(CreateTableParams),
                                 parent,
                                 filePointer->Path().c_str(),
                                 current.fields.data(),
                                 static_cast<uint32_t>(current.fields.size()),
                                 current.links.data(),
                                 static_cast<uint32_t>(current.links.size()),
                                 current.indexes.data(),
                                 static_cast<uint32_t>(current.indexes.size())};
    EditStructParams params;
    params.owner = parent;
    params.fileName = filePointer->Path();
    params.initial = &initial;
    params.editable = out != nullptr || editable;
    if (!RunStructureDialog(params))
        return false;
    if (!out)
        return true;

    KTBL_TableInfo copyInfo = info;
    uint64_t now = os::SystemTimeAsFileTime();
    copyInfo.restructuredLow = static_cast<uint32_t>(now);
    copyInfo.restructuredHigh = static_cast<uint32_t>(now >> 32);
    copyInfo.structureVersion += 1;
    TableStructure edited;
    edited.fields = params.fields;
    edited.links = params.links;
    edited.indexes = params.indexes;
    DescriptorPointers next(edited);
    iref<Table> copy = CreateTable(parent, copyInfo, params.fileName.c_str(), 0, next.fields.data(),
                                   static_cast<uint32_t>(next.fields.size()), next.links.data(),
                                   static_cast<uint32_t>(next.links.size()), next.indexes.data(),
                                   static_cast<uint32_t>(next.indexes.size()));
    if (!copy) {
        const uint32_t error = os::LastError();
        AppErrorBox(CopyFailureText(params.fileName.c_str(), edited).c_str(), nullptr, nullptr, box::KeepNullOwner);
        os::SetLastError(error);
        return true;
    }
    if (!source) {
        *out = copy;
        return true;
    }
    // A copy that lost a record would pass for the whole table: it is removed with its index file, and the
    // failure shown.
    DTable *made = static_cast<DTable *>(copy.Get());
    auto discard = [&]() {
        made->File().SetTemporary(true);
        made->IndexesOfTable().SetTemporary(true);
        copy = iref<Table>();
    };
    // Whole or not at all: a journal beside the copy, held under its lock while the rows are copied, makes
    // the next opener remove a copy whose writer was killed.
    bool copied = true;
    {
        ScopedFileLock journalLock;
        row_journal::Journal journal;
        IndexesCollection::IndexFile *index = made->IndexesOfTable().FileObject();
        std::string indexPath = index ? index->File().Path().c_str() : "";
        try {
            copied = row_journal::LockJournal(made->File(), &journalLock);
            made->SetJournalHeld(copied);
            copied = copied && journal.BeginNewTable(made->File(), indexPath) &&
                     CopyRecords(*source, *copy, params.fieldMap) && (!index || index->File().Flush()) &&
                     journal.Finish(&made->File());
        } catch (bool) {
            made->SetJournalHeld(false);
            journalLock.Release();
            discard();
            throw;
        }
        made->SetJournalHeld(false);
        journalLock.Release();
    }
    if (!copied) {
        uint32_t error = os::LastError();
        discard();
        AppErrorBox("Unable to create copy table", nullptr, nullptr, box::KeepNullOwner);
        os::SetLastError(error);
        return true;
    }
    *out = copy;
    return true;
}
