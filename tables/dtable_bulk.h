#pragma once
// The physical collection's bulk scan and appender (tables/record_bulk.h): whole chunks of records, each read or
// written with one call under one lock.
#include "tables/dtable_records.h"
#include "tables/record_bulk.h"

#include <cstdint>
#include <vector>

// A record object that the bulk operations refill and renumber in place.
class DTable::BulkRecord : public DTable::Record {
  public:
    BulkRecord(DTable::RecordsCollection *collection, uint32_t number, bool isNew)
        : DTable::Record(collection, number, isNew) {}
    // Makes this the stored record `n` holding `bytes` (R of them).
    void Fill(uint32_t n, const uint8_t *bytes);
};

class ChunkedRecordScan : public RecordScan {
  public:
    explicit ChunkedRecordScan(DTable::RecordsCollection *records);
    Table::Record *Next() override;
    uint32_t Total() override { return total; }

  private:
    // Reads the next chunk of records under its lock; false at the end.
    bool Fetch();

    DTable::RecordsCollection *records;
    DTable *table;
    DTable::BulkRecord row;
    std::vector<uint8_t> chunk;
    uint32_t chunkRecords; // records one chunk holds
    uint32_t first = 1;    // the number of the chunk's first record
    uint32_t held = 0;     // records in the chunk
    uint32_t served = 0;   // of them handed out
    uint32_t total = 0;
    bool ended = false;
};

class ChunkedRecordAppender : public RecordAppender {
  public:
    explicit ChunkedRecordAppender(DTable::RecordsCollection *records);
    Table::Record *Row() override { return &row; }
    bool Add() override;
    bool Finish() override;
    uint32_t Stored() override { return stored; }

  private:
    // Appends the pending rows with one write as one store appends one row, then counts them in the change
    // stamp; false (nothing counted) when they could not be written.
    bool WritePending();

    DTable::RecordsCollection *records;
    DTable *table;
    DTable::BulkRecord row;
    std::vector<uint8_t> defaults; // a new record's bytes
    std::vector<uint8_t> chunk;
    uint32_t chunkRecords;
    uint32_t pending = 0;
    uint32_t stored = 0;
    bool failed = false;
};
