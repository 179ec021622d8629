// The tree code over an index file held in memory and an index whose keys are a table of numbers by item.
#include "appframe/vtfile/fileexceptions.h"
#include "tables/indexing/directory_frame.h"
#include "tables/indexing/items_array_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Keeps pages as byte vectors and counts transfers, so tests can alter bytes directly and assert
// how often the tree code reads or writes.
class MemoryIndexFile : public IndexFile {
  public:
    // Two zeroed pages come first, so the first page a test allocates is number 2; the damage
    // cases and the expected dump texts depend on that.
    explicit MemoryIndexFile(uint32_t pageSize) : IndexFile(pageSize, string("mem.KX")), pages(2) {
        for (auto &p : pages)
            p.assign(pageSize, 0);
    }
    uint32_t AllocatePage(PageFrame *frame) override {
        pages.emplace_back(pageSize, 0);
        uint32_t n = static_cast<uint32_t>(pages.size() - 1);
        if (frame)
            frame->SetPage(n);
        return n;
    }
    // The number is noted, but the bytes stay and the page is not handed out again.
    void FreePage(uint32_t page) override { freed.push_back(page); }
    bool ReadPage(uint32_t page, void *buffer) override {
        // Counted before the range test, so a failed read counts too; WritePage counts successes
        // alone.
        ++reads;
        // Cleared before the range test, so that a failed read leaves zeros as the interface
        // demands.
        std::memset(buffer, 0, pageSize);
        if (page >= pages.size())
            return false;
        std::memcpy(buffer, pages[page].data(), pageSize);
        return true;
    }
    bool WritePage(uint32_t page, const void *buffer) override {
        if (page >= pages.size())
            return false;
        std::memcpy(pages[page].data(), buffer, pageSize);
        ++writes;
        return true;
    }
    bool Lock(bool) override { return true; }
    bool Unlock() override { return true; }
    // This becomes the limit of a CheckWalk, with the two leading pages included.
    uint32_t PagesInFile() override { return static_cast<uint32_t>(pages.size()); }

    std::vector<std::vector<uint8_t>> pages;
    std::vector<uint32_t> freed;
    int reads = 0, writes = 0;
};

// Items are record numbers 1..n with the key keys[item]; kx::kNoItem is the search key.
class NumberIndex : public IndexFrame {
  public:
    NumberIndex(IndexFile *file, bool unique) : IndexFrame(file), unique(unique) {}
    int Compare(uint32_t a, uint32_t b) override {
        ++comparisons;
        int x = Key(a), y = Key(b);
        int c = x < y ? -1 : x > y ? 1 : 0;
        // Record numbers break ties, so different items with equal keys stay distinct. The search
        // key is exempt, or it could not match a run of equal keys.
        if (c == 0 && !unique && a != kx::kNoItem && b != kx::kNoItem)
            c = a < b ? -1 : a > b ? 1 : 0;
        return c;
    }
    string Describe() override { return string("Numbers [1]"); }
    void PrintItem(std::ostream &out, uint32_t item) override { out << " <" << item << "=" << Key(item) << ">"; }

    int Key(uint32_t item) {
        if (item == kx::kNoItem)
            return searchKey;
        auto at = keys.find(item);
        // An item without a key raises like a damaged index, which is how the case with item 77
        // fails its check.
        if (at == keys.end())
            file->Corrupted();
        return at->second;
    }
    std::map<uint32_t, int> keys;
    int searchKey = 0;
    bool unique;
    int comparisons = 0;
};

// Builds small trees bottom up: leaves first, then directories from the descriptors returned for
// them. The bytes go straight into the file, so frames made afterwards read them through ReadPage.
struct Tree {
    explicit Tree(uint32_t pageSize = 128, bool unique = false) : file(pageSize), index(&file, unique) {}

    // A leaf over items whose keys are given (item numbers counted up from `first`).
    KX_PageDesc Leaf(const std::vector<int> &keys) {
        // Numbers run on from next, so a second leaf continues where the first ended.
        std::vector<uint32_t> items;
        for (int k : keys) {
            index.keys[next] = k;
            items.push_back(next++);
        }
        return LeafOf(items);
    }
    // A page takes at most pageSize / 4 items, 32 for the default of 128 bytes.
    KX_PageDesc LeafOf(const std::vector<uint32_t> &items) {
        uint32_t page = file.AllocatePage(nullptr);
        std::memcpy(file.pages[page].data(), items.data(), 4 * items.size());
        return {items.empty() ? 0 : items.front(), uint32_t(items.size()), items.empty() ? 0 : items.back(), page};
    }
    KX_PageDesc Directory(const std::vector<KX_PageDesc> &entries) {
        uint32_t page = file.AllocatePage(nullptr);
        std::memcpy(file.pages[page].data(), entries.data(), 16 * entries.size());
        // A directory's count covers its whole subtree, so the children's counts are added up.
        uint32_t count = 0;
        for (const KX_PageDesc &e : entries)
            count += e.itemCount;
        return {entries.empty() ? 0 : entries.front().firstItem, count, uint32_t(entries.size()), page};
    }
    int64_t Find(DataPageFrame &frame, int key, bool firstMatch, bool leftmost) {
        // Find takes an item number, so the key travels in searchKey and kNoItem refers to it.
        index.searchKey = key;
        return frame.Find(kx::kNoItem, 0, 0xFFFFFFFFu, firstMatch, leftmost);
    }

    MemoryIndexFile file;
    NumberIndex index;
    uint32_t next = 1;
};

// Items 1 to 6 fill slots 0 to 5, with key 2 in slots 1 to 3. Keys 0, 4 and 6 miss below, between
// and above the stored keys.
TEST(LeafFind, RunsOfEqualKeysAndMisses) {
    Tree t;
    KX_PageDesc d = t.Leaf({1, 2, 2, 2, 3, 5});
    ItemsArrayFrame leaf(&t.index, &d);
    struct Case {
        int key;
        bool firstMatch, leftmost;
        int64_t expected;
    } cases[] = {
        {2, false, true, 1},  {2, false, false, 3}, {1, false, true, 0}, {5, false, false, 5},
        {0, false, true, -1}, {4, false, true, -1}, {6, true, true, -1}, {3, true, true, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(t.Find(leaf, c.key, c.firstMatch, c.leftmost), c.expected) << c.key;
    // With firstMatch the search stops at whichever equal slot it probes first, so the whole run
    // is accepted.
    int64_t any = t.Find(leaf, 2, true, true);
    EXPECT_TRUE(any >= 1 && any <= 3);
    // Items find themselves (the tie-break makes them distinct); the range limits the slots searched.
    EXPECT_EQ(leaf.Find(3, 0, 0xFFFFFFFFu, true, true), 2);
    // Item 3 sits in slot 2, just before this range, and item 5 in slot 4, just after the next
    // one.
    EXPECT_EQ(leaf.Find(3, 3, 0xFFFFFFFFu, true, true), -1);
    EXPECT_EQ(leaf.Find(5, 0, 3, true, true), -1);
    EXPECT_EQ(leaf.ItemAt(0), 1u);
    EXPECT_EQ(leaf.ItemAt(5), 6u);
    EXPECT_EQ(leaf.ItemAt(6), kx::kNoItem);
    EXPECT_EQ(leaf.Next(2), 3u);
    EXPECT_EQ(leaf.Next(6), kx::kNoItem);
    // Item 50 shares key 2 with three slots, but the tie-break ranks it after them, so it equals
    // none.
    t.index.keys[50] = 2;
    EXPECT_EQ(leaf.Next(50), kx::kNoItem) << "an item the leaf does not hold";
}

TEST(ChildForFind, SmallerThanEveryFirstItem) {
    Tree t;
    KX_PageDesc a = t.Leaf({10, 11}), b = t.Leaf({20, 21}), c = t.Leaf({30, 31});
    struct Case {
        std::vector<KX_PageDesc> entries;
        int key;
        // The entry chosen, and the key's position in the subtree. They are separate results: 15
        // leads to entry 0 but is missing there, while 21 leads to entry 1 and is found at 2 + 1 =
        // 3.
        int64_t child, found;
    } cases[] = {
        {{a}, 1, 0, -1},        {{a, b}, 1, -1, -1},   {{a, b}, 15, 0, -1},    {{a, b}, 11, 0, 1},
        {{a, b}, 20, 1, 2},     {{a, b}, 25, 1, -1},   {{a, b, c}, 25, 1, -1}, {{a, b, c}, 30, 2, 4},
        {{a, b, c}, 99, 2, -1}, {{a, b, c}, 10, 0, 0}, {{a, b, c}, 21, 1, 3},
    };
    for (const Case &k : cases) {
        KX_PageDesc d = t.Directory(k.entries);
        DirectoryFrame dir(&t.index, 1, &d);
        t.index.searchKey = k.key;
        // Key 1 over a lone entry gives child 0, since no comparison is made; over two entries it
        // gives -1.
        EXPECT_EQ(dir.ChildForFind(kx::kNoItem, true, true), k.child) << k.key << " over " << k.entries.size();
        EXPECT_EQ(dir.Find(kx::kNoItem, 0, 0xFFFFFFFFu, true, true), k.found) << k.key;
    }
}

TEST(DirectoryFind, ChildThatDoesNotHoldTheItem) {
    Tree t;
    KX_PageDesc a = t.Leaf({1, 3}), b = t.Leaf({7, 9});
    KX_PageDesc d = t.Directory({a, b});
    DirectoryFrame dir(&t.index, 1, &d);
    // Key 5 is below b's first key 7, so leaf a is searched and has no match.
    EXPECT_EQ(t.Find(dir, 5, true, true), -1);
    EXPECT_EQ(t.Find(dir, 9, true, true), 3);
    EXPECT_EQ(t.Find(dir, 7, true, true), 2);
    EXPECT_EQ(dir.Next(1), 2u);
    // Item 2 ends leaf a; item 3 in leaf b is not looked for.
    EXPECT_EQ(dir.Next(2), kx::kNoItem) << "Next stays in one leaf";
}

TEST(DirectoryFind, LeftmostAndRightmostRunsInsideOneLeaf) {
    Tree t;
    KX_PageDesc a = t.Leaf({1, 2, 2}), b = t.Leaf({4, 4, 4, 4, 6}), c = t.Leaf({8});
    KX_PageDesc d = t.Directory({a, b, c});
    DirectoryFrame dir(&t.index, 1, &d);
    // Leaf b starts at position 3, so its run of 4s covers positions 3 to 6.
    EXPECT_EQ(t.Find(dir, 4, false, true), 3);
    EXPECT_EQ(t.Find(dir, 4, false, false), 6);
    EXPECT_EQ(t.Find(dir, 8, false, true), 8);
    // The three entries narrow down to entry 0, so this miss comes from the leaf and not from
    // ChildForFind.
    EXPECT_EQ(t.Find(dir, 0, false, true), -1);
}

TEST(PositionalAccess, EndsOfATwoLevelTree) {
    Tree t;
    std::vector<KX_PageDesc> lower;
    for (int d = 0; d < 3; ++d) {
        // Two leaves of three items make six per lower directory, with keys rising in step with
        // the item numbers.
        std::vector<KX_PageDesc> leaves;
        for (int l = 0; l < 2; ++l)
            leaves.push_back(t.Leaf({d * 100 + l * 10, d * 100 + l * 10 + 1, d * 100 + l * 10 + 2}));
        lower.push_back(t.Directory(leaves));
    }
    KX_PageDesc root = t.Directory(lower);
    DirectoryFrame dir(&t.index, 2, &root);
    EXPECT_EQ(dir.Desc().itemCount, 18u);
    EXPECT_EQ(dir.ItemAt(0), 1u);
    // The first lower directory holds six items, so position 7 is position 1 of the second.
    EXPECT_EQ(dir.ItemAt(7), 8u);
    EXPECT_EQ(dir.ItemAt(17), 18u);
    EXPECT_EQ(dir.ItemAt(18), kx::kNoItem);
    EXPECT_EQ(dir.ItemsBefore(2), 12u);
    // The running totals are 6, 12 and 18, so 11 falls to the second entry and 18 is past the end.
    EXPECT_EQ(dir.ChildAtPosition(11), 1);
    EXPECT_EQ(dir.ChildAtPosition(18), -1);
    // Items were numbered from 1 in index order, so an item's position is its number less one.
    for (uint32_t item = 1; item <= 18; ++item)
        EXPECT_EQ(dir.Find(item, 0, 0xFFFFFFFFu, true, true), int64_t(item) - 1);
    EXPECT_NO_THROW(dir.Check());
    EXPECT_EQ(t.file.writes, 0) << "reading writes nothing back";
}

TEST(SlotArithmetic, DescriptorsFollowTheSlots) {
    Tree t;
    // Without a descriptor the frame has no page and starts empty, so these edits stay in memory.
    ItemsArrayFrame leaf(&t.index);
    EXPECT_EQ(leaf.Page(), 0u);
    uint32_t items[] = {5, 6, 7};
    leaf.InsertSlots(items, 0, 2); // 5 6
    EXPECT_EQ(leaf.Desc().firstItem, 5u);
    EXPECT_EQ(leaf.Desc().lastOrEntries, 6u);
    leaf.Append(&items[2]); // 5 6 7
    EXPECT_EQ(leaf.Desc().lastOrEntries, 7u);
    // Slot edits do not check the order. This one is before the end, so the last item is not read
    // again.
    leaf.InsertSlots(&items[2], 1, 1); // 5 7 6 7
    EXPECT_EQ(leaf.Desc().itemCount, 4u);
    EXPECT_EQ(leaf.Desc().lastOrEntries, 7u);
    // The removed slots reach the end, so the last item is taken from slot 1, which also holds 7.
    leaf.RemoveSlots(2, 2); // 5 7
    EXPECT_EQ(leaf.Desc().lastOrEntries, 7u);
    leaf.RemoveSlots(0, 1); // 7
    EXPECT_EQ(leaf.Desc().firstItem, 7u);
    leaf.RemoveSlots(0, 0);
    EXPECT_EQ(leaf.Count(), 1u);
    EXPECT_TRUE(leaf.IsChanged());
    leaf.ClearChanged();
    std::vector<uint32_t> full(33, 1);
    // One of the 32 slots is in use, so 31 are free and 32 more cannot fit.
    EXPECT_THROW(leaf.InsertSlots(full.data(), 0, 32), IndexCorrupted) << "32 slots in a page of 128 bytes";

    DirectoryFrame dir(&t.index, 1);
    // Each entry gives first item, item count, last item and page. Pages 9 and 10 do not exist
    // here, which is harmless because slot edits load no child.
    KX_PageDesc e[2] = {{1, 4, 3, 9}, {5, 6, 8, 10}};
    dir.InsertSlots(e, 0, 2);
    EXPECT_EQ(dir.Desc().itemCount, 10u);
    EXPECT_EQ(dir.Desc().lastOrEntries, 2u);
    EXPECT_EQ(dir.Desc().firstItem, 1u);
    // Entry 0 takes its 4 items with it, leaving 10 - 4 = 6.
    dir.RemoveSlots(0, 1);
    EXPECT_EQ(dir.Desc().itemCount, 6u);
    EXPECT_EQ(dir.Desc().firstItem, 5u);
    EXPECT_EQ(dir.Capacity(), 8u);
    dir.ClearChanged();
}

// Each case starts with items 1 to 3 on page 2 and items 4 and 5 on page 3, under a root on page
// 4.
TEST(TreeCheck, SoundTreesPassBrokenOnesRaise) {
    struct Case {
        const char *what;
        uint32_t depth;
        // Runs before the frame is made, because the frame copies the root descriptor and reads
        // its page on construction.
        void (*damage)(Tree &, KX_PageDesc &root);
    } cases[] = {
        {"sound", 1, [](Tree &, KX_PageDesc &) {}},
        {"leaf whose last slot is not its last item", 1,
         [](Tree &t, KX_PageDesc &root) {
             auto *e = reinterpret_cast<KX_PageDesc *>(t.file.pages[root.page].data());
             // The entry now claims item 4 as the last, while the leaf ends with item 5.
             e[1].lastOrEntries = e[1].firstItem;
         }},
        {"counts that do not add up", 1, [](Tree &, KX_PageDesc &root) { root.itemCount += 1; }},
        {"items out of order", 1,
         [](Tree &t, KX_PageDesc &) {
             auto *items = reinterpret_cast<uint32_t *>(t.file.pages[2].data());
             // Slot 0 now holds item 2 while the entry still says 1, so the comparison of the ends
             // raises before the order loop runs.
             std::swap(items[0], items[1]);
         }},
        {"first item of the directory", 1, [](Tree &, KX_PageDesc &root) { root.firstItem = 2; }},
        {"children out of order", 1,
         [](Tree &t, KX_PageDesc &root) {
             auto *e = reinterpret_cast<KX_PageDesc *>(t.file.pages[root.page].data());
             std::swap(e[0], e[1]);
             // Keeps the root in agreement with its new entry 0, so that the check gets as far as
             // comparing neighbouring entries.
             root.firstItem = e[0].firstItem;
         }},
        {"more entries than a page holds", 1, [](Tree &, KX_PageDesc &root) { root.lastOrEntries = 9; }},
        {"leaf count beyond its page", 1,
         [](Tree &t, KX_PageDesc &root) {
             auto *e = reinterpret_cast<KX_PageDesc *>(t.file.pages[root.page].data());
             e[0].itemCount = 40;
             // Entry 0 went from 3 items to 40, so adding 37 keeps the total right and leaves the
             // leaf's capacity of 32 as the broken rule.
             root.itemCount += 37;
         }},
        {"a directory of depth 0", 0, [](Tree &, KX_PageDesc &) {}},
        {"a page named twice", 1,
         [](Tree &t, KX_PageDesc &root) {
             auto *e = reinterpret_cast<KX_PageDesc *>(t.file.pages[root.page].data());
             // Page 2 is visited a second time, which raises before the totals are compared.
             e[1] = e[0];
             e[1].firstItem = e[0].firstItem;
         }},
        {"an item the table does not have", 1,
         [](Tree &t, KX_PageDesc &) { reinterpret_cast<uint32_t *>(t.file.pages[2].data())[1] = 77; }},
    };
    for (const Case &c : cases) {
        // A fresh tree per case keeps damage from carrying over.
        Tree t;
        KX_PageDesc a = t.Leaf({1, 2, 3}), b = t.Leaf({4, 5});
        KX_PageDesc root = t.Directory({a, b});
        c.damage(t, root);
        DirectoryFrame dir(&t.index, c.depth, &root);
        if (std::string(c.what) == "sound")
            EXPECT_NO_THROW(dir.Check());
        else
            EXPECT_THROW(dir.Check(), IndexCorrupted) << c.what;
    }
}

// Hostile pages: every walk ends, bounded by the depth limit and the pages the file holds.
TEST(TreeCheck, CyclesAndDeepTreesEnd) {
    Tree t;
    KX_PageDesc leaf = t.Leaf({1, 2});
    // A directory whose eight entries name its own page: no leaf lies below it, so the depth given
    // to the frame is what ends a descent.
    uint32_t self = t.file.AllocatePage(nullptr);
    auto *e = reinterpret_cast<KX_PageDesc *>(t.file.pages[self].data());
    for (int i = 0; i < 8; ++i)
        e[i] = {1, 2, 8, self};
    KX_PageDesc root = {1, 2, 8, self};
    // 64 is the deepest depth accepted and 65 the first refused; the last value is the largest a
    // stored depth can have.
    for (uint32_t depth : {2u, 64u, 65u, 1000u, 0xFFFFFFFFu}) {
        DirectoryFrame dir(&t.index, depth, &root);
        // At depths 2 and 64 the repeated page raises; beyond the limit the depth itself does.
        EXPECT_THROW(dir.Check(), IndexCorrupted) << depth;
        // Within the depth limit the walks read the same page as each level and end at the bottom.
        t.file.reads = 0;
        uint32_t item = dir.ItemAt(1);
        int64_t found = dir.Find(1, 0, 0xFFFFFFFFu, true, true);
        uint32_t next = dir.Next(1);
        // Three walks, each loading at most one page per level.
        EXPECT_LE(t.file.reads, 3 * 64) << depth;
        if (depth > DataPageFrame::kMaxDepth) {
            // A refused depth ends the call before a child is loaded.
            EXPECT_EQ(item, kx::kNoItem) << depth;
            EXPECT_EQ(found, -1) << depth;
            EXPECT_EQ(next, kx::kNoItem) << depth;
        }
    }
    // A page beyond the end reads as zeros: item 0 is no record.
    KX_PageDesc far = {1, 2, 2, 5000};
    KX_PageDesc top = t.Directory({far});
    DirectoryFrame dir(&t.index, 1, &top);
    // The entry claims two items, so position 0 is accepted and the zeroed slot is returned.
    EXPECT_EQ(dir.ItemAt(0), 0u);
    // The zeroed slot 0 does not match the entry's first item 1.
    EXPECT_THROW(dir.Check(), IndexCorrupted);
    (void)leaf;
}

TEST(TreeDump, LeafAndDepthOneDirectory) {
    Tree t;
    KX_PageDesc a = t.Leaf({10, 20}), b = t.Leaf({30});
    KX_PageDesc root = t.Directory({a, b});
    DirectoryFrame dir(&t.index, 1, &root);
    std::ostringstream out;
    dir.Dump(out);
    // Dump starts each entry with a line break and DumpSlot ends with one, which gives the empty
    // lines. The doubled spaces arise because PrintItem begins with a space.
    EXPECT_EQ(out.str(), "DirectoryFrame Page #4 (depth 1, contains 2 entries, root for 3 items)\n"
                         "First item:  <1=10>\n"
                         "Entry #0, first: <1=10>, item count:2, last: <2=20>, page #2\n"
                         "\n"
                         "Entry #1, first: <3=30>, item count:1, last: <3=30>, page #3\n"
                         "\n");
    ItemsArrayFrame leaf(&t.index, &a);
    std::ostringstream text;
    leaf.Dump(text);
    // Slot numbers are padded to 3 places and items to 10.
    EXPECT_EQ(text.str(), "ItemsArrayFrame Page #2 (contains 2 items)\n"
                          "First item:  <1=10>\n"
                          "Last  item:  <2=20>\n"
                          "Items:\n"
                          "  0[         1]: <1=10>\n"
                          "  1[         2]: <2=20>\n");
    // One level up the same descriptor field is an entry count, so the text shows root's 2 entries
    // where a leaf would show its last item.
    KX_PageDesc upper = t.Directory({root});
    DirectoryFrame two(&t.index, 2, &upper);
    std::ostringstream deep;
    two.DumpSlot(deep, 0);
    EXPECT_EQ(deep.str(), "Entry #0, first: <1=10>, item count:3, entry count:2, page #4\n");
}

} // namespace
