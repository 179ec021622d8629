// Appending many rows in bulk to a table with indexes: the rows, the change counter and the order of every index
// are those that storing each row leaves; a taken Unique key refuses its row as a store does.
#include "tables/dtable.h"
#include "tables/dtable_index.h"
#include "tables/dtable_indexes.h"
#include "tables/index_testing.h"
#include "tables/kx_audit_testing.h"
#include "tables/record_bulk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using table_testing::ReadBytes;
using table_testing::Set;
using table_testing::Text;

// The pair table with its rows stored, listed and audited.
struct PairTable : index_testing::PairTable {
    using index_testing::PairTable::PairTable;
    bool Store(int a, int b) {
        iref<Table::Record> r = table->Records()->Append();
        return index_testing::SetPair(*r, a, b) && r->Store();
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (iref<Table::Record> r = table->Records()->First(); r; r = r->Next())
            rows.push_back(Text(*r, 1) + "," + Text(*r, 2));
        return rows;
    }
    kx_audit::Audit Audit() { return kx_audit::Check(ReadBytes(IndexPath())); }
};

// Row i: A scrambled, B with many repeats.
int KeyA(uint32_t i) { return static_cast<int>((uint64_t(i) * 7919) % 100003); }
int KeyB(uint32_t i) { return static_cast<int>(i % 13); }

bool AddRow(RecordAppender &appender, int a, int b) {
    return index_testing::SetPair(*appender.Row(), a, b) && appender.Add();
}

// The same rows through stores and through the bulk appender, on a table that already holds some rows: a batch
// as large as the table (trees built from the keys) and a small one (stores).
TEST(RecordBulkIndexed, AppendingLeavesWhatStoresLeave) {
    struct Case {
        uint32_t pageSize, before, added;
    };
    for (const Case &c : {Case{2048, 0, 0}, Case{2048, 0, 1}, Case{128, 0, 3000}, Case{128, 200, 1500},
                          Case{128, 1000, 30}, Case{2048, 0, 5000}}) {
        SCOPED_TRACE("P " + std::to_string(c.pageSize) + ", " + std::to_string(c.before) + " + " +
                     std::to_string(c.added));
        PairTable stored(c.pageSize), bulk(c.pageSize);
        ASSERT_TRUE(stored.table && bulk.table);
        for (uint32_t i = 0; i < c.before + c.added; ++i)
            ASSERT_TRUE(stored.Store(KeyA(i), KeyB(i)));
        for (uint32_t i = 0; i < c.before; ++i)
            ASSERT_TRUE(bulk.Store(KeyA(i), KeyB(i)));
        {
            iref<RecordAppender> appender = AppendRecordsInBulk(bulk.table->Records());
            for (uint32_t i = c.before; i < c.before + c.added; ++i)
                ASSERT_TRUE(AddRow(*appender, KeyA(i), KeyB(i))) << i;
            ASSERT_TRUE(appender->Finish());
            EXPECT_EQ(appender->Stored(), c.added);
        }
        EXPECT_EQ(bulk.Rows(), stored.Rows());
        EXPECT_EQ(bulk.D().Info().changeCount, stored.D().Info().changeCount);
        EXPECT_NO_THROW(bulk.table->Indexes()->Check());
        kx_audit::Audit a = bulk.Audit(), b = stored.Audit();
        ASSERT_EQ(a.error, "");
        ASSERT_EQ(b.error, "");
        EXPECT_EQ(a.items, b.items);
    }
}

// A key taken before the append began or by an earlier row of it: the row is refused at Add with the duplicate
// key code, the rows before it are stored and indexed, and the appender goes on.
TEST(RecordBulkIndexed, ATakenUniqueKeyRefusesItsRowAndKeepsTheRowsBefore) {
    for (bool takenBefore : {false, true}) {
        SCOPED_TRACE(takenBefore ? "taken before" : "taken in the append");
        PairTable t(128);
        ASSERT_TRUE(t.table);
        if (takenBefore) {
            ASSERT_TRUE(t.Store(-5, 1));
        }
        uint32_t before = t.table->Records()->Count();
        iref<RecordAppender> appender = AppendRecordsInBulk(t.table->Records());
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(AddRow(*appender, i, 1)) << i;
        EXPECT_FALSE(AddRow(*appender, takenBefore ? -5 : 40, 1));
        EXPECT_EQ(LastRecordError(), ktbl::kErrorDuplicateKey);
        EXPECT_EQ(appender->Stored(), 100u);
        EXPECT_EQ(t.table->Records()->Count(), before + 100);
        // As after a refused store, the appender goes on with the next row.
        EXPECT_TRUE(AddRow(*appender, 40, 2)) << "the same A with another B is a key of its own";
        EXPECT_TRUE(appender->Finish());
        EXPECT_EQ(appender->Stored(), 101u);
        EXPECT_EQ(t.table->Records()->Count(), before + 101);
        EXPECT_NO_THROW(t.table->Indexes()->Check());
        kx_audit::Audit audit = t.Audit();
        ASSERT_EQ(audit.error, "");
        EXPECT_EQ(audit.items[0].size(), before + 101);
        EXPECT_EQ(audit.items[1].size(), before + 101);
    }
}

// Another table object stores a key after Add looked and before Finish: Finish refuses the row that repeats
// it and every row after it (the appender fails, as when a write fails); Stored() counts the rows before it.
TEST(RecordBulkIndexed, AKeyStoredMeanwhileRefusesTheRowsFromItsRepeatOn) {
    PairTable t(128);
    ASSERT_TRUE(t.table);
    iref<Table> other = OpenTable(nullptr, t.temp.path.c_str(), ktbl::kNoUser);
    ASSERT_TRUE(other);
    iref<RecordAppender> appender = AppendRecordsInBulk(t.table->Records());
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(AddRow(*appender, i, 0));
    {
        iref<Table::Record> r = other->Records()->Append();
        ASSERT_TRUE(Set(*r, 1, "30") && Set(*r, 2, "0") && r->Store());
    }
    EXPECT_FALSE(appender->Finish());
    EXPECT_EQ(LastRecordError(), ktbl::kErrorDuplicateKey);
    EXPECT_EQ(appender->Stored(), 30u);
    std::vector<std::string> rows = t.Rows();
    ASSERT_EQ(rows.size(), 31u);
    EXPECT_EQ(rows[0], "30,0") << "the other object's row came first";
    EXPECT_EQ(rows[30], "29,0");
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    kx_audit::Audit audit = t.Audit();
    ASSERT_EQ(audit.error, "");
    EXPECT_EQ(audit.items[0].size(), 31u);
}

} // namespace
