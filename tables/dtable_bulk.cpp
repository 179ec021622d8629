#include "tables/dtable_bulk.h"

#include "tables/dtable_fields.h"
#include "tables/dtable_indexes.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kChunkBytes = 65536;

// Whole records in at most 64 KiB, at least one.
uint32_t RecordsPerChunk(uint32_t r) { return std::max<uint32_t>(1, kChunkBytes / r); }

} // namespace

void DTable::BulkRecord::Fill(uint32_t n, const uint8_t *bytes) {
    number = n;
    isNew = false;
    std::memcpy(buffer.Data(), bytes, dtable->RecordLength());
}

// --- the scan ---

ChunkedRecordScan::ChunkedRecordScan(DTable::RecordsCollection *records)
    : records(records), table(records->Owner()), row(records, 0, false),
      chunkRecords(RecordsPerChunk(table->RecordLength())) {}

Table::Record *ChunkedRecordScan::Next() {
    if (served == held && !Fetch())
        return nullptr;
    const uint32_t r = table->RecordLength();
    row.Fill(first + served, chunk.data() + size_t(served) * r);
    ++served;
    return &row;
}

bool ChunkedRecordScan::Fetch() {
    if (ended)
        return false;
    first += held;
    held = served = 0;
    const uint32_t r = table->RecordLength();
    CritSecFrame guard(&table->Section());
    // Counted and read under the chunk's lock: an appender (which locks the whole file) is never caught halfway.
    iref<FileLocker> lock = table->LockRecords(first, chunkRecords);
    if (!table->LockHeld(lock)) {
        ended = true;
        return false;
    }
    total = records->Count();
    if (first > total) {
        ended = true;
        return false;
    }
    uint32_t count = std::min(chunkRecords, total - first + 1);
    // A record the program cannot hold ends the scan (last error 8), as it fails a record's read.
    if ((chunk.empty() && !AllocateRecordBytes(chunk, uint64_t(chunkRecords) * r)) || !row.Buffer().Data()) {
        ended = true;
        return false;
    }
    const int64_t at = static_cast<int64_t>(table->RecordPosition(first));
    if (table->File().Seek(at) != at) {
        ended = true;
        return false;
    }
    // Only whole records are served.
    held = table->File().Read(chunk.data(), count * r) / r;
    if (held == 0)
        ended = true;
    return held > 0;
}

// --- the appender ---

ChunkedRecordAppender::ChunkedRecordAppender(DTable::RecordsCollection *records)
    : records(records), table(records->Owner()), row(records, ktbl::kAppendNumber, true),
      chunkRecords(RecordsPerChunk(table->RecordLength())) {
    // A record the program cannot hold fails every Add (last error 8).
    if (!row.SetDefaults() || !AllocateRecordBytes(chunk, uint64_t(chunkRecords) * table->RecordLength())) {
        failed = true;
        return;
    }
    const uint8_t *bytes = row.Buffer().Data();
    defaults.assign(bytes, bytes + table->RecordLength());
}

bool ChunkedRecordAppender::Add() {
    if (failed)
        return false;
    const uint32_t r = table->RecordLength();
    uint8_t *bytes = row.Buffer().Data();
    std::memcpy(chunk.data() + size_t(pending) * r, bytes, r);
    std::memcpy(bytes, defaults.data(), r);
    ++pending;
    return pending < chunkRecords || WritePending();
}

// The end of a bulk append is durable: the file (a new table's header too) is flushed before Finish says the
// rows are stored.
bool ChunkedRecordAppender::Finish() {
    if (failed || (pending != 0 && !WritePending()))
        return false;
    if (!table->File().Flush()) {
        failed = true;
        SetLastRecordError(ktbl::kErrorNotPositioned);
        return false;
    }
    return true;
}

bool ChunkedRecordAppender::WritePending() {
    SetLastRecordError(0);
    auto fail = [this] {
        failed = true;
        SetLastRecordError(ktbl::kErrorNotPositioned);
        os::SetLastError(ktbl::kErrorNotPositioned);
        return false;
    };
    if (table->IsReadOnly())
        return fail();
    CritSecFrame guard(&table->Section());
    // As a store holds it: with an index file, stores of one table are serialised across processes.
    iref<DTable::IndexesCollection::IndexFile::HdrRef> header = table->IndexesOfTable().LockFile(true);
    const uint32_t r = table->RecordLength();
    {
        iref<FileLocker> lock = table->LockRecords(ktbl::kAppendNumber, DFile::kToTheEnd);
        if (!table->LockHeld(lock))
            return fail();
        DFile &file = table->File();
        // Counted under the lock: another process may have appended meanwhile.
        const int64_t size = file.Size();
        const int64_t end = static_cast<int64_t>(table->RecordsStart() + uint64_t(records->CountOf(size)) * r);
        // A partial trailing record is cut as a store cuts it; a file that ends there already is left alone.
        const int64_t reached = size != end ? (file.Truncate(end) == end ? file.Position() : -1) : file.Seek(end);
        if (reached != end)
            return fail();
        const uint32_t bytes = pending * r;
        if (file.Write(chunk.data(), bytes) != bytes)
            return fail();
    }
    if (!table->BumpStamp(pending))
        return fail();
    stored += pending;
    pending = 0;
    return true;
}
