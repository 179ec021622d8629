/*
 * Checks the bulk appender and the chunked scan against the plain record calls. The helpers either
 * fill two tables with the same generated rows, through Bulk and through OneByOne, or read one
 * table through both ScannedRows and SteppedRows, and the tests then compare file bytes, change
 * counters and row texts. Costs are measured by reading os::FileCalls before an action and
 * subtracting that afterwards, so file work done between the two readings is counted. Row counts
 * sit around kChunk, where a chunk is just short of full, full, or spilling into the next.
 */
#include "tables/record_bulk.h"

#include "tables/dtable.h"
#include "tables/dtable_records.h"
#include "tables/table_testing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace table_testing;

constexpr uint32_t kR = 24;       // three 8-byte numbers
// 64 KiB is 65536 bytes and 65536 / 24 = 2730.67, so 2730 rows take 65520 bytes and the last 16
// hold no whole row.
constexpr uint32_t kChunk = 2730; // whole records in 64 KiB

DTable &D(Table &t) { return static_cast<DTable &>(t); }

// A file that cannot be opened gives an empty vector, so callers compare sizes as well as
// contents.
std::vector<uint8_t> FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's bytes with the three time stamps of its information block cleared: made, changed, restructured.
std::vector<uint8_t> BytesWithoutTimes(const std::string &path, uint64_t infoPosition) {
    std::vector<uint8_t> bytes = FileBytes(path);
    // Tables made at different moments differ in these stamps. The change counter stays in the
    // bytes and is compared with the rest.
    const size_t times[] = {offsetof(KTBL_TableInfo, createdLow), offsetof(KTBL_TableInfo, changedLow),
                            offsetof(KTBL_TableInfo, restructuredLow)};
    for (size_t at : times)
        if (infoPosition + at + 8 <= bytes.size())
            std::memset(bytes.data() + infoPosition + at, 0, 8);
    return bytes;
}

// Row i's values: fractions, signs and large magnitudes, so that the text conversions are exercised.
double Value(uint32_t i, int field) { return (i % 7 == 0 ? -1 : 1) * (i * 1.25 + field * 1e6 + 0.0000004 * i); }

bool SetRow(Table::Record &r, uint32_t i) {
    char text[64];
    for (int f = 0; f < 3; ++f) {
        // "%f" rounds to six decimals: row 7, field 1 is -(8.75 + 1000000 + 0.0000028), written as
        // -1000008.750003. Row 0, field 0 is a negative zero, written as -0.000000.
        std::snprintf(text, sizeof text, "%f", Value(i, f));
        if (!Set(r, 201 + f, text))
            return false;
    }
    return true;
}

// Asks for Row() anew for every row, since Add may hand over to another record object. A refused
// row returns early without Finish, so the caller sees a count below n; n = 0 still runs Finish on
// an empty appender.
uint32_t Bulk(Table &table, uint32_t n) {
    iref<RecordAppender> appender = AppendRecords(table.Records());
    for (uint32_t i = 0; i < n; ++i)
        if (!SetRow(*appender->Row(), i) || !appender->Add())
            return appender->Stored();
    EXPECT_TRUE(appender->Finish());
    return appender->Stored();
}

// Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this helper, and the
// calling test carries on.
void OneByOne(Table &table, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        iref<Table::Record> r = table.Records()->Append();
        ASSERT_TRUE(SetRow(*r, i));
        ASSERT_TRUE(r->Store());
    }
}

// The record number is part of the text, so a right value at a wrong position also fails. Texts
// are copied out at once because the scan refills the same record on the next call.
std::vector<std::string> ScannedRows(Table &table) {
    std::vector<std::string> rows;
    iref<RecordScan> scan = ScanRecords(table.Records());
    while (Table::Record *r = scan->Next())
        rows.push_back(Text(*r, 201) + " " + Text(*r, 202) + " " + Text(*r, 203) + " #" +
                       std::to_string(static_cast<DTable::Record *>(r)->Number()));
    return rows;
}

// Builds its strings exactly as ScannedRows does, so that the two vectors can be compared
// directly.
std::vector<std::string> SteppedRows(Table &table) {
    std::vector<std::string> rows;
    for (iref<Table::Record> r = table.Records()->First(); r; r = r->Next())
        rows.push_back(Text(*r, 201) + " " + Text(*r, 202) + " " + Text(*r, 203) + " #" +
                       std::to_string(static_cast<DTable::Record *>(r.Get())->Number()));
    return rows;
}

TEST(RecordBulk, AppenderLeavesTheFileAndCounterOfRecordByRecordStores) {
    for (uint32_t flags : {0u, static_cast<uint32_t>(ktbl::kExclusive)})
        for (uint32_t n : {0u, 1u, kChunk - 1, kChunk, kChunk + 1, 2 * kChunk + 17}) {
            // Names the flags and row count in a failure message, as all combinations run through
            // the same assertions.
            SCOPED_TRACE(std::to_string(flags) + " " + std::to_string(n));
            TempPath a, b;
            uint64_t info = 0;
            uint32_t counterA = 0, counterB = 0;
            {
                // The inner block releases the table, which closes the file before its bytes are
                // read below.
                iref<Table> t = CreateThreeNumbers(a.path, flags);
                OneByOne(*t, n);
                // Taken from the first table and used for both files, which have the same
                // structure and so the same position.
                info = D(*t).InfoPosition();
                counterA = D(*t).Info().changeCount;
            }
            {
                iref<Table> t = CreateThreeNumbers(b.path, flags);
                EXPECT_EQ(Bulk(*t, n), n);
                counterB = D(*t).Info().changeCount;
            }
            EXPECT_EQ(counterA, counterB);
            std::vector<uint8_t> one = BytesWithoutTimes(a.path, info), bulk = BytesWithoutTimes(b.path, info);
            EXPECT_EQ(one.size(), bulk.size());
            EXPECT_TRUE(one == bulk);
        }
}

TEST(RecordBulk, AppenderWritesAChunkWithOneWriteAndLocksAsAStore) {
    TempPath p;
    iref<Table> t = CreateThreeNumbers(p.path, 0);
    // Read after the table is created, so that the writes of its header are not counted.
    const uint64_t writes = os::FileCalls(os::FileCall::WriteFile), locks = os::FileCalls(os::FileCall::LockFile),
                   ends = os::FileCalls(os::FileCall::SetEndOfFile);
    EXPECT_EQ(Bulk(*t, 2 * kChunk), 2 * kChunk);
    // Per chunk: the rows (one write) and the stamp (one write); the whole-file lock and the stamp's lock.
    EXPECT_EQ(os::FileCalls(os::FileCall::WriteFile) - writes, 4u);
    EXPECT_EQ(os::FileCalls(os::FileCall::LockFile) - locks, 4u);
    // The file already ends where each chunk goes.
    EXPECT_EQ(os::FileCalls(os::FileCall::SetEndOfFile) - ends, 0u);
}

TEST(RecordBulk, AnAppendCutsAPartialTrailingRecordAndOtherwiseLeavesTheEndAlone) {
    for (bool bulk : {false, true}) {
        SCOPED_TRACE(bulk);
        TempPath p;
        iref<Table> t = CreateThreeNumbers(p.path, 0);
        OneByOne(*t, 2);
        const int64_t start = static_cast<int64_t>(D(*t).RecordsStart());
        // Two rows end at 48 bytes past the start; moving the end to 60 leaves 12 bytes, half of a
        // third record.
        D(*t).File().Truncate(start + 2 * kR + kR / 2);
        // Read after the test's own Truncate, so the one change expected below is the append
        // cutting 60 back to 48.
        uint64_t ends = os::FileCalls(os::FileCall::SetEndOfFile);
        if (bulk)
            EXPECT_EQ(Bulk(*t, 1), 1u);
        else
            OneByOne(*t, 1);
        EXPECT_EQ(os::FileCalls(os::FileCall::SetEndOfFile) - ends, 1u);
        // The new row takes bytes 48 to 72, in place of the partial one. The next append finds a
        // clean end and leaves it alone.
        EXPECT_EQ(D(*t).File().Size(), start + 3 * kR);
        ends = os::FileCalls(os::FileCall::SetEndOfFile);
        if (bulk)
            EXPECT_EQ(Bulk(*t, 1), 1u);
        else
            OneByOne(*t, 1);
        EXPECT_EQ(os::FileCalls(os::FileCall::SetEndOfFile) - ends, 0u);
        EXPECT_EQ(D(*t).File().Size(), start + 4 * kR);
        EXPECT_EQ(t->Records()->Count(), 4u);
    }
}

TEST(RecordBulk, AppenderOnAReadOnlyTableStoresNothing) {
    TempPath p;
    { CreateThreeNumbers(p.path, 0); }
    // The creating handle is already gone, so this handle alone decides that the table is
    // read-only.
    iref<Table> t = OpenTable(nullptr, p.path.c_str(), ktbl::kReadOnly);
    ASSERT_TRUE(t);
    iref<RecordAppender> appender = AppendRecords(t->Records());
    ASSERT_TRUE(SetRow(*appender->Row(), 1));
    // The result is left unchecked: rows are gathered in a chunk, and the test requires the
    // failure to show at Finish.
    appender->Add();
    EXPECT_FALSE(appender->Finish());
    EXPECT_EQ(appender->Stored(), 0u);
    EXPECT_EQ(LastRecordError(), ktbl::kErrorNotPositioned);
    EXPECT_EQ(t->Records()->Count(), 0u);
}

TEST(RecordBulk, ScanServesWhatFirstAndNextServe) {
    for (uint32_t n : {0u, 1u, kChunk, kChunk + 1, 2 * kChunk + 5}) {
        SCOPED_TRACE(n);
        TempPath p;
        {
            iref<Table> t = CreateThreeNumbers(p.path, 0);
            Bulk(*t, n);
        }
        iref<Table> t = OpenTable(nullptr, p.path.c_str(), ktbl::kReadOnly);
        ASSERT_TRUE(t);
        std::vector<std::string> scanned = ScannedRows(*t);
        EXPECT_EQ(scanned.size(), n);
        // Equal sizes alone would miss a swapped or repeated row, for instance at row 2731, the
        // first of the second chunk.
        EXPECT_EQ(scanned, SteppedRows(*t));
    }
}

TEST(RecordBulk, ScanReadsAChunkUnderOneLockAndServesWholeRecordsOnly) {
    TempPath p;
    iref<Table> t = CreateThreeNumbers(p.path, 0);
    Bulk(*t, kChunk + 3);
    // Five stray bytes follow the 2733 rows; the scan must neither serve them nor count them in
    // Total().
    D(*t).File().Truncate(static_cast<int64_t>(D(*t).RecordsStart()) + (kChunk + 3) * kR + 5);
    const uint64_t locks = os::FileCalls(os::FileCall::LockFile), reads = os::FileCalls(os::FileCall::ReadFile);
    iref<RecordScan> scan = ScanRecords(t->Records());
    uint32_t served = 0;
    Table::Record *first = scan->Next(), *r = first;
    for (; r; r = scan->Next()) {
        EXPECT_EQ(r, first); // one record object, refilled
        ++served;
    }
    EXPECT_EQ(served, kChunk + 3);
    EXPECT_EQ(scan->Total(), kChunk + 3);
    // Two chunks and the look past the end.
    EXPECT_EQ(os::FileCalls(os::FileCall::LockFile) - locks, 3u);
    // One read brings 2730 rows and one the last 3. The third lock finds no further whole row, so
    // it costs no read.
    EXPECT_EQ(os::FileCalls(os::FileCall::ReadFile) - reads, 2u);
}

TEST(RecordBulk, AScannedRecordIsAStoredRecordOfItsNumber) {
    TempPath p;
    iref<Table> t = CreateThreeNumbers(p.path, 0);
    Bulk(*t, 3);
    iref<RecordScan> scan = ScanRecords(t->Records());
    scan->Next();
    Table::Record *second = scan->Next();
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->IsFirst());
    // Storing a scanned record must overwrite row 2. Were it treated as new, the count below would
    // be 4.
    ASSERT_TRUE(Set(*second, 201, "42"));
    ASSERT_TRUE(second->Store());
    EXPECT_EQ(Text(*t->Records()->Item(2), 201), "42.000000");
    EXPECT_EQ(t->Records()->Count(), 3u);
}

// A table with indexes is appended to record by record, so that every store keeps its indexes in step.
TEST(RecordBulk, AnIndexedTableIsAppendedToRecordByRecord) {
    TempPath temp;
    {
        iref<Table> table = CreateIndexedTable(temp.path);
        ASSERT_TRUE(table);
        iref<RecordAppender> appender = AppendRecords(table->Records());
        // Keys arrive out of order, so the index order differs from the physical order and Check
        // has a real tree to verify.
        for (const char *key : {"3", "1", "2"}) {
            Table::Record *row = appender->Row();
            ASSERT_TRUE(Set(*row, 1, key));
            ASSERT_TRUE(appender->Add());
            EXPECT_NE(appender->Row(), row); // a new record object, made while the one before still lived
        }
        EXPECT_TRUE(appender->Finish());
        EXPECT_EQ(appender->Stored(), 3u);
        EXPECT_EQ(table->Records()->Count(), 3u);
        EXPECT_NO_THROW(table->Indexes()->Check());
        // A new table's counter starts at 1 and every one of the three stores adds one: 1 + 3 = 4.
        EXPECT_EQ(D(*table).Info().changeCount, 4u);
    }
    // The index file is separate from the table file and is removed after the block has released
    // the table.
    os::RemoveFile((temp.path + ".KX").c_str());
}

} // namespace
