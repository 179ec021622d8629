#include "tables/record_bulk.h"

#include "tables/dtable_bulk.h"
#include "tables/dtable_bulk_index.h"
#include "tables/dtable_index.h"
#include "tables/dtable_index_scan.h"
#include "tables/dtable_indexes.h"
#include "tables/dtable_records.h"

#include <typeinfo>

namespace {

// Any collection: First, then Next.
class RecordByRecordScan : public RecordScan {
  public:
    explicit RecordByRecordScan(Table::RecordsCollection *records) : records(records) {}
    Table::Record *Next() override {
        // The started flag tells a null current before the first record from one after the last,
        // so a finished scan keeps returning null. Next runs while the old record is still held,
        // so the new one has another address.
        current = started ? (current ? current->Next() : iref<Table::Record>()) : records->First();
        started = true;
        return current.Get();
    }
    uint32_t Total() override { return records->Count(); }

  private:
    Table::RecordsCollection *records;
    iref<Table::Record> current;
    bool started = false;
};

// Any collection: Append, then Store, per row.
class RecordByRecordAppender : public RecordAppender {
  public:
    explicit RecordByRecordAppender(Table::RecordsCollection *records) : records(records), row(records->Append()) {}
    Table::Record *Row() override { return row.Get(); }
    bool Add() override {
        if (!row || !row->Store())
            return false;
        ++stored;
        row = records->Append();
        return true;
    }
    // The end of a bulk append is durable: the engine's files (the table's and its index file) are flushed.
    bool Finish() override {
        auto *mine = row ? dynamic_cast<DTable::Record *>(row.Get()) : nullptr;
        if (!mine || stored == 0)
            return true;
        DTable &table = *mine->Owner();
        bool flushed = table.File().Flush();
        if (DTable::IndexesCollection::IndexFile *index = table.IndexesOfTable().FileObject())
            flushed = index->File().Flush() && flushed;
        return flushed;
    }
    uint32_t Stored() override { return stored; }

  private:
    Table::RecordsCollection *records;
    iref<Table::Record> row;
    uint32_t stored = 0;
};

// The engine's own physical collection, not one derived from it (an index order replaces its operations).
DTable::RecordsCollection *Physical(Table::RecordsCollection *records) {
    // The null test must come first, as typeid of a dereferenced null pointer throws. dynamic_cast
    // would also accept derived collections.
    return records && typeid(*records) == typeid(DTable::RecordsCollection)
               ? static_cast<DTable::RecordsCollection *>(records)
               : nullptr;
}

} // namespace

iref<RecordScan> ScanRecords(Table::RecordsCollection *records) {
    if (DTable::RecordsCollection *physical = Physical(records))
        return iref<RecordScan>(new ChunkedRecordScan(physical));
    // An index's or a range's own order, not one derived from it.
    if (records && (typeid(*records) == typeid(DTable::IndexesCollection::Index::RecordsCollection) ||
                    typeid(*records) == typeid(DTable::IndexesCollection::IndexRange::RecordsCollection)))
        return iref<RecordScan>(
            new IndexOrderScan(static_cast<DTable::IndexesCollection::Index::RecordsCollection *>(records)));
    return iref<RecordScan>(new RecordByRecordScan(records));
}

iref<RecordAppender> AppendRecords(Table::RecordsCollection *records) {
    DTable::RecordsCollection *physical = Physical(records);
    // Every store of a table with indexes updates them record by record.
    if (physical && !physical->Owner()->HasIndexes())
        return iref<RecordAppender>(new ChunkedRecordAppender(physical));
    return iref<RecordAppender>(new RecordByRecordAppender(records));
}

iref<RecordAppender> AppendRecordsInBulk(Table::RecordsCollection *records) {
    DTable::RecordsCollection *physical = Physical(records);
    if (!physical || !physical->Owner()->HasIndexes())
        return AppendRecords(records);
    DTable::IndexesCollection &indexes = physical->Owner()->IndexesOfTable();
    uint32_t uniques = 0;
    for (uint32_t i = 0; i < indexes.IndexCount(); ++i)
        uniques += indexes.IndexAt(i).IsUnique() ? 1 : 0;
    // Without a usable index file every store fails as it should; with two Unique indexes a key refused by one
    // would have to be found in the other as well: both stay with stores.
    if (!indexes.HasFile() || uniques > 1)
        return AppendRecords(records);
    return iref<RecordAppender>(new IndexedRecordAppender(physical));
}
