#include "tables/dtable_bulk_index.h"

#include "tables/dtable_fields.h"
#include "tables/dtable_index.h"
#include "tables/dtable_indexes.h"

#include <algorithm>
#include <cstring>

namespace {
// Rows held before they are written (and the trees built) even though more are coming.
constexpr uint64_t kMaxHeldBytes = uint64_t(256) << 20;
// Fewer held rows than the table's rows over this go in by stores: rebuilding every tree would cost more.
constexpr uint32_t kStoreRatio = 4;
} // namespace

bool IndexedRecordAppender::KeyOrder::operator()(uint32_t a, uint32_t b) const {
    return owner->unique->CompareRows(owner->Held(a), owner->Held(b), DTable::IndexesCollection::Index::kToTheEnd) < 0;
}

IndexedRecordAppender::IndexedRecordAppender(DTable::RecordsCollection *records)
    : records(records), table(records->Owner()), indexes(table->IndexesOfTable()), r(table->RecordLength()),
      row(records, ktbl::kAppendNumber, true) {
    if (!row.SetDefaults()) {
        failed = true;
        return;
    }
    const uint8_t *bytes = row.Buffer().Data();
    defaults.assign(bytes, bytes + r);
    for (uint32_t i = 0; i < indexes.IndexCount(); ++i)
        if (indexes.IndexAt(i).IsUnique())
            unique = &indexes.IndexAt(i);
    if (unique) {
        keys.reset(new std::set<uint32_t, KeyOrder>(KeyOrder{this}));
        indexEmpty = unique->ItemCount() == 0;
    }
}

IndexedRecordAppender::~IndexedRecordAppender() = default;

bool IndexedRecordAppender::Fail(uint32_t code) {
    failed = true;
    SetLastRecordError(code);
    if (code != ktbl::kErrorDuplicateKey)
        os::SetLastError(code);
    return false;
}

bool IndexedRecordAppender::Grow() {
    try {
        pending.resize(std::max<size_t>(size_t(held + 1) * r, pending.size() * 2));
        return true;
    } catch (const std::exception &) { // bad_alloc, length_error
        os::SetLastError(os::error::NotEnoughMemory);
        return false;
    }
}

bool IndexedRecordAppender::KeyIsFree() {
    if (!unique)
        return true;
    // The row is held at index `held` for the comparison; it is taken only when its key is free.
    if (keys->count(held) > 0)
        return false;
    // Keys stored before the append began are looked up in the tree; WriteHeld checks again under its lock.
    if (!indexEmpty && !indexes.CheckKeys(&row, nullptr))
        return false;
    return true;
}

bool IndexedRecordAppender::Add() {
    if (failed)
        return false;
    if (pending.size() < size_t(held + 1) * r && !Grow())
        return Fail(ktbl::kErrorNotPositioned);
    uint8_t *bytes = row.Buffer().Data();
    std::memcpy(pending.data() + size_t(held) * r, bytes, r);
    if (!KeyIsFree()) {
        // As a store refuses it: the rows before it are the table's.
        uint32_t error = LastRecordError() ? LastRecordError() : ktbl::kErrorDuplicateKey;
        if (!WriteHeld())
            return false;
        // The row stays in Row(), as after a refused store: changed, it may be added again.
        SetLastRecordError(error);
        return false;
    }
    if (keys)
        keys->insert(held);
    ++held;
    std::memcpy(bytes, defaults.data(), r);
    return uint64_t(held) * r < kMaxHeldBytes || WriteHeld();
}

// The end of a bulk append is durable: the table and its index file are flushed before Finish says the rows are
// stored.
bool IndexedRecordAppender::Finish() {
    if (failed || !WriteHeld())
        return false;
    bool flushed = table->File().Flush();
    if (DTable::IndexesCollection::IndexFile *index = indexes.FileObject())
        flushed = index->File().Flush() && flushed;
    return flushed;
}

bool IndexedRecordAppender::StoreHeld(uint32_t from) {
    for (uint32_t i = from; i < held; ++i) {
        iref<Table::Record> record = records->Append();
        auto *mine = static_cast<DTable::Record *>(record.Get());
        if (!mine || !mine->Buffer().Data())
            return Fail(ktbl::kErrorNotPositioned);
        std::memcpy(mine->Buffer().Data(), Held(i), r);
        if (!record->Store()) {
            failed = true;
            return false;
        }
        ++stored;
    }
    return true;
}

bool IndexedRecordAppender::WriteHeld() {
    uint32_t count = held;
    held = 0;
    if (keys)
        keys->clear();
    if (count == 0)
        return true;
    if (table->IsReadOnly())
        return Fail(ktbl::kErrorNotPositioned);
    CritSecFrame guard(&table->Section());
    // Held until the trees are built: no store of another process comes between the rows and their indexes.
    iref<DTable::IndexesCollection::IndexFile::HdrRef> header = indexes.LockFile(true);
    if (!header || !header->Succeeded())
        return Fail(ktbl::kErrorNotPositioned);
    uint32_t n = records->Count();
    // A tree that holds fewer items than the table has rows would gain the rows it lacks from a rebuild.
    bool inStep = true;
    for (uint32_t i = 0; i < indexes.IndexCount() && inStep; ++i)
        inStep = indexes.IndexAt(i).ItemCount() == n;
    std::vector<uint8_t> rows;
    if (!inStep || count < n / kStoreRatio || !indexes.ReadRows(rows, count) || rows.size() != size_t(n) * r) {
        held = count;
        header->Release();
        bool ok = StoreHeld(0);
        held = 0;
        return ok;
    }
    // The trees are about to be built afresh: a damaged one is reported as a store would meet it, not replaced
    // unseen. The check compares the keys of the rows just read.
    for (uint32_t i = 0; i < indexes.IndexCount(); ++i)
        indexes.IndexAt(i).CheckWithRows(rows.data(), n);
    rows.insert(rows.end(), pending.begin(), pending.begin() + size_t(count) * r);
    DTable::IndexesCollection::SortedRows sorted = indexes.SortRows(rows.data(), n + count);
    // A Unique key another process stored since Add looked refuses the first row that repeats it, and the rest.
    uint32_t cut = n + count + 1;
    for (uint32_t x = n + 1; x <= n + count; ++x)
        if (sorted.left[x]) {
            cut = x;
            break;
        }
    uint32_t writing = cut - 1 - n;
    // From the first change on, an append that does not complete leaves the indexes rebuilt from the rows.
    DTable::IndexesCollection::Recovery recovery(&indexes);
    recovery.Arm();
    if (writing > 0) {
        iref<FileLocker> lock = table->LockRecords(ktbl::kAppendNumber, DFile::kToTheEnd);
        if (!table->LockHeld(lock))
            return Fail(ktbl::kErrorNotPositioned);
        DFile &file = table->File();
        const int64_t size = file.Size();
        const int64_t end = static_cast<int64_t>(table->RecordsStart() + uint64_t(n) * r);
        // A partial trailing record is cut as a store cuts it.
        const int64_t reached = size != end ? (file.Truncate(end) == end ? file.Position() : -1) : file.Seek(end);
        if (reached != end)
            return Fail(ktbl::kErrorNotPositioned);
        const uint64_t bytes = uint64_t(writing) * r;
        for (uint64_t done = 0; done < bytes;) {
            uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(bytes - done, uint64_t(1) << 30));
            if (file.Write(pending.data() + done, piece) != piece)
                return Fail(ktbl::kErrorNotPositioned);
            done += piece;
        }
    }
    indexes.ResetFile();
    indexes.BuildTrees(sorted, cut);
    if (!table->BumpStamp(writing))
        return Fail(ktbl::kErrorNotPositioned);
    // The trees are whole: the last unlock clears the maintenance mark with the parameters.
    recovery.Settle();
    // The parameters written back by the last unlock: a failure there is the recovery's too.
    header->Release();
    recovery.Disarm();
    stored += writing;
    if (writing < count)
        return Fail(ktbl::kErrorDuplicateKey);
    return true;
}
