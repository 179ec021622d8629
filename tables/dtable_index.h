#pragma once
// One index of a table: the owner of one tree of the index file. It gives the tree its order (key fields read
// from the table's records, ties in a non-unique index broken by record number) and runs every tree operation
// inside a RootRef, which holds the index file's nested lock through the index's header frame.
#include "tables/dtable_fields.h"
#include "tables/dtable_indexes.h"
#include "tables/dtable_records.h"
#include "tables/indexing/directory_frame.h"
#include "tables/indexing/index_frame.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class IndexWalk;

class DTable::IndexesCollection::Index : public IndexFrame, public Table::Index {
  public:
    class IndexField;
    class TextIndexField;
    class NumericIndexField;
    class BooleanIndexField;
    class BinaryIndexField;
    class HeaderFrame;
    class RootRef;
    class RecordsCollection;
    class Record;

    // Every item of a search: from position 0 to the end.
    static constexpr uint32_t kToTheEnd = 0xFFFFFFFFu;

    // The index described by `desc`, whose header page is `headerPage`.
    Index(DTable::IndexesCollection *owner, IndexFile *file, const KTBL_IndexDesc &desc, uint32_t headerPage);
    // A copy for a client: the same header page, table, id, name, unique flag and key fields (copied kind by
    // kind), its own empty search key record and no header frame.
    Index(const Index &other);
    Index &operator=(const Index &) = delete;
    ~Index() override;

    // The order of items a and b; kx::kNoItem is the search key record. Raises IndexCorrupted for a record
    // number the table does not have.
    int Compare(uint32_t a, uint32_t b) override;
    // The index name, " [", the id, "]".
    string Describe() override;
    // " {", the item in 10 columns, "}: ", then Name=value of each key field, ", " between them.
    void PrintItem(std::ostream &out, uint32_t item) override;
    // The records' order over at most `fields` key fields (no record-number tie-break).
    virtual int CompareRecords(Table::Record *a, Table::Record *b, uint32_t fields);
    // The number of key fields a comparison asked for `fields` uses (a range shortens it).
    virtual uint32_t ComparedFields(uint32_t fields) { return fields; }
    // Two rows' order over at most `fields` key fields.
    int CompareRows(const uint8_t *x, const uint8_t *y, uint32_t fields);
    // Tree updates inside a RootRef for writing (-1 / false: refused, or the file's lock failed). Insert and
    // Update return the item's 0-based position; Update takes the record's present 1-based position.
    virtual int64_t Insert(Table::Record *record);
    virtual bool Remove(Table::Record *record);
    virtual int64_t Update(int64_t position, Table::Record *record);
    // Item-level forms of the same (the record numbers as they stand in the tree).
    int64_t InsertItem(uint32_t item);
    bool RemoveItem(uint32_t item);
    // Makes the tree hold `items` (in index order) from full leaves up. REQUIRES: the tree empty (after a reset).
    void BuildTree(const std::vector<uint32_t> &items);
    // Adds `delta` to every item at or above `from` (rows moved by an insert or an erase); the order is kept.
    void Renumber(uint32_t from, int64_t delta);
    // 1-based position of an item, -1 if the tree does not hold it.
    virtual int64_t PositionOfItem(uint32_t item);
    // 1-based position of a record's key, -1 if none, 0 for no record (or one of another table). A stored record
    // of a non-unique index is found by its number; otherwise by its current values, as the search key record.
    virtual int64_t PositionOfRecord(Table::Record *record);
    // The record number at a 1-based position, kx::kNoItem if there is none.
    virtual uint32_t ItemAt(uint32_t position);
    // The same for reading in index order: a step of this index's walk, which raises IndexCorrupted for damage it
    // sees on the way (index_walk.h). WalkRow takes the row then read for that position.
    uint32_t WalkItemAt(uint32_t position);
    void WalkRow(uint32_t position, uint32_t item, const uint8_t *row);
    // A record reached from 1-based position p: how 0 the first, 1 `step` back, 2 `step` on, 3 the last; empty
    // when p is not below the item count or the move leaves the index.
    virtual iref<Table::Record> Move(int64_t position, int how, int64_t step);
    // The tree's consistency check: raises IndexCorrupted at the first violation.
    virtual void Check();
    // The same, with the pages the walk met in other trees: no page may be met twice.
    void CheckIn(CheckWalk &walk);
    // The same check comparing keys from rows 1..n held in memory (R bytes each) instead of reading them; for a
    // caller that holds every row of the table.
    void CheckWithRows(const uint8_t *heldRows, uint32_t n);
    // While it lives, comparisons take rows 1..n from `rows` held in memory (R bytes each; none when null)
    // instead of reading them: for a caller that holds every row of the table and the index file's lock.
    class RowsInMemory {
      public:
        RowsInMemory(Index *index, const uint8_t *rows, uint32_t n) : index(index) {
            index->heldRows = rows;
            index->heldCount = rows ? n : 0;
        }
        ~RowsInMemory() {
            index->heldRows = nullptr;
            index->heldCount = 0;
        }
        RowsInMemory(const RowsInMemory &) = delete;
        RowsInMemory &operator=(const RowsInMemory &) = delete;

      private:
        Index *index;
    };
    // Writes an empty header page at `offset` (the reset) and takes offset / P as its header page.
    virtual bool ResetHeader(uint64_t offset);
    string Name() override { return name; }
    uint32_t Id() override { return id; }
    // kx::kNoItem: the search key record; else the table's record. Raises IndexCorrupted when there is none.
    virtual iref<Table::Record> RecordOf(uint32_t item);
    // A new range over this index (empty for limit records of another table).
    iref<Table::Index> Range(Table::Record *low, uint32_t lowCount, Table::Record *high, uint32_t highCount) override;
    virtual iref<Table::Index> MakeRange(Table::Record *low, uint32_t lowCount, Table::Record *high,
                                         uint32_t highCount);
    // The position of an item in the whole index (a range's own PositionOfItem counts within the range).
    virtual int64_t TreePositionOfItem(uint32_t item) { return Index::PositionOfItem(item); }
    // The records in key order.
    RecordsCollection &Ordered() const { return *ordered; }
    // Rows this process read are current while this stays the same: no process has changed the table or its
    // indexes since (as the index file's lock finds on taking it) and this process has written nothing through
    // the table's file. Read under the lock.
    std::pair<uint64_t, uint64_t> RowsState();
    DTable::IndexesCollection *Collection() const { return owner; }

    // The number of items (the root's count), inside a RootRef for reading.
    uint32_t ItemCount();
    bool IsUnique() const { return unique; }
    uint32_t HeaderPage() const { return headerPage; }
    uint32_t KeyFieldCount() const { return static_cast<uint32_t>(keyFields.Count()); }
    IndexField &KeyField(uint32_t i) const { return *keyFields[static_cast<int>(i)]; }
    DTable *Owner() const { return table; }

    // The search key record stands for a copy of `record` until the scope ends; then the previous one returns.
    class SearchKey {
      public:
        SearchKey(Index *index, Table::Record *record);
        ~SearchKey() { index->searchKey = previous; }
        SearchKey(const SearchKey &) = delete;
        SearchKey &operator=(const SearchKey &) = delete;

      private:
        Index *index;
        iref<Table::Record> previous;
    };

  protected:
    // The position Move reaches, 0 for none.
    int64_t MovedPosition(int64_t position, int how, int64_t step);
    // Makes `collection` this index's records collection (a range brings its own).
    void SetOrdered(RecordsCollection *collection);
    // A new root above the old root and its new sibling `sibling`.
    virtual void GrowRoot(RootRef &ref, std::unique_ptr<DataPageFrame> sibling);

  private:
    friend class HeaderFrame;
    friend class RootRef;

    uint32_t headerPage;
    DTable *table;
    // The header frame of the running tree operation (its counted body), null between operations.
    rptr<HeaderFrame> *header = nullptr;
    DTable::IndexesCollection *owner;
    uint32_t id;
    string name;
    bool unique;
    iref<Table::Record> searchKey;
    ivec<IndexField> keyFields;
    std::unique_ptr<RecordsCollection> ordered;
    std::unique_ptr<IndexWalk> walk;

    // The row bytes of an item (kNoItem: the search key record's), read without a record object. During a tree
    // operation they are read in blocks kept for later ones (the table's RowBlocks), as long as neither this
    // process (through the table's file) nor another (as the index file's lock sees on taking it) has written
    // anything since. `slot` 0 or 1 keeps both rows of one comparison apart.
    const uint8_t *RowOf(uint32_t item, int slot);
    bool ReadRow(uint32_t item, uint8_t *into);
    // The block of rows holding `item`, read and kept; the item's bytes in it, null if the block ends before.
    const uint8_t *ReadBlock(RowBlockCache &blocks, uint32_t item);
    // Forgets the kept rows if anything may have changed them since they were read.
    void RefreshRows();
    const uint8_t *heldRows = nullptr; // rows 1..heldCount, while a RowsInMemory lives
    uint32_t heldCount = 0;
    uint32_t comparedFirst = kx::kNoItem; // the first row of the comparison running, if kept
    std::vector<uint8_t> scratch[2];
};

// The index header page of one index while tree operations run. It holds the index file's lock taken when it was
// made; when its last handle goes it writes the page if changed, and the lock is released.
class DTable::IndexesCollection::Index::HeaderFrame : public PageFrame {
  public:
    HeaderFrame(Index *index, const iref<IndexFile::HdrRef> &lock, bool forWriting);
    ~HeaderFrame() override;

    // The root must be obtainable, the table must hold at least the root's items, and the root's tree is sound.
    void Check() override;
    void CheckIn(CheckWalk &walk);
    // The root frame. An index without a tree gets an empty root of depth 1: for writing with a page of its own
    // (named by the header from then on); for reading without one, leaving the file as it is.
    virtual iref<DirectoryFrame> Root();
    // Copies a changed root descriptor or depth into the header and drops the root.
    virtual void ReleaseRoot();
    // Makes `fresh` the root; returns the old root.
    virtual iref<DirectoryFrame> ReplaceRoot(const iref<DirectoryFrame> &fresh);

    KX_IndexHeader &Record() { return *reinterpret_cast<KX_IndexHeader *>(buffer.data()); }

  private:
    Index *owner;
    iref<DirectoryFrame> root;
    iref<IndexFile::HdrRef> lock;
    bool forWriting;
};

// The scope of one tree operation: the index's header frame (made by the first RootRef) and its root.
class DTable::IndexesCollection::Index::RootRef {
  public:
    RootRef(Index *index, bool forWriting);
    // Finish, unless done; an I/O failure there cannot leave the destructor (call Finish to see it).
    virtual ~RootRef();
    // Flushes the root, releases it into the header and flushes the header.
    void Finish();
    RootRef(const RootRef &) = delete;
    RootRef &operator=(const RootRef &) = delete;

    // Null when the index file's lock could not be taken.
    virtual HeaderFrame *Header() { return header.Get(); }
    virtual DirectoryFrame *Root() { return root.Get(); }
    virtual void SetRoot(const iref<DirectoryFrame> &fresh);

  private:
    iref<HeaderFrame> header;
    iref<DirectoryFrame> root;
    bool finished = false;
};
