#include "tables/dtable_indexes.h"

#include "tables/index_files.h"
#include "tables/indexing/page_frame.h"

#include "appframe/vtfile/fileexceptions.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

DTable::IndexesCollection::IndexFile::IndexFile(const iref<DFile> &file, const KX_Params &params, DTable *table)
    : ::IndexFile(params.pageSize, file->Path()), handle(file), dfile(file.Get()), params(params),
      cache(params.pageSize, kPageCacheBytes), table(table) {}

uint64_t DTable::IndexesCollection::IndexFile::PagePosition(uint32_t page) const { return uint64_t(page) * pageSize; }

bool DTable::IndexesCollection::IndexFile::ReadPage(uint32_t page, void *buffer) {
    // The file's header pages are written straight through (the parameters, the mark): never kept.
    bool keep = nesting > 0 && page >= kx::HeaderPages(pageSize, params.size);
    if (keep && cache.Get(page, buffer))
        return true;
    std::memset(buffer, 0, pageSize);
    uint64_t at = PagePosition(page);
    if (at > uint64_t(INT64_MAX))
        return false;
    uint32_t got = dfile->ReadAt(at, buffer, pageSize);
    // A page cut short by the file's end is read again each time, as it was.
    if (keep && got == pageSize)
        cache.Put(page, buffer);
    return got > 0;
}

bool DTable::IndexesCollection::IndexFile::WritePage(uint32_t page, const void *buffer) {
    uint64_t at = PagePosition(page);
    // While the lock is held the file knows its size (DFile::Size): no query for every page.
    int64_t size = dfile->Size();
    // Never a hole: a tree page lies inside the file or is the page just appended.
    if (page == 0 || page >= params.pageCount || size < 0 || at > uint64_t(size) || at > uint64_t(INT64_MAX))
        return false;
    // Whatever a failed or short write left in the file is read from it again.
    cache.Drop(page);
    // A page inside the file (every page but one just appended) leaves the size as it was.
    uint32_t written = at + pageSize <= uint64_t(size) ? dfile->WriteInsideAt(at, buffer, pageSize)
                                                       : dfile->WriteAt(at, buffer, pageSize);
    if (written == pageSize && nesting > 0)
        cache.Put(page, buffer);
    return written > 0;
}

uint32_t DTable::IndexesCollection::IndexFile::PagesInFile() {
    int64_t size = dfile->Size();
    if (size <= 0)
        return 0;
    // A partial last page is not counted: 10000 bytes in pages of 4096 give 2.
    uint64_t pages = uint64_t(size) / pageSize;
    return pages > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(pages);
}

bool DTable::IndexesCollection::IndexFile::Witness::operator==(const Witness &o) const {
    return std::memcmp(block, o.block, sizeof block) == 0 && rows.size == o.rows.size &&
           std::memcmp(rows.stamp, o.rows.stamp, sizeof rows.stamp) == 0;
}

void DTable::IndexesCollection::IndexFile::ForgetAll() {
    cache.Clear();
    ++epoch;
}

void DTable::IndexesCollection::IndexFile::KeepOrForget(const uint8_t *block) {
    Witness now;
    std::memcpy(now.block, block, sizeof now.block);
    now.rows = table->ObserveRows();
    // This process's own writes outside a lock (a copy into the files, say) count as another's.
    bool same = known && now.rows.size >= 0 && now == seen && table->File().Writes() == tableWrites &&
                dfile->Writes() == fileWrites;
    if (!same)
        ForgetAll();
    seen = now;
    known = now.rows.size >= 0;
    tableWrites = table->File().Writes();
    fileWrites = dfile->Writes();
}

void DTable::IndexesCollection::IndexFile::Remember() {
    if (!known || (table->File().Writes() == tableWrites && dfile->Writes() == fileWrites))
        return;
    // This hold wrote: the witness as it leaves the files, before another process may change them. The
    // parameters and the mark are what this process wrote or read, the stamp the one the table last wrote or
    // read (should another process have bumped it since, the next lock only finds a difference and starts
    // afresh: a stamp never returns to an earlier value).
    std::memcpy(seen.block, fileBlock, sizeof seen.block);
    std::memcpy(seen.rows.stamp, &table->Info().changedLow, sizeof seen.rows.stamp);
    seen.rows.size = table->File().Size();
    known = seen.rows.size >= 0;
    tableWrites = table->File().Writes();
    fileWrites = dfile->Writes();
}

bool DTable::IndexesCollection::IndexFile::Reserved(uint32_t page) const {
    // The subtraction is unsigned, so a page below firstIndexPage wraps to a huge number and fails
    // the test. With firstIndexPage 3 and indexCount 2, pages 3 and 4 pass, while page 2 gives
    // 0xFFFFFFFF.
    return page < kx::HeaderPages(pageSize, params.size) || page - params.firstIndexPage < params.indexCount;
}

void DTable::IndexesCollection::IndexFile::CheckForWriting() {
    int64_t size = dfile->Size();
    // A file shorter than its count, or ending inside a page, has lost pages the trees may name.
    if (size < 0 || PagePosition(params.pageCount) > uint64_t(size) || uint64_t(size) % pageSize != 0)
        Corrupted();
    freeList.Verify(*this, params, uint64_t(size));
}

uint32_t DTable::IndexesCollection::IndexFile::AllocatePage(PageFrame *frame) {
    int64_t size = dfile->Size();
    if (size < 0)
        Corrupted();
    uint32_t page;
    if (kx_free::EndsList(params.freeListHead, params, uint64_t(size))) {
        // The count lies beyond the end only in a damaged file; the last number cannot grow.
        if (PagePosition(params.pageCount) > uint64_t(size) || params.pageCount == 0xFFFFFFFFu)
            Corrupted();
        page = params.pageCount;
        params.pageCount = params.freeListHead = page + 1;
        // A page already past the count (an allocation cut short before its count was written) is reused.
        uint64_t end = PagePosition(page + 1);
        if (end > uint64_t(size))
            dfile->Truncate(static_cast<int64_t>(end));
    } else {
        // Never a page the list cannot vouch for: a damaged list stops the writer here.
        uint32_t next;
        page = freeList.Take(*this, params, uint64_t(size), &next);
        params.freeListHead = next;
    }
    paramsChanged = true;
    if (frame)
        frame->SetPage(page);
    return page;
}

void DTable::IndexesCollection::IndexFile::FreePage(uint32_t page) {
    if (page >= params.pageCount || Reserved(page))
        return;
    if (page == params.pageCount - 1) {
        // Pages past the count go with it.
        int64_t size = dfile->Size();
        if (size >= 0 && PagePosition(page) < uint64_t(size))
            dfile->Truncate(static_cast<int64_t>(PagePosition(page)));
        cache.Drop(page);
        params.pageCount -= 1;
    } else {
        std::vector<uint8_t> zeros(pageSize, 0);
        std::memcpy(zeros.data(), &params.freeListHead, 4);
        WritePage(page, zeros.data());
        freeList.Given(page, params.freeListHead);
        params.freeListHead = page;
    }
    paramsChanged = true;
}

iref<FileLocker> DTable::IndexesCollection::IndexFile::FileLock(bool) { return dfile->Lock(0, DFile::kToTheEnd); }

bool DTable::IndexesCollection::IndexFile::Lock(bool write) {
    if (nesting > 0) {
        ++nesting;
        return true;
    }
    nesting = 1;
    forWriting = write;
    KX_Params fresh;
    // The parameters and the maintenance mark after them in one read; a file that ends after the parameters
    // has no mark.
    uint8_t block[sizeof(KX_Params) + 4] = {};
    bool ok = !paramsChanged;
    if (ok) {
        lock = FileLock(write);
        try {
            ok = static_cast<bool>(lock) && dfile->ReadAt(kx::kParamsOffset, block, sizeof block) >= sizeof fresh;
            // Another process may have written the files since this one last held the lock.
            if (ok) {
                std::memcpy(fileBlock, block, sizeof fileBlock);
                KeepOrForget(block);
            }
        } catch (...) {
            // The I/O failure must not leave the lock held and counted: every later lock would be nested.
            lock = iref<FileLocker>();
            nesting = 0;
            known = false;
            throw;
        }
    }
    if (!ok) {
        lock = iref<FileLocker>();
        nesting = 0;
        known = false;
        return false;
    }
    std::memcpy(&fresh, block, sizeof fresh);
    uint32_t mark;
    std::memcpy(&mark, block + sizeof fresh, 4);
    params = fresh;
    stale = mark == kx::kMaintenanceMark;
    markWritten = settled = false;
    // Trees left mid-change by a writer that died are not read as they are; the next writer rebuilds them.
    if (stale && !write) {
        lock = iref<FileLocker>();
        nesting = 0;
        throw IndexCorrupted((std::string(Path().c_str()) + " (left in the middle of a change by a process that "
                                                            "ended; the next writer rebuilds it)")
                                 .c_str());
    }
    return true;
}

void DTable::IndexesCollection::IndexFile::BeginMaintenance() {
    settled = false;
    if (markWritten)
        return;
    const uint32_t mark = kx::kMaintenanceMark;
    if (dfile->WriteAt(kx::kMaintenanceOffset, &mark, 4) != 4)
        ThrowIOFailure();
    std::memcpy(fileBlock + sizeof(KX_Params), &mark, 4);
    markWritten = true;
}

void DTable::IndexesCollection::IndexFile::EndMaintenance() {
    settled = true;
    stale = false;
}

bool DTable::IndexesCollection::IndexFile::Unlock() {
    if (nesting == 0)
        return false;
    if (--nesting > 0)
        return true;
    // A mark whose maintenance did not end stays for the next writer.
    bool clearMark = markWritten && settled;
    markWritten = settled = false;
    if (paramsChanged || clearMark) {
        bool written;
        uint8_t block[sizeof params + 4] = {};
        std::memcpy(block, &params, sizeof params);
        uint32_t n = clearMark ? sizeof block : sizeof params;
        try {
            written = dfile->WriteAt(kx::kParamsOffset, block, n) == n;
        } catch (...) {
            // The I/O failure still releases the file's lock. The file's parameters are stale now; the caller's
            // recovery (a rebuild) writes fresh ones.
            paramsChanged = false;
            known = false;
            lock = iref<FileLocker>();
            throw;
        }
        if (!written) {
            known = false;
            lock = iref<FileLocker>();
            return false;
        }
        paramsChanged = false;
        std::memcpy(fileBlock, block, n);
    }
    try {
        Remember();
    } catch (...) {
        known = false;
        lock = iref<FileLocker>();
        throw;
    }
    lock = iref<FileLocker>();
    return true;
}

uint32_t DTable::IndexesCollection::IndexFile::Reset(uint32_t indexCount) {
    KX_Params old{};
    if (dfile->Seek(kx::kParamsOffset) == kx::kParamsOffset)
        dfile->Read(&old, sizeof old);
    uint32_t h = kx::HeaderPages(pageSize);
    KX_Params fresh = {kx::kParamsSize, old.structureVersion, kx::kFormatVersion, pageSize,
                       h + indexCount,  h + indexCount,       indexCount,         h};
    ForgetAll();
    std::vector<uint8_t> header = IndexFileHeader(fresh);
    // The maintenance mark (or its zeros) is written with the fresh header; the old pages stay until the index
    // header pages are written again (ResetFile cuts the file then), so that a kill part-way leaves a file that
    // opens, with its mark for the next writer.
    const uint32_t mark = markWritten ? kx::kMaintenanceMark : 0;
    header.resize(header.size() + 4);
    std::memcpy(header.data() + kx::kMaintenanceOffset, &mark, 4);
    dfile->Seek(0);
    if (dfile->Write(header.data(), static_cast<uint32_t>(header.size())) != header.size())
        ThrowIOFailure();
    std::memcpy(fileBlock, header.data() + kx::kParamsOffset, sizeof fileBlock);
    params = fresh;
    freeList.Forget();
    // Written by the last unlock as well, so the file and the cache agree whoever reads first.
    paramsChanged = true;
    return h;
}
