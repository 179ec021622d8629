#pragma once
// Records in key order: an index's records collection hands out records by their 1-based position in the index,
// a range's by their position among the records whose leading key fields lie between two limit records. Their
// locators find the same index (and range) again in another open table of the same structure.
#include "tables/dtable_index.h"

#include <cstdint>
#include <vector>

class DTable::IndexesCollection::Index::RecordsCollection : public DTable::RecordsCollection {
  public:
    explicit RecordsCollection(Index *index);

    uint32_t Count() override;
    // Only appends: rows are never inserted through an index.
    iref<Table::Record> Insert(uint32_t position) override;
    iref<Table::Record> Convert(Table::Record *record) override;
    iref<RecordsLocator> Locator() override;
    iref<Table::Record> MakeRecord(uint32_t position, bool isNew) override;
    // Takes the record's number out of every index of the table; the row stays.
    bool Erase(DTable::Record *record) override;

    Index *OfIndex() const { return index; }

  protected:
    Index *index;
};

// A record reached through an index: its number is the index's item at its position.
class DTable::IndexesCollection::Index::Record : public DTable::Record {
  public:
    static constexpr uint32_t kUnknown = 0xFFFFFFFFu;

    Record(RecordsCollection *collection, uint32_t position, uint32_t number, bool isNew);
    // Makes an idle stored record the one at `position` (see DTable::Record::Reuse).
    void ReuseAt(uint32_t at, uint32_t item) {
        Reuse(item, false);
        position = at;
    }
    // A row read in index order is a step of the index's walk, which it may find out of order.
    bool Read() override;
    bool Seek() override;
    // A stored key may have moved the record: its position is looked up again when next asked for.
    bool Store() override;
    uint32_t Position() override;

  protected:
    // The position in the index.
    uint32_t IndexPosition();

    Index *index;
    uint32_t position;
};

class DTable::IndexesCollection::IndexRange : public DTable::IndexesCollection::Index {
  public:
    class RecordsCollection;
    class Record;

    struct Limit {
        iref<Table::Record> record; // a copy holding the limit's key values
        uint32_t fields;            // the leading key fields that count
    };

    // A range over the index `of` (its definition is copied). REQUIRES: both limits are records of its table.
    IndexRange(const Index &of, Table::Record *low, uint32_t lowCount, Table::Record *high, uint32_t highCount);

    // At most the selected limit's fields (all of them for the full comparison of PositionOfItem).
    uint32_t ComparedFields(uint32_t fields) override;
    // The 1-based position within the range, -1 if the item is not in it.
    int64_t PositionOfItem(uint32_t item) override;
    // With the full comparison.
    int64_t TreePositionOfItem(uint32_t item) override;
    // The index's move (positions in the index), the record only if the range holds it.
    iref<Table::Record> Move(int64_t position, int how, int64_t step) override;
    // A new range over the same index.
    iref<Table::Index> MakeRange(Table::Record *low, uint32_t lowCount, Table::Record *high,
                                 uint32_t highCount) override;

    // The low limit's fields of `record` are not below the low limit's, and not above the high limit's.
    bool Contains(Table::Record *record);
    // The index position (1-based) of the first item matching the low limit, -1 if none.
    int64_t Start();
    // The items from Start to the last item matching the high limit; 0 when either matches none.
    uint32_t RangeCount();

    const Limit &Low() const { return low; }
    const Limit &High() const { return high; }

  private:
    // The index position (0-based) of the first (leftmost) or last item equal to `limit` on its fields; -1.
    int64_t Bound(const Limit &limit, bool leftmost);

    Limit low, high;
    uint8_t selector = 1; // 1: the low limit's field count applies, 0: the high limit's
    bool full = false;
};

class DTable::IndexesCollection::IndexRange::RecordsCollection
    : public DTable::IndexesCollection::Index::RecordsCollection {
  public:
    explicit RecordsCollection(IndexRange *range) : Index::RecordsCollection(range), range(range) {}
    uint32_t Count() override;
    iref<RecordsLocator> Locator() override;
    iref<Table::Record> MakeRecord(uint32_t position, bool isNew) override;

  private:
    IndexRange *range;
};

class DTable::IndexesCollection::IndexRange::Record : public DTable::IndexesCollection::Index::Record {
  public:
    Record(RecordsCollection *collection, IndexRange *range, uint32_t rangePosition, uint32_t indexPosition,
           uint32_t number, bool isNew)
        : Index::Record(collection, indexPosition, number, isNew), range(range), rangePosition(rangePosition) {}
    void ReuseAt(uint32_t inRange, uint32_t indexPosition, uint32_t item) {
        Index::Record::ReuseAt(indexPosition, item);
        rangePosition = inRange;
    }
    bool Store() override;
    uint32_t Position() override;

  private:
    IndexRange *range;
    uint32_t rangePosition;
};

// Finds the index with the same id, name, unique flag and key fields (field ids, names, types and key flags) in
// another table.
class IndexLocator : public RecordsLocator {
  public:
    explicit IndexLocator(DTable::IndexesCollection::Index &index);
    Table::RecordsCollection *Locate(Table *other, iref<Table::Index> *index) override;

  protected:
    // The other table's matching index (a copy), or empty.
    iref<Table::Index> Find(Table *other);

  private:
    uint32_t id;
    bool unique;
    string name;
    std::vector<KTBL_FieldDesc> fields;
    std::vector<uint32_t> keyFlags;
};

// An index locator that also keeps the limits' key bytes and makes the same range over the index it finds.
class RangeLocator : public IndexLocator {
  public:
    explicit RangeLocator(DTable::IndexesCollection::IndexRange &range);
    Table::RecordsCollection *Locate(Table *other, iref<Table::Index> *index) override;

  private:
    std::vector<std::vector<uint8_t>> low, high;
};
