// Trees written page by page into a table's index file, searched and checked through the index objects.
#include "appframe/vtfile/fileexceptions.h"
#include "tables/index_files.h"
#include "tables/index_testing.h"
#include "tables/kx_audit_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using index_testing::KeyedTable;
using index_testing::TreeWriter;

// The stream buffer iterators copy raw bytes without skipping whitespace, and a path that cannot
// be opened gives an empty vector. The audits work on these bytes, so they judge what has reached
// the file and not what the index objects hold in memory.
std::vector<uint8_t> FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A table of one Integer key and one Text field, with a non-unique index on the key.
struct KeyTable : KeyedTable {
    explicit KeyTable(uint32_t indexFlags = 0)
        : KeyedTable({ktbl_testing::Field(1, "Key", ktbl::kNumber, 4, ktbl::kNumberInteger),
                      ktbl_testing::Field(2, "Name", ktbl::kText, 8)},
                     {{7, "ByKey", 0, {0}, indexFlags}}) {}
    // The result is the new record's number, or 0 when the store is refused.
    uint32_t Add(int32_t key) { return AppendValue(1, key); }
};

TEST(IndexTree, NewIndexGetsItsRootOnTheFirstWrite) {
    KeyTable t;
    ASSERT_TRUE(t.table);
    auto &index = t.Index();
    EXPECT_EQ(index.ItemCount(), 0u);
    EXPECT_EQ(index.ItemAt(1), kx::kNoItem);
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    EXPECT_EQ(t.D().File().Size() > 0, true);
    int64_t before = t.File().File().Size();
    EXPECT_EQ(before, 2 * 2048) << "reading an index without a tree writes nothing";
    {
        // Taking the reference with `true` gives an index without a tree its root. The two pages
        // already there are 0 and 1, so the root lands on page 2. The block ends the reference
        // before the header is read back.
        DTable::IndexesCollection::Index::RootRef ref(&index, true);
        ASSERT_TRUE(ref.Root());
        EXPECT_EQ(ref.Root()->Page(), 2u);
        EXPECT_EQ(ref.Root()->Depth(), 1u);
    }
    std::vector<uint8_t> header(2048);
    ASSERT_TRUE(t.File().ReadPage(1, header.data()));
    const auto *h = reinterpret_cast<const KX_IndexHeader *>(header.data());
    EXPECT_EQ(h->root.page, 2u);
    EXPECT_EQ(h->root.itemCount, 0u);
    EXPECT_EQ(h->depth, 1u);
    // The root adds one page to the two that were there: 3 * 2048 = 6144 bytes.
    EXPECT_EQ(t.File().File().Size(), 3 * 2048);
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    kx_audit::Audit audit = kx_audit::Check(FileBytes(t.IndexPath()));
    EXPECT_EQ(audit.error, "");
    EXPECT_EQ(audit.treePages, 1u);
}

TEST(IndexTree, ReplacingTheRootRenamesItInTheHeader) {
    KeyTable t;
    ASSERT_TRUE(t.table);
    for (int32_t k : {1, 2})
        t.Add(k);
    auto &index = t.Index();
    {
        DTable::IndexesCollection::Index::RootRef ref(&index, true);
        ASSERT_TRUE(ref.Root());
        DirectoryFrame *old = ref.Root();
        // The descriptor is copied while the old root is still the root; it becomes the only entry
        // of the new one.
        KX_PageDesc oldDesc = old->Desc();
        // The new root's depth is 2 because its entry names a directory of depth 1, not a leaf.
        iref<DirectoryFrame> fresh(new DirectoryFrame(&index, 2));
        t.File().AllocatePage(fresh.Get());
        fresh->InsertSlots(&oldDesc, 0, 1);
        fresh->Flush();
        ref.SetRoot(fresh);
        EXPECT_EQ(ref.Root(), fresh.Get());
    }
    std::vector<uint8_t> header(2048);
    ASSERT_TRUE(t.File().ReadPage(index.HeaderPage(), header.data()));
    const auto *h = reinterpret_cast<const KX_IndexHeader *>(header.data());
    EXPECT_EQ(h->depth, 2u);
    EXPECT_EQ(h->root.page, 3u);
    // In a directory's descriptor this field counts entries, where a leaf's descriptor holds the
    // last item. The new root has just the old root below it, hence 1.
    EXPECT_EQ(h->root.lastOrEntries, 1u);
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    std::vector<uint8_t> first(2048);
    // The page count lies in the parameter block, 256 bytes into page 0. It is current only once
    // the reference above has gone out of scope and its lock with it.
    ASSERT_TRUE(t.File().ReadPage(0, first.data()));
    EXPECT_EQ(reinterpret_cast<const KX_Params *>(first.data() + 256)->pageCount, 4u)
        << "written back by the last unlock";
    kx_audit::Audit audit = kx_audit::Check(FileBytes(t.IndexPath()));
    EXPECT_EQ(audit.error, "");
    EXPECT_EQ(audit.treePages, 2u);
}

// A sound two-level tree with known contents, which the tests below search, dump or damage.
struct WrittenTree : KeyTable {
    // Keys 10, 20, 20, 30, 40 in records 1..5; the tree holds them in key order in two leaves.
    WrittenTree() {
        // Records 1 to 5 get the keys 30, 20, 10, 20, 40, so key order is 3, 2, 4, 1, 5. Records 2
        // and 4 share the key 20 and stand in order of their numbers.
        for (int32_t k : {30, 20, 10, 20, 40})
            Add(k);
        TreeWriter w(File());
        // Leaves hold record numbers, not keys. They are written before the directory because it
        // is built from their descriptors, which carry the page numbers allocated here.
        left = w.Leaf({3, 2, 4});
        right = w.Leaf({1, 5});
        root = w.Directory({left, right});
        w.SetRoot(Index().HeaderPage(), root, 1);
    }
    // Kept so that a test can find the pages to damage, or change the root's descriptor and write
    // it to the header again.
    KX_PageDesc left, right, root;
};

TEST(IndexTree, SearchesThroughTheIndex) {
    WrittenTree t;
    ASSERT_TRUE(t.table);
    auto &index = t.Index();
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    EXPECT_EQ(index.ItemCount(), 5u);
    std::vector<uint32_t> order;
    for (uint32_t p = 1; p <= 5; ++p)
        order.push_back(index.ItemAt(p));
    EXPECT_EQ(order, (std::vector<uint32_t>{3, 2, 4, 1, 5}));
    EXPECT_EQ(index.ItemAt(0), kx::kNoItem);
    EXPECT_EQ(index.ItemAt(6), kx::kNoItem);
    // Positions count from 1, and the two lookups must be each other's inverse.
    for (uint32_t p = 1; p <= 5; ++p)
        EXPECT_EQ(index.PositionOfItem(order[p - 1]), int64_t(p));
    // Record 4 has the same key as record 2, at position 2, so the key alone would not settle the
    // answer 3.
    iref<Table::Record> stored = t.table->Records()->Item(4);
    EXPECT_EQ(index.PositionOfRecord(stored.Get()), 3) << "a stored record of a non-unique index by its number";
    iref<Table::Record> fresh = t.table->Records()->Append();
    // Only the lowest byte of the four-byte key is set. The rest of the new record is zero, so the
    // key reads as 40.
    static_cast<DTable::Record *>(fresh.Get())->Buffer().Data()[0] = 40;
    EXPECT_EQ(index.PositionOfRecord(fresh.Get()), 5) << "a new record by its values";
    static_cast<DTable::Record *>(fresh.Get())->Buffer().Data()[0] = 25;
    // The key 25 falls between 20 and 30, and a key that is not found gives -1. No record at all
    // gives 0 instead, so a caller must tell the two apart.
    EXPECT_EQ(index.PositionOfRecord(fresh.Get()), -1);
    EXPECT_EQ(index.PositionOfRecord(nullptr), 0);
    kx_audit::Audit audit = kx_audit::Check(FileBytes(t.IndexPath()));
    EXPECT_EQ(audit.error, "");
    ASSERT_EQ(audit.items.size(), 1u);
    EXPECT_EQ(audit.items[0], order) << "the reader sees the order the engine reads";
}

TEST(IndexTree, DumpOfADepthOneDirectory) {
    WrittenTree t;
    ASSERT_TRUE(t.table);
    DTable::IndexesCollection::Index::RootRef ref(&t.Index(), false);
    std::ostringstream out;
    ref.Root()->Dump(out);
    // The root's 5 items are the sum of its entries' counts, 3 and 2. Item numbers are padded to
    // ten characters, and the key shown beside each is the one stored in that record.
    EXPECT_EQ(out.str(), "DirectoryFrame Page #4 (depth 1, contains 2 entries, root for 5 items)\n"
                         "First item:  {         3}: Key[1]=10\n"
                         "Entry #0, first: {         3}: Key[1]=10, item count:3, last: {         4}: Key[1]=20, "
                         "page #2\n"
                         "\n"
                         "Entry #1, first: {         1}: Key[1]=30, item count:2, last: {         5}: Key[1]=40, "
                         "page #3\n"
                         "\n");
}

TEST(IndexTree, BrokenTreesRaiseIndexCorrupted) {
    struct Case {
        const char *what;
        // Each function damages a tree made for its case alone, through a writer that already
        // holds the lock.
        void (*damage)(WrittenTree &t, TreeWriter &w);
    } cases[] = {
        {"a leaf whose last slot is not its last item",
         [](WrittenTree &t, TreeWriter &w) { w.Poke(t.left.page, 8, 3); }},
        {"children's counts that do not add up",
         [](WrittenTree &t, TreeWriter &w) {
             // The leaves still hold 3 + 2 = 5 items while the header now claims 6.
             t.root.itemCount = 6;
             w.SetRoot(t.Index().HeaderPage(), t.root, 1);
         }},
        {"items out of key order",
         [](WrittenTree &t, TreeWriter &w) {
             // The first two slots are swapped, so key 20 comes before key 10. The directory entry
             // and the header are given the new first item as well, which leaves the key order as
             // the only thing wrong.
             w.Poke(t.left.page, 0, 2);
             w.Poke(t.left.page, 4, 3);
             w.Poke(t.root.page, 0, 2);
             t.root.firstItem = 2;
             w.SetRoot(t.Index().HeaderPage(), t.root, 1);
         }},
        {"more items than the table has records",
         [](WrittenTree &t, TreeWriter &w) {
             // Record 5 is listed two more times, which makes 3 + 2 + 2 = 7 items for five
             // records. `Directory` sums the counts, so the totals agree with each other.
             KX_PageDesc extra = w.Leaf({5, 5});
             KX_PageDesc root = w.Directory({t.left, t.right, extra});
             w.SetRoot(t.Index().HeaderPage(), root, 1);
         }},
        {"a record the table does not have", [](WrittenTree &t, TreeWriter &w) { w.Poke(t.right.page, 4, 6); }},
        {"a depth of 1000", [](WrittenTree &t, TreeWriter &w) { w.SetRoot(t.Index().HeaderPage(), t.root, 1000); }},
    };
    for (const Case &c : cases) {
        WrittenTree t;
        ASSERT_TRUE(t.table);
        {
            // The writer's block ends before the check, so its lock is released and the nesting
            // tested below is what the check itself left.
            TreeWriter w(t.File());
            c.damage(t, w);
        }
        try {
            t.table->Indexes()->Check();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const IndexCorrupted &e) {
            EXPECT_EQ(std::string(e.Message()), "Index corrupted: " + t.IndexPath()) << c.what;
        }
        EXPECT_EQ(t.File().Nesting(), 0u) << c.what << ": the lock is released on the way out";
    }
}

} // namespace

namespace {

// Damaged copies of a sound index file: each either is refused on opening with 0x2001000B or opens, and then
// every check, search and positional access ends in IndexCorrupted or an answer, never in another failure.
TEST(IndexTree, DamagedIndexFilesEndInTheirAnswers) {
    WrittenTree t;
    ASSERT_TRUE(t.table);
    const std::vector<uint8_t> good = FileBytes(t.IndexPath());
    // Copied out now because the table is released below, while every probe still needs them.
    const std::vector<DescriptorBytes> descriptors = t.D().Structure().indexes;
    const std::vector<KTBL_LinkFileDesc> links = t.D().Structure().links;
    t.table = iref<Table>();
    uint32_t seed = 12345;
    // The low bits of such a generator repeat after short cycles, so the lowest eight are dropped.
    // The fixed seed makes a failing variant repeatable.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    const uint32_t hostile[] = {0, 1, 2, 3, 5, 28, 127, 128, 1000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    int refused = 0, corrupted = 0, answered = 0;
    for (int variant = 0; variant < 300; ++variant) {
        std::vector<uint8_t> bytes = good;
        // Every tenth variant is cut short instead of poked. The remainder keeps the new length
        // below the full size, and it may be 0.
        if (variant % 10 == 9) {
            bytes.resize(next() % bytes.size());
        } else {
            for (int pokes = 1 + next() % 3; pokes > 0; --pokes) {
                // Mostly the parameter block, the index header and the tree's words.
                uint32_t regions[] = {256, 2048, 4096, 6144, 8192};
                // These are the parameter block, then the starts of pages 1 to 4: index header,
                // left leaf, right leaf and root. The poke hits one of the first eight words
                // there; in the root these are exactly its two 16-byte entries.
                size_t at = regions[next() % 5] + 4 * (next() % 8);
                // The 12 must match the length of `hostile`.
                uint32_t value = next() % 2 ? hostile[next() % 12] : next();
                std::memcpy(bytes.data() + at, &value, 4);
            }
        }
        {
            std::ofstream out(t.IndexPath(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        }
        SCOPED_TRACE(variant);
        // Opening the index file by itself first separates a refusal from damage that shows only
        // in use. The probe is let go before the table opens the same file.
        std::unique_ptr<DFile> probe(OpenIndexFile(nullptr, t.temp.path.c_str(), 0, links, descriptors));
        if (!probe) {
            EXPECT_EQ(os::LastError(), ktbl::kErrorIndexFileFormat);
            ++refused;
            continue;
        }
        probe.reset();
        iref<Table> table = OpenTable(nullptr, t.temp.path.c_str(), ktbl::kNoUser);
        ASSERT_TRUE(table);
        auto &indexes = static_cast<DTable *>(table.Get())->IndexesOfTable();
        try {
            indexes.Check();
            for (uint32_t i = 0; i < indexes.IndexCount(); ++i) {
                auto &index = indexes.IndexAt(i);
                // Positions 0 and 6 lie just outside the five items of the sound tree.
                for (uint32_t p = 0; p <= 6; ++p)
                    index.ItemAt(p);
                for (uint32_t r = 1; r <= 5; ++r)
                    index.PositionOfItem(r);
            }
            // Reached only if the check and every lookup returned. An exception of another type is
            // not caught here and fails the test.
            ++answered;
        } catch (const IndexCorrupted &) {
            ++corrupted;
        }
        EXPECT_EQ(indexes.FileObject()->Nesting(), 0u);
    }
    // Without these three the loop could pass although one of the outcomes never came up.
    EXPECT_GT(refused, 0);
    EXPECT_GT(corrupted, 0);
    EXPECT_GT(answered, 0);
}

} // namespace

namespace {

// The key check of a store reads the tree: a Unique key that the tree holds for another record refuses the store.
TEST(IndexTree, StoreRefusesAUniqueKeyTheTreeHolds) {
    KeyTable t(ktbl::kIndexUnique);
    ASSERT_TRUE(t.table);
    for (int32_t k : {30, 10})
        ASSERT_TRUE(t.Add(k));
    {
        TreeWriter w(t.File());
        // Record 2 has key 10 and record 1 has key 30, so key order is 2, 1.
        KX_PageDesc leaf = w.Leaf({2, 1});
        w.SetRoot(t.Index().HeaderPage(), w.Directory({leaf}), 1);
    }
    EXPECT_EQ(t.Add(10), 0u);
    EXPECT_EQ(LastRecordError(), ktbl::kErrorDuplicateKey);
    EXPECT_EQ(t.table->Records()->Count(), 2u);
    // The refused store used up no number, so this record becomes 3.
    EXPECT_EQ(t.Add(20), 3u) << "a key the tree does not hold";
    // The tree does hold key 30, but for record 1 itself, which is no duplicate.
    iref<Table::Record> own = t.table->Records()->Item(1);
    EXPECT_TRUE(own->Store()) << "a record keeping its own key";
    EXPECT_EQ(kx_audit::Check(FileBytes(t.IndexPath())).error, "");
}

} // namespace
