#pragma once
// Index-ordered reading in bulk: the items of a run of positions (at most one leaf's) are taken from the tree and
// their rows read under one hold of the index file's lock and one record lock over the run's numbers, with one
// read per span of near record numbers. The records served hold the values the
// record-by-record walk reads; a store of another process (which holds the index file's lock) falls between two
// runs, never inside one. Damage the walk meets (a page on the way that disagrees with its entry, a leaf met at
// two runs of positions, keys out of order) raises IndexCorrupted, as for the record-by-record walk.
#include "tables/dtable_index_records.h"
#include "tables/index_walk.h"
#include "tables/record_bulk.h"

#include <cstdint>
#include <vector>

class DirectoryFrame;

class IndexOrderScan : public RecordScan {
  public:
    // The records at the index positions first .. end - 1 (1-based; kToTheEnd: up to the last item as counted at
    // each run) of the index's own order.
    IndexOrderScan(DTable::IndexesCollection::Index *index, uint32_t first, uint32_t end);
    // The records of an index's or a range's records collection, from its first.
    explicit IndexOrderScan(DTable::IndexesCollection::Index::RecordsCollection *collection);

    // The items from index position `first` (1-based) on, at most `most` and only those of the leaf holding it;
    // none when the position is beyond the index. Raises IndexCorrupted for a damaged path.
    static std::vector<uint32_t> Items(DTable::IndexesCollection::Index *index, uint32_t first, uint32_t most);

    // Null after the last, and from a record that cannot be read (one the table does not have) on, as for the
    // record-by-record walk. The record stays valid until the next call.
    Table::Record *Next() override;
    uint32_t Total() override { return total; }

  private:
    // Takes the next run of items and reads their rows; false at the end.
    bool Fetch();
    // The items at 0-based tree positions from `at`, at most `most` of them and only from the leaf holding `at`.
    static void LeafRun(DTable::IndexesCollection::Index *index, DirectoryFrame *root, uint64_t at, uint32_t most,
                        std::vector<uint32_t> &out);
    // Reads the rows of `items` into `rows`; the number of leading items whose rows could be read.
    size_t ReadRows();
    // Serves the first `good` items' rows from a copy of the whole table, read (again) when the scan has many
    // records to go and the table is small enough, and used while the index's RowsState shows nothing changed;
    // false when it does not apply.
    bool FromWholeTable(int64_t size, size_t good);

    DTable::IndexesCollection::Index *index;
    DTable::IndexesCollection::Index::RecordsCollection *collection;
    DTable::IndexesCollection::IndexRange *range = nullptr;
    DTable *table;
    uint32_t next;      // the next index position (1-based) for an index's order
    uint32_t end;       // the first position not served
    uint32_t taken = 0; // records served so far (for a range: the next range position - 1)
    uint32_t total = 0;
    std::vector<uint32_t> items;    // the run's record numbers
    std::vector<uint32_t> position; // their index positions
    std::vector<uint8_t> rows;      // their rows
    std::vector<uint8_t> whole;     // every row of the table, as of wholeState and wholeSize
    std::pair<uint64_t, uint64_t> wholeState;
    int64_t wholeSize = -1;
    size_t served = 0;
    iref<Table::Record> current;
    bool ended = false;
    // Watches what the scan passes as the record-by-record walk does: damage raises IndexCorrupted.
    IndexWalk walk;
};
