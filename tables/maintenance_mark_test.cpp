// The index file's maintenance mark: trees left mid-change by a process that died are rebuilt by the next
// writer, and refused by a reader, never read as they are.
#include "appframe/vtfile/fileexceptions.h"
#include "tables/index_testing.h"
#include "tables/kx_audit_testing.h"
#include "tables/table_testing.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using index_testing::KeyedTable;

struct KilledStore {
    // Rows 1..4 indexed, row 5 written as a killed store leaves it: the row there, its index items not, the mark
    // set.
    KilledStore() : t({ktbl_testing::Field(1, "Key", ktbl::kNumber, 4, ktbl::kNumberInteger)}, {{3, "ByKey", 0, {0}}}) {
        for (int32_t k = 1; k <= 4; ++k)
            t.AppendValue(1, k * 10);
        t.indexing = false;
        t.AppendValue(1, 5);
        t.table = iref<Table>();
        std::vector<uint8_t> index = table_testing::ReadBytes(t.IndexPath());
        const uint32_t mark = kx::kMaintenanceMark;
        std::memcpy(index.data() + kx::kMaintenanceOffset, &mark, 4);
        table_testing::WriteBytes(t.IndexPath(), index);
    }
    KeyedTable t;
};

TEST(MaintenanceMark, AReaderRefusesTheTreesAndLeavesThemAsTheyAre) {
    KilledStore k;
    std::vector<uint8_t> before = table_testing::ReadBytes(k.t.IndexPath());
    iref<Table> table = OpenTable(nullptr, k.t.temp.path.c_str(), ktbl::kNoUser | ktbl::kReadOnly);
    ASSERT_TRUE(table);
    EXPECT_THROW(table->Indexes()->Check(), IndexCorrupted);
    iref<Table::Index> index = table->Indexes()->Item(1);
    ASSERT_TRUE(index);
    EXPECT_THROW(index->Records()->Count(), IndexCorrupted);
    table = iref<Table>();
    EXPECT_EQ(table_testing::ReadBytes(k.t.IndexPath()), before);
}

TEST(MaintenanceMark, TheNextWriterRebuildsTheTreesAndClearsTheMark) {
    KilledStore k;
    k.t.table = OpenTable(nullptr, k.t.temp.path.c_str(), ktbl::kNoUser);
    ASSERT_TRUE(k.t.table);
    EXPECT_NO_THROW(k.t.table->Indexes()->Check());
    EXPECT_EQ(k.t.table->Indexes()->Item(1)->Records()->Count(), 5u);
    k.t.table = iref<Table>();
    kx_audit::Audit audit = kx_audit::Check(table_testing::ReadBytes(k.t.IndexPath()));
    EXPECT_EQ(audit.error, "");
    ASSERT_EQ(audit.items.size(), 1u);
    EXPECT_EQ(audit.items[0], (std::vector<uint32_t>{5, 1, 2, 3, 4}));
}

// Every finished change leaves the mark cleared: the file reads as one written without it.
TEST(MaintenanceMark, IsClearedAfterEveryKindOfChange) {
    KeyedTable t({ktbl_testing::Field(1, "Key", ktbl::kNumber, 4, ktbl::kNumberInteger)}, {{3, "ByKey", 0, {0}}});
    for (int32_t k = 1; k <= 6; ++k)
        t.AppendValue(1, k);
    iref<Table::Record> inserted = t.table->Records()->Insert(2);
    int32_t key = 100;
    std::memcpy(static_cast<DTable::Record *>(inserted.Get())->Buffer().Data(), &key, 4);
    ASSERT_TRUE(inserted->Store());
    ASSERT_TRUE(t.table->Records()->Item(4)->Remove());
    ASSERT_TRUE(t.table->Indexes()->Rebuild());
    t.table = iref<Table>();
    kx_audit::Audit audit = kx_audit::Check(table_testing::ReadBytes(t.IndexPath()));
    EXPECT_EQ(audit.error, "");
}

} // namespace
