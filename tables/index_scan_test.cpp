// Index-ordered reading in bulk: a scan of an index's or a range's order serves what the record-by-record walk
// serves (numbers, values, positions), with a few calls per run of records rather than several per record, and
// stops where the walk stops.
#include "tables/dtable.h"
#include "tables/dtable_index.h"
#include "tables/dtable_index_records.h"
#include "tables/dtable_index_scan.h"
#include "tables/dtable_indexes.h"
#include "tables/index_testing.h"
#include "tables/ktbl.h"
#include "tables/record_bulk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using index_testing::KeyedTable;
using table_testing::Set;
using table_testing::Text;

// N (Number) and Name (Text); index 4 "ByN" over N, index 9 "ByName" (Unique) over Name.
struct ScanTable : KeyedTable {
    explicit ScanTable(uint32_t pageSize = 2048)
        : KeyedTable({ktbl_testing::Field(1, "N", ktbl::kNumber, 8), ktbl_testing::Field(2, "Name", ktbl::kText, 8)},
                     {{4, "ByN", 0, {0}}, {9, "ByName", 0, {1}, ktbl::kIndexUnique}}) {
        if (table && pageSize != 2048)
            Repage(pageSize);
    }
    void Fill(int rows) {
        for (int i = 0; i < rows; ++i) {
            iref<Table::Record> r = table->Records()->Append();
            ASSERT_TRUE(Set(*r, 1, std::to_string((i * 37) % 101)) && Set(*r, 2, "r" + std::to_string(100000 + i)) &&
                        r->Store());
        }
    }
};

// Number, position and values of each record, in order.
std::string Describe(Table::Record &r) {
    auto &d = static_cast<DTable::Record &>(r);
    return std::to_string(d.Number()) + "@" + std::to_string(d.Position()) + ":" + Text(r, 1) + "," + Text(r, 2) + " ";
}

std::string Walked(Table::RecordsCollection *records) {
    std::string out;
    for (iref<Table::Record> r = records->First(); r; r = r->Next())
        out += Describe(*r);
    return out;
}

std::string Scanned(Table::RecordsCollection *records) {
    std::string out;
    iref<RecordScan> scan = ScanRecords(records);
    while (Table::Record *r = scan->Next())
        out += Describe(*r);
    return out;
}

iref<Table::Record> Limit(ScanTable &t, const std::string &n) {
    iref<Table::Record> r = t.table->Records()->Blank();
    Set(*r, 1, n);
    return r;
}

TEST(IndexScan, ServesWhatTheWalkServesForIndexesAndRanges) {
    for (uint32_t pageSize : {128u, 2048u}) {
        SCOPED_TRACE("P " + std::to_string(pageSize));
        ScanTable t(pageSize);
        ASSERT_TRUE(t.table);
        iref<Table::Index> byN = t.table->Indexes()->ItemById(4);
        EXPECT_EQ(Scanned(byN->Records()), "") << "an empty index";
        t.Fill(700); // several leaves, runs of equal keys across them; ByName follows the physical order
        for (uint32_t id : {4u, 9u}) {
            iref<Table::Index> index = t.table->Indexes()->ItemById(id);
            Table::RecordsCollection *records = index->Records();
            std::string walked = Walked(records);
            EXPECT_EQ(Scanned(records), walked) << "index " << id;
            EXPECT_EQ(std::count(walked.begin(), walked.end(), ' '), 700);
        }
        struct Bounds {
            const char *low, *high;
        };
        for (const Bounds &b : {Bounds{"5", "5"}, Bounds{"10", "60"}, Bounds{"0", "100"}, Bounds{"4.5", "4.5"}}) {
            iref<Table::Record> low = Limit(t, b.low), high = Limit(t, b.high);
            iref<Table::Index> range = byN->Range(low.Get(), 1, high.Get(), 1);
            ASSERT_TRUE(range);
            EXPECT_EQ(Scanned(range->Records()), Walked(range->Records())) << b.low << ".." << b.high;
        }
    }
}

// Records in index order that lie in physical order. A scan of the whole index reads the table once, at its first
// run; each run then costs the index file's lock, its parameters and the table's stamp (the pages are kept from
// the stores that wrote them, nothing having changed since); the last look finds the end after the parameters and
// stamp.
TEST(IndexScan, ARunOfRecordsTakesAFewCallsNotAFewPerRecord) {
    ScanTable t;
    ASSERT_TRUE(t.table);
    t.Fill(2000);
    iref<Table::Index> index = t.table->Indexes()->ItemById(9);
    Table::RecordsCollection *byName = index->Records(); // 4 leaves
    uint64_t reads = os::FileCalls(os::FileCall::ReadFile), locks = os::FileCalls(os::FileCall::LockFile);
    iref<RecordScan> scan = ScanRecords(byName);
    uint32_t served = 0;
    while (scan->Next())
        ++served;
    EXPECT_EQ(served, 2000u);
    EXPECT_EQ(os::FileCalls(os::FileCall::ReadFile) - reads, 1u + 4 * 2 + 2);
    EXPECT_EQ(os::FileCalls(os::FileCall::LockFile) - locks, 1u + 4 + 1);
}

// Keys all over the table: a scan of the whole index serves from one read of the table what the walk serves,
// and a change another process makes between two runs is seen by the runs after it.
TEST(IndexScan, AWholeIndexScanSeesWhatTheWalkSeesAndChangesBetweenRuns) {
    ScanTable t;
    ASSERT_TRUE(t.table);
    t.Fill(3000);
    iref<Table::Index> byN = t.table->Indexes()->ItemById(4);
    EXPECT_EQ(Scanned(byN->Records()), Walked(byN->Records()));

    iref<RecordScan> scan = ScanRecords(byN->Records());
    for (int i = 0; i < 600; ++i)
        ASSERT_NE(scan->Next(), nullptr);
    // The last record in N order gets a new name through another open of the table.
    iref<Table::Record> last = byN->Records()->Last();
    ASSERT_TRUE(last);
    uint32_t number = static_cast<DTable::Record *>(last.Get())->Number();
    {
        iref<Table> other = OpenTable(nullptr, t.temp.path.c_str(), ktbl::kNoUser);
        ASSERT_TRUE(other);
        iref<Table::Record> r = other->Records()->Item(number);
        ASSERT_TRUE(r && Set(*r, 2, "zz") && r->Store());
    }
    std::string seen;
    while (Table::Record *r = scan->Next())
        if (static_cast<DTable::Record *>(r)->Number() == number)
            seen = Text(*r, 2);
    EXPECT_EQ(seen, "zz");
}

// An index naming rows the table no longer has: the scan serves the records before the first of them and ends,
// as the walk does.
TEST(IndexScan, EndsAtTheFirstRecordThatCannotBeRead) {
    ScanTable t(128);
    ASSERT_TRUE(t.table);
    t.Fill(300);
    DTable &d = t.D();
    ASSERT_EQ(d.File().Truncate(static_cast<int64_t>(d.RecordPosition(251))),
              static_cast<int64_t>(d.RecordPosition(251)));
    for (uint32_t id : {4u, 9u}) {
        iref<Table::Index> index = t.table->Indexes()->ItemById(id);
        Table::RecordsCollection *records = index->Records();
        std::string walked = Walked(records), scanned = Scanned(records);
        EXPECT_EQ(scanned, walked) << "index " << id;
        if (id == 9) { // by name: the physical order, so exactly the rows left
            EXPECT_EQ(std::count(scanned.begin(), scanned.end(), ' '), 250);
        }
    }
    // Positions past the end of the index's own order: nothing.
    IndexOrderScan past(&t.Index(0), 301, DTable::IndexesCollection::Index::kToTheEnd);
    EXPECT_EQ(past.Next(), nullptr);
}

} // namespace
