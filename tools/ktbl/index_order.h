#pragma once
// The records of one index in its order, for dump and check: the index's item count, the record at a position
// and the search for the first position whose leading key field is not below (or is above) a bound. Positions
// are 1-based. Reads only; the index engine's trees do the work.
#include "tables/record_bulk.h"
#include "tables/table.h"

#include <cstdint>
#include <string>
#include <vector>

class DTable;

namespace ktbltool {

class IndexOrder {
  public:
    // The index of `table` whose id (decimal) or name is `idOrName`; on failure Valid() is false and Error()
    // says why.
    IndexOrder(Table &table, const std::string &idOrName);
    // The index at 0-based `ordinal` of the table's indexes.
    IndexOrder(Table &table, uint32_t ordinal);

    bool Valid() const { return index != nullptr; }
    const std::string &Error() const { return error; }
    std::string Name() const;
    uint32_t Count();
    // The record number at `position`, 0 if there is none.
    uint32_t ItemAt(uint32_t position);
    // The record at `position`; raises IndexCorrupted when the index names a record the table does not have, or
    // when a walk position after position meets damage (a leaf met twice, keys out of order).
    iref<Table::Record> RecordAt(uint32_t position);
    // The record numbers from `position` on, as ItemAt gives them, a leaf's run at a time (at most `most`);
    // empty beyond the last.
    std::vector<uint32_t> Items(uint32_t position, uint32_t most);
    // The records at positions first .. end - 1 in the index's order, read a run at a time.
    iref<RecordScan> Scan(uint32_t first, uint32_t end);
    // A record holding `text` in the index's first key field; false (with Error()) when the text does not
    // convert.
    bool MakeBound(const std::string &text, iref<Table::Record> *bound);
    // The first position whose first key field is not below `bound` (above it, for `after`) in the index's
    // order; Count() + 1 when there is none.
    uint32_t Search(Table::Record *bound, bool after);

  private:
    // The first key field's 0-based ordinal in the table's fields, from the index's descriptor.
    void FindKeyField();

    Table *table;
    uint32_t keyOrdinal = 0;
    bool hasKey = false;
    void *index = nullptr; // the engine's index object
    std::string error;
};

} // namespace ktbltool
