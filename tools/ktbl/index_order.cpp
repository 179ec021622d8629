/*
 * Reads a table's records in the order of one of its indexes and finds where a key range begins
 * and ends. A constructor picks the engine's index object and keeps it as an untyped pointer,
 * which Of() casts back; FindKeyField then notes the leading key field. For a range, MakeBound
 * turns text into a record, Search turns that record into a position, and Scan reads from there.
 * Apart from Valid and Error, the public methods need a valid index, since they use the pointer
 * unchecked.
 */
#include "tools/ktbl/index_order.h"

#include "tables/dtable_index.h"
#include "tables/dtable_index_scan.h"
#include "tables/dtable_indexes.h"
#include "tools/ktbl/session.h"

#include <cstdlib>

namespace ktbltool {

using EngineIndex = DTable::IndexesCollection::Index;

namespace {
EngineIndex *Of(void *p) { return static_cast<EngineIndex *>(p); }
} // namespace

// The first match wins, whether by name or by id, so an index named "2" that comes before the
// index with id 2 is the one chosen. Leading zeros do not matter for an id: "007" finds id 7.
IndexOrder::IndexOrder(Table &table, const std::string &idOrName) : table(&table) {
    DTable::IndexesCollection &indexes = Engine(table).IndexesOfTable();
    bool numeric = !idOrName.empty() && idOrName.find_first_not_of("0123456789") == std::string::npos;
    for (uint32_t i = 0; i < indexes.IndexCount() && !index; ++i) {
        EngineIndex &candidate = indexes.IndexAt(i);
        if (idOrName == candidate.Name().c_str() ||
            (numeric && std::strtoull(idOrName.c_str(), nullptr, 10) == candidate.Id()))
            index = &candidate;
    }
    if (!index)
        error = Engine(table).HasIndexes() && !indexes.HasFile() ? "the index file cannot be used, so no index is open"
                                                                 : "no index with the id or name \"" + idOrName + "\"";
    FindKeyField();
}

IndexOrder::IndexOrder(Table &table, uint32_t ordinal) : table(&table) {
    DTable::IndexesCollection &indexes = Engine(table).IndexesOfTable();
    if (ordinal < indexes.IndexCount())
        index = &indexes.IndexAt(ordinal);
    else
        error = "no such index";
    FindKeyField();
}

// When no descriptor with key fields matches, hasKey stays false and MakeBound refuses.
void IndexOrder::FindKeyField() {
    if (!index)
        return;
    for (const DescriptorBytes &d : Engine(*table).Structure().indexes)
        if (d.Index().id == Of(index)->Id() && d.Index().count > 0) {
            keyOrdinal = d.Index().fields[0].field;
            hasKey = true;
            return;
        }
}

std::string IndexOrder::Name() const { return Of(index)->Name().c_str(); }

uint32_t IndexOrder::Count() { return Of(index)->ItemCount(); }

uint32_t IndexOrder::ItemAt(uint32_t position) {
    uint32_t item = Of(index)->ItemAt(position);
    return item == kx::kNoItem ? 0 : item;
}

iref<Table::Record> IndexOrder::RecordAt(uint32_t position) {
    // Through the index's ordered records: a walk in order that meets damage raises IndexCorrupted.
    uint32_t item = Of(index)->WalkItemAt(position);
    if (item == kx::kNoItem)
        return iref<Table::Record>();
    iref<Table::Record> record = Of(index)->RecordOf(item);
    Of(index)->WalkRow(position, item, static_cast<DTable::Record *>(record.Get())->Buffer().Data());
    return record;
}

std::vector<uint32_t> IndexOrder::Items(uint32_t position, uint32_t most) {
    std::vector<uint32_t> items = IndexOrderScan::Items(Of(index), position, most);
    for (uint32_t &item : items)
        if (item == kx::kNoItem)
            item = 0;
    return items;
}

iref<RecordScan> IndexOrder::Scan(uint32_t first, uint32_t end) {
    return iref<RecordScan>(new IndexOrderScan(Of(index), first, end));
}

bool IndexOrder::MakeBound(const std::string &text, iref<Table::Record> *bound) {
    EngineIndex *x = Of(index);
    iref<Table::Record> record = table->Records()->Blank();
    if (!record || x->KeyFieldCount() == 0 || !hasKey) {
        error = "the index has no key field";
        return false;
    }
    // The first key field, by its ordinal in the table's fields.
    iref<Table::Field> field = record->Fields()->Item(keyOrdinal + 1);
    // The field takes a C string, so a zero byte inside the text would cut the bound short: "12",
    // a zero byte, "9" would pass as 12.
    if (!field || text.find('\0') != std::string::npos || !field->SetText(text.c_str())) {
        error = "the bound \"" + text + "\" does not convert to the key field " +
                (field ? std::string(field->Name().c_str()) : std::string("?"));
        return false;
    }
    *bound = record;
    return true;
}

// Leading keys 10, 20, 20, 30, 40 and bound 20 give middles 3, 2, 1 and answer 2; with after,
// middles 3, 5, 4 and answer 4. Scan(2, 4) is then the two 20s.
uint32_t IndexOrder::Search(Table::Record *bound, bool after) {
    // A binary search over the index's positions: the tree answers each position in O(log n).
    EngineIndex *x = Of(index);
    uint32_t low = 1, high = Count() + 1; // the answer lies in [low, high]
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        iref<Table::Record> record = RecordAt(middle);
        // A position without a record counts as past the bound, so the search moves left.
        int order = record ? x->CompareRecords(record.Get(), bound, 1) : 1;
        if (after ? order > 0 : order >= 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

} // namespace ktbltool
