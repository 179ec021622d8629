// Damaged index files, one small change each: the check names the damage, a writer refuses a damaged file shape
// or free list before it writes anything, and reading in index order raises IndexCorrupted for damage the walk
// meets instead of returning rows. A page past the count is no damage: the next allocation reuses it.
#include "appframe/vtfile/fileexceptions.h"
#include "tables/index_page_ledger.h"
#include "tables/index_testing.h"
#include "tables/kx_audit_testing.h"
#include "tables/kx_damage_testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using index_testing::KeyedTable;
using kx_damage::Damage;
using table_testing::ReadBytes;
using table_testing::Set;
using table_testing::Text;
using table_testing::WriteBytes;

constexpr int32_t kRows = 300;

// Keys 1..kRows under a Unique index, groups key % 5 under a second one, on 128-byte pages (32 items a leaf):
// trees of two levels of directories.
struct Sound {
    Sound()
        : t({ktbl_testing::Field(1, "Key", ktbl::kNumber, 4, ktbl::kNumberInteger),
             ktbl_testing::Field(2, "Group", ktbl::kNumber, 4, ktbl::kNumberInteger)},
            {{3, "ById", 0, {0}, ktbl::kIndexUnique}, {4, "ByGroup", 0, {1}}}) {
        if (!t.table || !t.Repage(128))
            return;
        for (int32_t k = 1; k <= kRows; ++k) {
            int32_t g = k % 5;
            t.Append({{1, KeyedTable::Bytes(&k, 4)}, {2, KeyedTable::Bytes(&g, 4)}});
        }
        if (!t.table->Indexes()->Rebuild())
            return;
        t.table = iref<Table>();
        table = ReadBytes(t.temp.path);
        index = ReadBytes(t.IndexPath());
    }
    // The files as built, the index file with `damage` done; false when it cannot be done.
    bool Restore(const kx_damage::Case *damage) {
        t.table = iref<Table>();
        kx_damage::Image image(index);
        if (damage && !kx_damage::Apply(damage->damage, image))
            return false;
        WriteBytes(t.temp.path, table);
        WriteBytes(t.IndexPath(), image.bytes);
        t.table = OpenTable(nullptr, t.temp.path.c_str(), ktbl::kNoUser);
        return t.table && t.Indexes().IndexCount() == 2;
    }
    KeyedTable t;
    std::vector<uint8_t> table, index;
};

// The keys of index `ordinal` (1-based) read in its order with First ... Next.
std::vector<long> Walk(Table &table, uint32_t ordinal) {
    std::vector<long> keys;
    iref<Table::Index> index = table.Indexes()->Item(ordinal);
    for (iref<Table::Record> r = index->Records()->First(); r; r = r->Next())
        keys.push_back(std::atol(Text(*r, 1).c_str()));
    return keys;
}

std::vector<long> SortedKeys() {
    std::vector<long> keys;
    for (long k = 1; k <= kRows; ++k)
        keys.push_back(k);
    return keys;
}

bool StoreNew(Table &table, int32_t key) {
    iref<Table::Record> r = table.Records()->Append();
    return Set(*r, 1, std::to_string(key)) && Set(*r, 2, "1") && r->Store();
}

TEST(IndexDamage, TheCheckNamesItWritersAndReadersRefuseIt) {
    Sound sound;
    ASSERT_TRUE(sound.Restore(nullptr));
    ASSERT_NO_THROW(sound.t.table->Indexes()->Check());
    ASSERT_EQ(Walk(*sound.t.table, 1), SortedKeys());
    for (const kx_damage::Case &c : kx_damage::Cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sound.Restore(&c));
        Table &table = *sound.t.table;
        if (c.damaged) {
            EXPECT_THROW(table.Indexes()->Check(), IndexCorrupted);
        } else {
            EXPECT_NO_THROW(table.Indexes()->Check());
        }
        // Named by the page accounting, unless the damage is inside a tree (where the tree check stops).
        {
            auto lock = sound.t.Indexes().LockFile(false);
            ASSERT_TRUE(lock->Succeeded());
            IndexPageLedger ledger(sound.t.File());
            ledger.Audit(nullptr);
            if (c.shape || !c.damaged) {
                EXPECT_FALSE(ledger.Findings().empty());
            }
            EXPECT_EQ(ledger.Damaged(), c.shape);
        }
        if (c.walk) {
            EXPECT_THROW(
                {
                    Walk(table, 1);
                    Walk(table, 2);
                },
                IndexCorrupted);
        } else if (c.damage != Damage::CutByOneByte) {
            EXPECT_EQ(Walk(table, 1), SortedKeys()) << "a sound tree reads as it is";
        }
        if (c.shape) {
            EXPECT_THROW(StoreNew(table, 1000), IndexCorrupted);
            std::vector<uint8_t> index = ReadBytes(sound.t.IndexPath());
            std::vector<uint8_t> rows = ReadBytes(sound.t.temp.path);
            EXPECT_THROW(table.Records()->Item(7)->Remove(), IndexCorrupted);
            EXPECT_EQ(ReadBytes(sound.t.temp.path), rows) << "nothing written";
            EXPECT_EQ(ReadBytes(sound.t.IndexPath()), index) << "nothing written";
            EXPECT_EQ(table.Records()->Count(), uint32_t(kRows));
        }
    }
}

TEST(IndexDamage, APagePastTheCountIsReusedByTheNextAllocation) {
    Sound sound;
    kx_damage::Case past = kx_damage::CaseOf(Damage::PagePastCount);
    ASSERT_TRUE(sound.Restore(&past));
    uint64_t size = ReadBytes(sound.t.IndexPath()).size();
    // Enough new keys at the end to split leaves of both trees.
    for (int32_t k = kRows + 1; k <= kRows + 40; ++k)
        ASSERT_TRUE(StoreNew(*sound.t.table, k));
    sound.t.table = iref<Table>();
    std::vector<uint8_t> bytes = ReadBytes(sound.t.IndexPath());
    kx_audit::Audit audit = kx_audit::Check(bytes);
    EXPECT_EQ(audit.error, "");
    EXPECT_GE(bytes.size(), size);
}

TEST(IndexDamage, RangesAndLocatedCollectionsRefuseDamageTheyWalkThrough) {
    Sound sound;
    kx_damage::Case swapped = kx_damage::CaseOf(Damage::SwappedLeafItems);
    ASSERT_TRUE(sound.Restore(&swapped));
    Table &table = *sound.t.table;
    iref<Table::Record> low = table.Records()->Blank(), high = table.Records()->Blank();
    ASSERT_TRUE(Set(*low, 1, "1") && Set(*high, 1, "300"));
    iref<Table::Index> range = table.Indexes()->ItemById(3)->Range(low.Get(), 1, high.Get(), 1);
    ASSERT_TRUE(range);
    EXPECT_THROW(
        {
            for (iref<Table::Record> r = range->Records()->First(); r; r = r->Next()) {
            }
        },
        IndexCorrupted);
    // So does the collection a locator finds again.
    iref<Table::Index> found;
    Table::RecordsCollection *located = range->Records()->Locator()->Locate(&table, &found);
    ASSERT_TRUE(located);
    EXPECT_THROW(
        {
            for (iref<Table::Record> r = located->First(); r; r = r->Next()) {
            }
        },
        IndexCorrupted);
    // Walking back meets it too.
    EXPECT_THROW(
        {
            iref<Table::Index> index = table.Indexes()->ItemById(3);
            for (iref<Table::Record> r = index->Records()->Last(); r; r = r->Prev()) {
            }
        },
        IndexCorrupted);
}

// Stores between the steps of a walk change the tree under it (keys moved ahead of it, leaves split and freed):
// what the walk then sees out of order is looked at again and found sound.
TEST(IndexDamage, TreesChangedBetweenStepsAreNoDamage) {
    Sound sound;
    ASSERT_TRUE(sound.Restore(nullptr));
    Table &table = *sound.t.table;
    iref<Table::Index> byId = table.Indexes()->ItemById(3);
    int32_t fresh = -1;
    uint32_t steps = 0;
    for (iref<Table::Record> r = byId->Records()->First(); r; r = r->Next(), ++steps) {
        if (steps % 7 == 3) {
            // The record two places on moves to the front.
            if (iref<Table::Record> ahead = byId->Records()->Item(byId->Records()->PositionOf(r.Get()) + 2)) {
                ASSERT_TRUE(Set(*ahead, 1, std::to_string(fresh--)));
                ASSERT_TRUE(ahead->Store());
            }
        }
        // New keys before the walk's place: leaves split under it, and its rows move on.
        if (steps % 11 == 5 && steps < 100) {
            for (int i = 0; i < 40; ++i)
                ASSERT_TRUE(StoreNew(table, fresh--));
        }
        ASSERT_LT(steps, 10000u);
    }
    EXPECT_NO_THROW(table.Indexes()->Check());
}

} // namespace
