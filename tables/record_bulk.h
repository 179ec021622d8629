#pragma once
// Bulk access to a records collection, for loops over many records: a sequential scan and an appender. On the
// engine's physical collection both move whole chunks of records (at most 64 KiB) with one read or one write
// under one lock; an index's or a range's order is scanned a leaf's run at a time under the index file's lock
// (tables/dtable_index_scan.h); on any other collection they go record by record. Either way the results are those of
// reading with First ... Next and of storing each row with Append ... Store: the same values, the same file
// bytes and the same change counter.
#include "tables/table.h"

#include <cstdint>

// Reads the records of a collection from the first to the last.
class RecordScan {
  public:
    virtual ~RecordScan() = default;
    // The next record, or null after the last (or when a record cannot be read). It stays valid until the next
    // call. The physical collection's scan hands out the same record object every time, refilled, so that its
    // field objects can be looked up once; elsewhere each call hands out a new object, made while the one before
    // still lives, so that a pointer unlike the last one means fields must be looked up again.
    virtual Table::Record *Next() = 0;
    // The number of records the collection held when the scan last counted them (for showing progress).
    virtual uint32_t Total() = 0;
};

// Appends new records to a collection.
class RecordAppender {
  public:
    virtual ~RecordAppender() = default;
    // The record to fill with the next row's values: the defaults until its fields are set. The physical
    // collection's appender hands out the same record object every time; elsewhere a new one after each Add, made
    // while the one before still lives (compare the pointer with the last one, as for RecordScan::Next).
    virtual Table::Record *Row() = 0;
    // Takes the row as the next record. False when the row or a chunk before it could not be stored
    // (LastRecordError() tells why); Stored() then counts the records that are in the file.
    virtual bool Add() = 0;
    // Writes the rows taken and not yet written; false as Add.
    virtual bool Finish() = 0;
    // The records stored so far.
    virtual uint32_t Stored() = 0;
};

// A scan of `records`, starting before its first record.
iref<RecordScan> ScanRecords(Table::RecordsCollection *records);
// An appender of new records to `records`. Rows not yet written when it goes are lost: call Finish.
iref<RecordAppender> AppendRecords(Table::RecordsCollection *records);
// The same for many rows appended as one piece of work (a whole file imported): on the engine's physical
// collection of a table with indexes, the rows are held until Finish (or until very many are held), then
// written with one write and every tree built from the sorted keys, all under the index file's lock; a few
// rows into a large table still go in by stores. A row whose Unique key is taken is refused at Add, after the
// rows before it were written. The table's rows and change counter are those of storing each row; the trees
// hold the same items in the same order, in pages filled as a rebuild fills them. Until Finish, other
// processes do not see the rows.
iref<RecordAppender> AppendRecordsInBulk(Table::RecordsCollection *records);
