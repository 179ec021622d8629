// The shapes tree updates leave, through stores into a real table: splits at the insertion point, children placed
// by moving items among their siblings or by a one-entry directory split, packing after a leaf empties, the root
// that never shrinks; and what stores, rebuilds and the opener do with the indexes.
#include "appframe/vtapp/boxrecorder.h"
#include "foundation/text.h"
#include "tables/dtable.h"
#include "tables/dtable_index.h"
#include "tables/dtable_indexes.h"
#include "tables/index_testing.h"
#include "tables/ktbl.h"
#include "tables/kx_audit_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using index_testing::KeyedTable;
using table_testing::ReadBytes;

// One Integer key with an index over it, on pages of `pageSize`.
struct ShapeTable : KeyedTable {
    explicit ShapeTable(uint32_t pageSize, uint32_t indexFlags = 0)
        : KeyedTable({ktbl_testing::Field(1, "Key", ktbl::kNumber, 4, ktbl::kNumberInteger)},
                     {{3, "ByKey", 0, {0}, indexFlags}}) {
        if (table && pageSize != 2048)
            Repage(pageSize);
    }
    uint32_t Add(int32_t key) { return AppendValue(1, key); }
    void AddRange(int32_t from, int32_t to) {
        for (int32_t k = from; k <= to; ++k)
            ASSERT_NE(Add(k), 0u) << k;
    }

    // The root's descriptor and entries as they stand in the file.
    struct Shape {
        uint32_t depth;
        KX_PageDesc root;
        std::vector<KX_PageDesc> entries;
    };
    Shape Root() {
        DTable::IndexesCollection::Index::RootRef ref(&Index(), false);
        Shape s{ref.Root()->Depth(), ref.Root()->Desc(), {}};
        for (uint32_t i = 0; i < ref.Root()->Count(); ++i)
            s.entries.push_back(ref.Root()->Entry(i));
        return s;
    }
    std::vector<uint32_t> Counts() {
        std::vector<uint32_t> c;
        for (const KX_PageDesc &e : Root().entries)
            c.push_back(e.itemCount);
        return c;
    }
    kx_audit::Audit Audit() { return kx_audit::Check(ReadBytes(IndexPath())); }
};

TEST(IndexUpdate, FiveHundredThirteenItemsMakeAFullLeafAndALeafOfOne) {
    ShapeTable t(2048);
    ASSERT_TRUE(t.table);
    t.AddRange(1, 513);
    ShapeTable::Shape s = t.Root();
    EXPECT_EQ(s.depth, 1u);
    ASSERT_EQ(s.entries.size(), 2u);
    EXPECT_EQ(s.entries[0].firstItem, 1u);
    EXPECT_EQ(s.entries[0].itemCount, 512u);
    EXPECT_EQ(s.entries[0].lastOrEntries, 512u);
    EXPECT_EQ(s.entries[1].firstItem, 513u);
    EXPECT_EQ(s.entries[1].itemCount, 1u);
    EXPECT_EQ(s.entries[1].lastOrEntries, 513u);
    EXPECT_EQ(s.root.itemCount, 513u);
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    EXPECT_EQ(t.Audit().error, "");
}

TEST(IndexUpdate, InsertIntoTheMiddleOfAFullLeafMovesTheRestToTheNewLeaf) {
    ShapeTable t(128); // 32 items a leaf, 8 entries a directory
    ASSERT_TRUE(t.table);
    for (int32_t k = 0; k < 64; k += 2)
        ASSERT_NE(t.Add(k), 0u);
    ASSERT_EQ(t.Add(31), 33u); // 16 keys are smaller
    ShapeTable::Shape s = t.Root();
    ASSERT_EQ(s.entries.size(), 2u);
    EXPECT_EQ(s.entries[0].itemCount, 17u);
    EXPECT_EQ(s.entries[0].firstItem, 1u);
    EXPECT_EQ(s.entries[0].lastOrEntries, 33u) << "the new item ends the old leaf";
    EXPECT_EQ(s.entries[1].itemCount, 16u);
    EXPECT_EQ(s.entries[1].firstItem, 17u);
    EXPECT_EQ(s.entries[1].lastOrEntries, 32u);
    EXPECT_EQ(t.Audit().error, "");
}

TEST(IndexUpdate, AFullDirectoryMovesItemsIntoNeighbouringSiblingsWithRoom) {
    ShapeTable t(128);
    ASSERT_TRUE(t.table);
    t.AddRange(1, 256); // eight full leaves: the root is full
    for (uint32_t item = 193; item <= 197; ++item)
        ASSERT_TRUE(t.Index().RemoveItem(item));
    ASSERT_EQ(t.Counts(), (std::vector<uint32_t>{32, 32, 32, 32, 32, 32, 27, 32}));
    ASSERT_EQ(t.Add(1000), 257u);
    ShapeTable::Shape s = t.Root();
    EXPECT_EQ(s.depth, 1u) << "no directory split";
    EXPECT_EQ(t.Counts(), (std::vector<uint32_t>{32, 32, 32, 32, 32, 32, 32, 28}));
    EXPECT_EQ(s.entries[7].lastOrEntries, 257u);
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    kx_audit::Audit audit = t.Audit();
    EXPECT_EQ(audit.error, "");
    EXPECT_EQ(audit.treePages, 9u);
}

// Room far from the new child is not sought out: placing a child reads and writes only a few pages however wide
// the directory is, so the directory splits instead.
TEST(IndexUpdate, RoomFarFromTheNewChildIsLeftAndTheDirectorySplits) {
    ShapeTable t(128);
    ASSERT_TRUE(t.table);
    t.AddRange(1, 256);
    for (uint32_t item = 1; item <= 5; ++item)
        ASSERT_TRUE(t.Index().RemoveItem(item));
    ASSERT_EQ(t.Add(1000), 257u);
    ShapeTable::Shape s = t.Root();
    EXPECT_EQ(s.depth, 2u);
    ASSERT_EQ(s.entries.size(), 2u);
    EXPECT_EQ(s.entries[0].itemCount, 251u) << "the leaf with room is untouched";
    EXPECT_EQ(s.entries[1].itemCount, 1u);
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    EXPECT_EQ(t.Audit().error, "");
}

// A leaf split in the middle of a full directory fills the neighbours on both sides of the new leaf.
TEST(IndexUpdate, ASplitInsideAFullDirectorySpreadsOverBothNeighbours) {
    ShapeTable t(128);
    ASSERT_TRUE(t.table);
    for (int32_t k = 0; k < 512; k += 2)
        ASSERT_NE(t.Add(k), 0u);                   // eight full leaves of even keys
    for (uint32_t item = 129; item <= 131; ++item) // three from leaf 4 (keys 256..260)
        ASSERT_TRUE(t.Index().RemoveItem(item));
    ASSERT_EQ(t.Counts(), (std::vector<uint32_t>{32, 32, 32, 32, 29, 32, 32, 32}));
    // Into full leaf 3 before its last two keys: they form the new leaf, which the split leaf (one slot left) and
    // leaf 4 take.
    ASSERT_EQ(t.Add(251), 257u);
    EXPECT_EQ(t.Root().depth, 1u) << "no directory split";
    EXPECT_EQ(t.Counts(), (std::vector<uint32_t>{32, 32, 32, 32, 30, 32, 32, 32}));
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    kx_audit::Audit audit = t.Audit();
    EXPECT_EQ(audit.error, "");
    EXPECT_EQ(audit.treePages, 9u);
    ASSERT_EQ(audit.items.size(), 1u);
    EXPECT_TRUE(std::is_sorted(audit.items[0].begin(), audit.items[0].end(), [](uint32_t x, uint32_t y) {
        auto key = [](uint32_t r) { return r == 257 ? 251u : 2 * (r - 1); };
        return key(x) < key(y);
    }));
}

TEST(IndexUpdate, AFullDirectoryWithoutRoomSplitsOffOneEntryAndTheRootGrows) {
    ShapeTable t(128);
    ASSERT_TRUE(t.table);
    t.AddRange(1, 257);
    ShapeTable::Shape s = t.Root();
    EXPECT_EQ(s.depth, 2u);
    ASSERT_EQ(s.entries.size(), 2u) << "a new root has exactly two entries";
    EXPECT_EQ(s.entries[0].itemCount, 256u);
    EXPECT_EQ(s.entries[0].lastOrEntries, 8u);
    EXPECT_EQ(s.entries[1].itemCount, 1u);
    EXPECT_EQ(s.entries[1].lastOrEntries, 1u) << "the split directory hands over one entry";
    EXPECT_EQ(s.entries[1].firstItem, 257u);
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    EXPECT_EQ(t.Audit().error, "");
}

TEST(IndexUpdate, AnEmptiedLeafIsFreedAndTheLeftmostLeavesArePacked) {
    ShapeTable t(128);
    ASSERT_TRUE(t.table);
    t.AddRange(1, 256);
    for (uint32_t item = 1; item <= 20; ++item)
        ASSERT_TRUE(t.Index().RemoveItem(item));
    for (uint32_t item = 33; item <= 44; ++item)
        ASSERT_TRUE(t.Index().RemoveItem(item));
    ASSERT_EQ(t.Counts(), (std::vector<uint32_t>{12, 20, 32, 32, 32, 32, 32, 32}));
    EXPECT_EQ(t.Audit().freePages, 0u);
    for (uint32_t item = 161; item <= 192; ++item) // all of leaf 5
        ASSERT_TRUE(t.Index().RemoveItem(item));
    EXPECT_EQ(t.Counts(), (std::vector<uint32_t>{32, 32, 32, 32, 32, 32}));
    EXPECT_EQ(t.Root().entries[0].firstItem, 21u);
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    kx_audit::Audit audit = t.Audit();
    EXPECT_EQ(audit.error, "");
    EXPECT_EQ(audit.treePages, 7u);
    EXPECT_EQ(audit.freePages, 2u) << "the emptied leaf and the packed one";
}

TEST(IndexUpdate, RemovingEveryItemKeepsTheRootAndItsDepth) {
    ShapeTable t(128);
    ASSERT_TRUE(t.table);
    t.AddRange(1, 300);
    ASSERT_EQ(t.Root().depth, 2u);
    for (uint32_t item = 300; item >= 1; --item)
        ASSERT_TRUE(t.Index().RemoveItem(item)) << item;
    ShapeTable::Shape s = t.Root();
    EXPECT_EQ(s.depth, 2u);
    EXPECT_TRUE(s.entries.empty());
    EXPECT_EQ(s.root.itemCount, 0u);
    EXPECT_FALSE(t.Index().RemoveItem(1));
    kx_audit::Audit audit = t.Audit();
    EXPECT_EQ(audit.error, "");
    EXPECT_EQ(audit.treePages, 1u);
    ASSERT_EQ(t.Index().InsertItem(7), 0);
    EXPECT_EQ(t.Index().ItemCount(), 1u);
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    audit = t.Audit();
    EXPECT_EQ(audit.error, "");
    EXPECT_EQ(audit.treePages, 3u) << "the root, a directory and a leaf";
    EXPECT_EQ(audit.items[0], (std::vector<uint32_t>{7}));
}

TEST(IndexUpdate, UpdatingTheOnlyItemKeepsItsPosition) {
    ShapeTable t(2048);
    ASSERT_TRUE(t.table);
    ASSERT_EQ(t.Add(5), 1u);
    std::vector<uint8_t> before = ReadBytes(t.IndexPath());
    iref<Table::Record> r = t.table->Records()->Item(1);
    ASSERT_TRUE(table_testing::Set(*r, 1, "9") && r->Store());
    EXPECT_EQ(t.Index().Update(1, r.Get()), 0);
    EXPECT_EQ(ReadBytes(t.IndexPath()), before);
    EXPECT_EQ(t.Index().Update(2, r.Get()), -1) << "no item there";
}

TEST(IndexUpdate, StoresReplaceRecordsWhoseKeysMoved) {
    ShapeTable t(128, ktbl::kIndexUnique);
    ASSERT_TRUE(t.table);
    for (int32_t k = 10; k <= 100; k += 10)
        ASSERT_NE(t.Add(k), 0u);
    iref<Table::Record> r = t.table->Records()->Item(7); // key 70
    ASSERT_TRUE(table_testing::Set(*r, 1, "1") && r->Store());
    EXPECT_EQ(t.Index().PositionOfItem(7), 1) << "moved to the first place";
    ASSERT_TRUE(r->Store()) << "its own key";
    EXPECT_EQ(t.Index().ItemAt(1), 7u);
    EXPECT_EQ(t.Audit().items[0], (std::vector<uint32_t>{7, 1, 2, 3, 4, 5, 6, 8, 9, 10}));
}

TEST(IndexUpdate, AUniqueRefusalChangesNeitherTableNorIndex) {
    ShapeTable t(2048, ktbl::kIndexUnique);
    ASSERT_TRUE(t.table);
    ASSERT_NE(t.Add(4), 0u);
    ASSERT_NE(t.Add(8), 0u);
    std::vector<uint8_t> table = ReadBytes(t.temp.path), index = ReadBytes(t.IndexPath());
    EXPECT_EQ(t.Add(8), 0u);
    EXPECT_EQ(LastRecordError(), ktbl::kErrorDuplicateKey);
    iref<Table::Record> first = t.table->Records()->Item(1);
    ASSERT_TRUE(table_testing::Set(*first, 1, "8"));
    EXPECT_FALSE(first->Store());
    EXPECT_EQ(LastRecordError(), ktbl::kErrorDuplicateKey);
    // A new record inserted at the number of the row that holds its key does not own that key.
    iref<Table::Record> early = t.table->Records()->Insert(2);
    ASSERT_TRUE(table_testing::Set(*early, 1, "8"));
    EXPECT_FALSE(early->Store());
    EXPECT_EQ(LastRecordError(), ktbl::kErrorDuplicateKey);
    EXPECT_EQ(ReadBytes(t.temp.path), table);
    EXPECT_EQ(ReadBytes(t.IndexPath()), index);
}

// A store whose index file cannot be locked would leave the record out of every index: it stores nothing.
TEST(IndexUpdate, AStoreWhoseIndexLockFailsStoresNothing) {
    ShapeTable t(2048);
    ASSERT_TRUE(t.table);
    ASSERT_NE(t.Add(4), 0u);
    std::vector<uint8_t> table = ReadBytes(t.temp.path);
    BoxRecorder boxes; // a failed lock may show the debug box
    t.File().File().Handle().Close();
    EXPECT_EQ(t.Add(5), 0u);
    EXPECT_EQ(LastRecordError(), ktbl::kErrorNotPositioned);
    iref<Table::Record> first = t.table->Records()->Item(1);
    ASSERT_TRUE(table_testing::Set(*first, 1, "6"));
    EXPECT_FALSE(first->Store());
    EXPECT_FALSE(first->Remove());
    EXPECT_EQ(ReadBytes(t.temp.path), table);
}

TEST(IndexUpdate, RebuildIndexesTheFirstRecordOfEachUniqueKey) {
    ShapeTable t(128, ktbl::kIndexUnique);
    ASSERT_TRUE(t.table);
    t.indexing = false;
    for (int32_t k : {30, 10, 30, 20, 10, 40})
        ASSERT_NE(t.Add(k), 0u);
    EXPECT_EQ(t.Index().ItemCount(), 0u);
    ASSERT_TRUE(t.table->Indexes()->Rebuild());
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    kx_audit::Audit audit = t.Audit();
    EXPECT_EQ(audit.error, "");
    EXPECT_EQ(audit.items[0], (std::vector<uint32_t>{2, 4, 1, 6}));
    // A record left out stays out when stored again, and takes no other record's item with it.
    iref<Table::Record> third = t.table->Records()->Item(3);
    ASSERT_TRUE(third->Store() == false);
    EXPECT_EQ(LastRecordError(), ktbl::kErrorDuplicateKey);
    ASSERT_TRUE(table_testing::Set(*third, 1, "35") && third->Store());
    EXPECT_EQ(t.Audit().items[0], (std::vector<uint32_t>{2, 4, 1, 6}));
    // Erasing a record left out takes no other record with its key out of the index.
    ASSERT_TRUE(t.table->Records()->Item(5)->Remove()); // key 10, as record 2
    EXPECT_EQ(t.Audit().items[0], (std::vector<uint32_t>{2, 4, 1, 5}));
    EXPECT_NO_THROW(t.table->Indexes()->Check());
}

// The rebuild sorts texts by keys made once per text; the trees it leaves are in the comparison's order for the
// texts where word sort, case and accents make that order particular, ascending, without case and descending.
TEST(IndexUpdate, RebuildOrdersTextKeysAsTheComparison) {
    std::vector<ktbl_testing::Index> indexes = {{1, "Plain", 0, {0}}, {2, "NoCase", 0, {0}}, {3, "Down", 0, {0}}};
    indexes[1].Key(0).flags = ktbl::kKeyIgnoreCase;
    indexes[2].Key(0).flags = ktbl::kKeyDescending;
    KeyedTable t({ktbl_testing::Field(1, "Name", ktbl::kText, 12)}, indexes);
    ASSERT_TRUE(t.table);
    t.indexing = false;
    const std::vector<std::string> texts = {"co-op", "coop",        "Coop",   "co op",  "can't",        "cant", "-",
                                            "'",     "10",          "2",      "a10",    "a2",           "\xe9", "e",
                                            "E",     "\xc9",        "Resume", "resume", "r\xe9sum\xe9", "",     "zz",
                                            "Z",     "abcdefghijkl"};
    std::vector<std::string> rows;
    for (int round = 0; round < 3; ++round)
        for (const std::string &text : texts) {
            // With its NUL where the text is shorter than the field (the empty text is that NUL alone).
            ASSERT_NE(t.Append(1, text.c_str(), std::min<size_t>(text.size() + 1, 12)), 0u);
            rows.push_back(text.substr(0, 12));
        }
    ASSERT_TRUE(t.table->Indexes()->Rebuild());
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    kx_audit::Audit audit = kx_audit::Check(ReadBytes(t.IndexPath()));
    ASSERT_EQ(audit.error, "");
    ASSERT_EQ(audit.items.size(), 3u);
    std::vector<uint32_t> numbers;
    for (uint32_t n = 1; n <= rows.size(); ++n)
        numbers.push_back(n);
    auto sorted = [&](int (*compare)(const char *, const char *), bool down) {
        std::vector<uint32_t> v = numbers;
        std::stable_sort(v.begin(), v.end(), [&](uint32_t a, uint32_t b) {
            int c = compare(rows[a - 1].c_str(), rows[b - 1].c_str());
            return down ? c > 0 : c < 0;
        });
        return v;
    };
    EXPECT_EQ(audit.items[0], sorted(TextCompare, false));
    EXPECT_EQ(audit.items[1], sorted(TextCompareIgnoringCase, false));
    EXPECT_EQ(audit.items[2], sorted(TextCompare, true));
}

TEST(IndexUpdate, TheOpenerRebuildsAnIndexFileItHadToCreate) {
    ShapeTable t(2048);
    ASSERT_TRUE(t.table);
    for (int32_t k : {3, 1, 2})
        ASSERT_NE(t.Add(k), 0u);
    t.table = iref<Table>();
    ASSERT_TRUE(os::RemoveFile(t.IndexPath().c_str()));
    t.table = OpenTable(nullptr, t.temp.path.c_str(), ktbl::kNewIndexFile);
    ASSERT_TRUE(t.table);
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    kx_audit::Audit audit = t.Audit();
    EXPECT_EQ(audit.error, "");
    EXPECT_EQ(audit.items[0], (std::vector<uint32_t>{2, 3, 1}));
    // A damaged index file (its signature whole) the same way.
    t.table = iref<Table>();
    {
        std::vector<uint8_t> bytes = ReadBytes(t.IndexPath());
        bytes.resize(256);
        bytes.resize(256 + 500, 7);
        table_testing::WriteBytes(t.IndexPath(), bytes);
    }
    t.table = OpenTable(nullptr, t.temp.path.c_str(), ktbl::kNewIndexFile);
    ASSERT_TRUE(t.table);
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    EXPECT_EQ(t.Audit().items[0], (std::vector<uint32_t>{2, 3, 1}));
}

} // namespace

// A read of the index file that fails with an I/O error raises the I/O failure out of the store (never out of a
// destructor); the table and its index stay as they were and the next store goes on.
TEST(IndexUpdate, AnIOFailureInsideAStoreLeavesTableAndIndexSound) {
    ShapeTable t(128);
    ASSERT_TRUE(t.table);
    t.AddRange(1, 100);
    std::vector<uint8_t> table = ReadBytes(t.temp.path), index = ReadBytes(t.IndexPath());
    for (uint32_t failures = 1; failures <= 3; ++failures) {
        os::FailNextReads(failures, 5);
        bool raised = false;
        try {
            t.Add(200);
        } catch (bool) {
            raised = true;
        }
        os::FailNextReads(0, 0);
        EXPECT_TRUE(raised) << failures;
        EXPECT_EQ(ReadBytes(t.temp.path), table) << failures;
        EXPECT_EQ(ReadBytes(t.IndexPath()), index) << failures;
    }
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    EXPECT_EQ(t.Add(200), 101u);
    EXPECT_EQ(t.Audit().error, "");
}

// A record that is the first item of its leaf moves before every leaf: the entries' first items still show it at
// its old place, which must not keep it there.
TEST(IndexUpdate, TheFirstItemOfALeafMovesBeforeEveryLeaf) {
    ShapeTable t(128);
    ASSERT_TRUE(t.table);
    t.AddRange(1, 128); // four full leaves
    ASSERT_EQ(t.Counts(), (std::vector<uint32_t>{32, 32, 32, 32}));
    iref<Table::Record> r = t.table->Records()->Item(33); // the first item of the second leaf
    ASSERT_TRUE(table_testing::Set(*r, 1, "0") && r->Store());
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    std::vector<uint32_t> expected = {33};
    for (uint32_t i = 1; i <= 128; ++i)
        if (i != 33)
            expected.push_back(i);
    kx_audit::Audit audit = t.Audit();
    EXPECT_EQ(audit.error, "");
    EXPECT_EQ(audit.items[0], expected);
    EXPECT_EQ(t.Index().PositionOfItem(33), 1);
}
