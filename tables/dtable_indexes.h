#pragma once
// The table's indexes collection: the open index file and one index object per index header page that matches
// one of the table's index descriptors. The index objects give the trees their order (dtable_index.h).
#include "tables/dfile.h"
#include "tables/dtable.h"
#include "tables/index_free_list.h"
#include "tables/indexing/index_frame.h"
#include "tables/indexing/page_cache.h"
#include "tables/ktbl_file.h"
#include "tables/row_block_cache.h"

#include <cstdint>
#include <memory>
#include <vector>

class DTable::IndexesCollection : public Table::IndexesCollection {
  public:
    // The open index file: the page allocator with its free list, page release, the nested whole-file lock that
    // keeps the cached parameter block valid, and the reset before a rebuild.
    class IndexFile : public ::IndexFile {
      public:
        // One level of the file's nested lock, released with the scope when it was taken.
        class HdrRef {
          public:
            HdrRef(IndexFile *file, bool forWriting) : file(file), succeeded(file->Lock(forWriting)) {}
            // An I/O failure writing the parameters back cannot leave a destructor; the lock is released anyway.
            ~HdrRef() {
                if (!succeeded)
                    return;
                try {
                    file->Unlock();
                } catch (...) {
                }
            }
            HdrRef(const HdrRef &) = delete;
            HdrRef &operator=(const HdrRef &) = delete;

            bool Succeeded() const { return succeeded; }
            IndexFile *File() const { return file; }
            // Gives this level up now; the outermost level's write-back of the parameters raises the I/O failure
            // here rather than in the destructor.
            void Release() {
                if (!succeeded)
                    return;
                succeeded = false;
                file->Unlock();
            }

          private:
            IndexFile *file;
            bool succeeded;
        };

        // Takes the open file of `table`'s indexes with the parameter block read from it (its page size is the
        // file's).
        IndexFile(const iref<DFile> &file, const KX_Params &params, DTable *table);

        uint32_t AllocatePage(PageFrame *frame) override;
        void FreePage(uint32_t page) override;
        bool ReadPage(uint32_t page, void *buffer) override;
        // Refuses page 0 and pages that are not part of the file (at or beyond the page count, or beyond its end): a
        // damaged tree may not write over the header or grow the file.
        bool WritePage(uint32_t page, const void *buffer) override;
        bool Lock(bool forWriting) override;
        bool Unlock() override;
        // The whole-file lock, held by the outermost Lock.
        virtual iref<FileLocker> FileLock(bool forWriting);
        uint32_t PagesInFile() override;

        // Before a writer changes anything: the file holds every page it counts, as whole pages, and its free list
        // is sound; raises IndexCorrupted otherwise. Pages past the count (left by an allocation cut short before
        // the count was written) are no damage: the next allocation reuses them. REQUIRES: the lock held.
        void CheckForWriting();

        // Steps of the reset before a rebuild: a fresh header for `indexCount` indexes and an empty file behind it;
        // the cached parameters take the new values. Returns the first index header page; the index objects write
        // their header pages. REQUIRES: the lock held for writing.
        uint32_t Reset(uint32_t indexCount);

        // The maintenance mark (kx::kMaintenanceMark): Begin writes it before the first change of the trees (once
        // per outermost lock), End says the trees are whole again, and the outermost unlock then clears it with
        // the parameters. A mark found by the outermost Lock was left by a writer that died: Stale() until a
        // maintenance ends. REQUIRES: the lock held for writing.
        void BeginMaintenance();
        void EndMaintenance();
        bool Stale() const { return stale; }
        // Pages read or written while the lock is held are kept (up to kPageCacheBytes): no other process writes
        // the file while this one holds its lock. They are used again under a later lock if no other process
        // has changed the table or its indexes in between (see Lock).
        static constexpr uint64_t kPageCacheBytes = uint64_t(4) << 20;
        const PageCache &Cache() const { return cache; }
        // Changes each time what this process kept of the file or its table's rows may have gone stale.
        uint64_t Epoch() const { return epoch; }
        // Forgets a page written past ReadPage and WritePage (straight through the file).
        void Forget(uint32_t page) { cache.Drop(page); }

        // The cached parameter block: valid while the lock is held.
        const KX_Params &Params() const { return params; }
        bool ParamsChanged() const { return paramsChanged; }
        uint32_t Nesting() const { return nesting; }
        DFile &File() const { return *dfile; }

      private:
        // Header pages and index header pages are never handed out or freed.
        bool Reserved(uint32_t page) const;
        // What another process's change leaves behind, as the outermost lock finds it: the parameters with the
        // maintenance mark, and the table's change stamp and size. Every change of the trees or of the rows they
        // order moves one of these: a store bumps the stamp (inside this file's lock), an append or a removal
        // changes the size, a rebuild the stamp and a writer that died left its mark.
        struct Witness {
            uint8_t block[sizeof(KX_Params) + 4];
            DTable::RowsWitness rows;
            bool operator==(const Witness &o) const;
        };
        // After the outermost lock's read of `block`: keeps the pages (and the epoch) if nothing changed since this
        // process last held the lock, else forgets them.
        void KeepOrForget(const uint8_t *block);
        // Before the outermost unlock: what the next lock compares with.
        void Remember();
        void ForgetAll();
        uint64_t PagePosition(uint32_t page) const;

        iref<DFile> handle;
        DFile *dfile;
        KX_Params params;
        bool paramsChanged = false;
        uint32_t nesting = 0;
        iref<FileLocker> lock;
        bool forWriting = false;
        bool stale = false, markWritten = false, settled = false;
        PageCache cache;
        IndexFreeList freeList;
        DTable *table;
        uint64_t epoch = 1;
        // The witness as this process left the files last (valid when `known`), and the writes made through
        // this process's objects of both files by then.
        Witness seen{};
        // The parameters and the mark as this process last read or wrote them in the file.
        uint8_t fileBlock[sizeof(KX_Params) + 4] = {};
        bool known = false;
        uint64_t tableWrites = 0, fileWrites = 0;
    };

    class Index;
    class IndexRange;

    explicit IndexesCollection(DTable *table);
    ~IndexesCollection() override;

    bool Rebuild() override;
    // Checks every index's tree inside the file's lock; the first inconsistency raises IndexCorrupted.
    void Check() override;
    uint32_t Count() override;
    // Copies of the collection's indexes (ordinal 1..Count, or by id); never the collection's own objects.
    iref<Table::Index> Item(uint32_t ordinal) override;
    iref<Table::Index> ItemById(uint32_t id) override;

    // Takes the index file (may be empty) and makes the index objects for the given descriptors; false when the
    // table has no usable index file.
    virtual bool Load(const iref<DFile> &file, const std::vector<DescriptorBytes> &descriptors);
    // A new nested lock of the index file (test Succeeded()); empty without an index file. The outermost lock
    // for writing that finds the trees left mid-change by a process that died rolls back the table's journal
    // and rebuilds them first (not Succeeded() if that fails); one for reading raises IndexCorrupted instead.
    virtual iref<IndexFile::HdrRef> LockFile(bool forWriting);
    // Empties every tree: the file keeps its header and one header page per index, nothing else.
    virtual void ResetFile();

    // Maintenance called by Store, each inside the file's lock: false (and nothing changed) without a usable
    // index file or when the lock fails. CheckKeys fails with LastRecordError 0x20004E23 when a Unique key
    // belongs to another record; `positions` (when given) receives each index's present position of the record.
    bool CheckKeys(DTable::Record *record, std::vector<int64_t> *positions);
    bool InsertAll(DTable::Record *record);
    bool UpdateAll(DTable::Record *record, const std::vector<int64_t> &positions);
    bool RemoveAll(DTable::Record *record);
    // For rows that move: every item at or above `from` changes by `delta` in every index; RemoveItemAll takes
    // one record number out of every index (whatever its key now reads).
    bool RenumberAll(uint32_t from, int64_t delta);
    bool RemoveItemAll(uint32_t item);

    // Rows beyond this many bytes are not held in memory: rebuilds and bulk appends go record by record.
    static constexpr uint64_t kMaxBulkBytes = uint64_t(512) << 20;
    // Reads every row of the table into `rows` (whole records); false when the lock fails or the rows and `more`
    // rows after them would exceed kMaxBulkBytes.
    bool ReadRows(std::vector<uint8_t> &rows, uint64_t more);
    // Rows 1..n held in memory (R bytes each), sorted by every index's key: the record numbers per index, equal
    // keys in record-number order, and the records a Unique index leaves out (those whose key an earlier record
    // holds; the first of a key wins).
    struct SortedRows {
        std::vector<std::vector<uint32_t>> items;
        std::vector<bool> left; // by record number
    };
    SortedRows SortRows(const uint8_t *rows, uint32_t n);
    // Writes each index's tree from `sorted`: the records below `limit` that no Unique index leaves out.
    // REQUIRES: the file reset, its lock held for writing.
    void BuildTrees(SortedRows &sorted, uint32_t limit);

    // Delete-on-close of the index file; returns the previous value, false without an index file.
    bool SetTemporary(bool temporary);
    // Adds a duplicate of the index file to `files`, if there is one.
    void AddFiles(Files *files) const;
    bool HasFile() const;

    // The collection's own index objects (for the engine and its tests), in header page order.
    uint32_t IndexCount() const { return static_cast<uint32_t>(indexes.Count()); }
    Index &IndexAt(uint32_t i) const { return *indexes[static_cast<int>(i)]; }
    IndexFile *FileObject() const;
    DTable *OwnerTable() const { return table; }
    // The blocks of rows the indexes' comparisons keep (up to RowBlockCache::kLimitBytes, made as used), shared
    // by every index object of the table.
    RowBlockCache &RowBlocks();
    // This process wrote row `number` of the table (RowWritten), or bytes outside the rows (WroteBesideRows), as
    // the one write through the table's file since `writesBefore`: the kept rows stay current but for that row's
    // block. After any other write they are all forgotten at the next tree operation.
    void RowWritten(uint32_t number, uint64_t writesBefore);
    void WroteBesideRows(uint64_t writesBefore) { RowWritten(0, writesBefore); }

    // Rebuilds the indexes from the rows when a store or an erase that changed the table or the indexes ends
    // without completing (a failure or the I/O failure): the indexes then match the rows as they are. Declared
    // after the store's lock, so that it runs while that lock is still held.
    class Recovery {
      public:
        explicit Recovery(IndexesCollection *indexes) : indexes(indexes) {}
        ~Recovery();
        Recovery(const Recovery &) = delete;
        Recovery &operator=(const Recovery &) = delete;
        // Also sets the index file's maintenance mark; Settle says the change is whole (the outermost unlock then
        // clears the mark), before the caller's unlock: a kill in between leaves it.
        void Arm();
        void Settle();
        void Disarm() { armed = false; }

      private:
        IndexesCollection *indexes;
        bool armed = false;
    };

  private:
    bool RebuildOnce();
    // The rebuild's bulk form (the file reset, its lock held); false when it does not apply (two Unique indexes,
    // rows too large to hold), and the rebuild goes record by record.
    bool RebuildInMemory();

    DTable *table;
    ivec<Index> indexes;
    map<uint32_t, Index *> byId;
    map<string, Index *> byName;
    iref<IndexFile> file;
    std::unique_ptr<RowBlockCache> rowBlocks;
};
