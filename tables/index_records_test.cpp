// Records in key order through an index's collection, ranges over leading key fields, and locators that find the
// same index (and range) in another table of the same structure.
#include "tables/dtable.h"
#include "tables/dtable_index.h"
#include "tables/dtable_index_records.h"
#include "tables/dtable_indexes.h"
#include "tables/index_testing.h"
#include "tables/ktbl.h"
#include "tables/kx_audit_testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using index_testing::KeyedTable;
using table_testing::Set;
using table_testing::Text;

// N (Number) and Name (Text); index 4 "ByN" over N then Name, index 9 "ByName" (Unique) over Name.
struct OrderedTable : KeyedTable {
    explicit OrderedTable(const char *byN = "ByN", uint32_t pageSize = 2048)
        : KeyedTable({ktbl_testing::Field(1, "N", ktbl::kNumber, 8), ktbl_testing::Field(2, "Name", ktbl::kText, 8)},
                     {{4, byN, 0, {0, 1}}, {9, "ByName", 0, {1}, ktbl::kIndexUnique}}) {
        if (table && pageSize != 2048)
            Repage(pageSize);
    }
    bool Add(const std::string &n, const std::string &name) {
        iref<Table::Record> r = table->Records()->Append();
        return Set(*r, 1, n) && Set(*r, 2, name) && r->Store();
    }
    iref<Table::Index> ByN() { return table->Indexes()->ItemById(4); }
};

// The names of a collection's records, in its order, walking with Next.
std::string Walk(Table::RecordsCollection *records) {
    std::string out;
    for (iref<Table::Record> r = records->First(); r; r = r->Next())
        out += Text(*r, 2) + " ";
    return out;
}

TEST(IndexRecords, AnIndexCollectionWalksInKeyOrder) {
    OrderedTable t;
    ASSERT_TRUE(t.table);
    for (auto [n, name] :
         std::vector<std::pair<const char *, const char *>>{{"5", "e"}, {"1", "a"}, {"5", "b"}, {"3", "c"}, {"9", "d"}})
        ASSERT_TRUE(t.Add(n, name));
    iref<Table::Index> index = t.ByN();
    ASSERT_TRUE(index);
    Table::RecordsCollection *records = index->Records();
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->Count(), 5u);
    EXPECT_EQ(Walk(records), "a c b e d ");
    EXPECT_EQ(Text(*records->Item(1), 2), "a");
    EXPECT_FALSE(records->Item(6));
    EXPECT_FALSE(records->Item(0));
    iref<Table::Record> last = records->Last();
    EXPECT_TRUE(last->IsLast());
    EXPECT_FALSE(last->Next());
    EXPECT_EQ(Text(*last->Prev(), 2), "e");
    EXPECT_EQ(records->PositionOf(records->Item(3).Get()), 3u);
    // A physical record converts to its place in key order.
    iref<Table::Record> physical = t.table->Records()->Item(4); // "c"
    iref<Table::Record> converted = records->Convert(physical.Get());
    ASSERT_TRUE(converted);
    EXPECT_EQ(records->PositionOf(converted.Get()), 2u);
    EXPECT_EQ(Walk(t.table->Indexes()->ItemById(9)->Records()), "a b c d e ");

    // Moves from a position: the first, back, on, the last; nothing from the last position or off the ends.
    auto *ix = static_cast<DTable::IndexesCollection::Index *>(index.Get());
    struct Move {
        int64_t from;
        int how;
        int64_t step;
        const char *name; // "" for none
    } moves[] = {{2, 0, 0, "a"}, {4, 1, 2, "c"}, {1, 1, 2, ""}, {1, 2, 2, "b"},
                 {2, 3, 0, "d"}, {5, 0, 0, ""},  {3, 2, 5, ""}};
    for (const Move &m : moves) {
        iref<Table::Record> r = ix->Move(m.from, m.how, m.step);
        EXPECT_EQ(r ? Text(*r, 2) : std::string(), m.name) << m.from << " " << m.how << " " << m.step;
    }
}

TEST(IndexRecords, AppendsThroughAnIndexAndNoInserts) {
    OrderedTable t;
    ASSERT_TRUE(t.table);
    ASSERT_TRUE(t.Add("2", "b") && t.Add("4", "d"));
    iref<Table::Index> byN = t.ByN();
    Table::RecordsCollection *records = byN->Records();
    EXPECT_FALSE(records->Insert(3));
    EXPECT_FALSE(records->Insert(1));
    iref<Table::Record> fresh = records->Append();
    ASSERT_TRUE(Set(*fresh, 1, "3") && Set(*fresh, 2, "c") && fresh->Store());
    EXPECT_EQ(t.table->Records()->Count(), 3u);
    EXPECT_EQ(Walk(records), "b c d ");
    EXPECT_EQ(Walk(t.table->Indexes()->ItemById(9)->Records()), "b c d ");
    // A stored key that moves the record: it is found at its new place.
    ASSERT_TRUE(Set(*fresh, 1, "9") && fresh->Store());
    EXPECT_EQ(records->PositionOf(fresh.Get()), 3u);
    EXPECT_EQ(Walk(records), "b d c ");
}

TEST(IndexRecords, RemoveThroughAnIndexLeavesTheRow) {
    OrderedTable t;
    ASSERT_TRUE(t.table);
    ASSERT_TRUE(t.Add("1", "a") && t.Add("2", "b") && t.Add("3", "c"));
    iref<Table::Index> byN = t.ByN();
    Table::RecordsCollection *records = byN->Records();
    ASSERT_TRUE(records->Item(2)->Remove());
    EXPECT_EQ(t.table->Records()->Count(), 3u);
    EXPECT_EQ(Walk(records), "a c ");
    EXPECT_EQ(Walk(t.table->Indexes()->ItemById(9)->Records()), "a c ");
    EXPECT_NO_THROW(t.table->Indexes()->Check());
    // A rebuild takes the row back.
    ASSERT_TRUE(t.table->Indexes()->Rebuild());
    EXPECT_EQ(Walk(records), "a b c ");
}

// Limits from a blank record of the table holding N (and Name).
iref<Table::Record> Limit(OrderedTable &t, const char *n, const char *name = "") {
    iref<Table::Record> r = t.table->Records()->Blank();
    Set(*r, 1, n);
    Set(*r, 2, name);
    return r;
}

TEST(IndexRecords, ARangeOverOneValueHoldsExactlyItsRecords) {
    OrderedTable t("ByN", 128); // runs of equal values cross leaves
    ASSERT_TRUE(t.table);
    std::string expected;
    for (int i = 0; i < 120; ++i) {
        int n = i % 3 == 0 ? 5 : i % 7;
        std::string name = "r" + std::to_string(1000 + i);
        ASSERT_TRUE(t.Add(std::to_string(n), name));
        if (n == 5)
            expected += name + " ";
    }
    iref<Table::Record> low = Limit(t, "5"), high = Limit(t, "5");
    iref<Table::Index> range = t.ByN()->Range(low.Get(), 1, high.Get(), 1);
    ASSERT_TRUE(range);
    auto *r = static_cast<DTable::IndexesCollection::IndexRange *>(range.Get());
    Table::RecordsCollection *records = range->Records();
    EXPECT_EQ(Walk(records), expected);
    EXPECT_EQ(records->Count(), 40u + 17u - 6u); // every third, and the others that are 5 mod 7
    iref<Table::Record> first = records->Item(1);
    EXPECT_EQ(records->PositionOf(first.Get()), 1u);
    EXPECT_TRUE(first->IsFirst());
    EXPECT_EQ(Text(*records->Item(records->Count()), 2) + " ", expected.substr(expected.size() - 6));
    EXPECT_FALSE(records->Item(records->Count() + 1));
    // Positions within the range, by the full comparison and the range test.
    iref<Table::Record> physical = t.table->Records()->Item(1); // N = 5, the first
    EXPECT_EQ(r->PositionOfItem(1), 1);
    EXPECT_EQ(records->PositionOf(records->Convert(physical.Get()).Get()), 1u);
    EXPECT_EQ(r->PositionOfItem(2), -1) << "N = 1 is outside";
    EXPECT_TRUE(r->Contains(physical.Get()));
    EXPECT_EQ(range->Name(), t.ByN()->Name());
    EXPECT_EQ(range->Id(), 4u);

    // A limit value no record holds: an empty range.
    iref<Table::Record> none = Limit(t, "4.5");
    iref<Table::Index> empty = t.ByN()->Range(none.Get(), 1, none.Get(), 1);
    auto *e = static_cast<DTable::IndexesCollection::IndexRange *>(empty.Get());
    EXPECT_EQ(e->RangeCount(), 0u);
    EXPECT_EQ(e->Start(), -1);
    EXPECT_FALSE(empty->Records()->First());
    // From 1 to 3 over one field.
    iref<Table::Record> one = Limit(t, "1"), three = Limit(t, "3");
    iref<Table::Index> span = range->Range(one.Get(), 1, three.Get(), 1);
    ASSERT_TRUE(span);
    uint32_t count = 0;
    for (int i = 0; i < 120; ++i)
        if (i % 3 != 0 && i % 7 >= 1 && i % 7 <= 3)
            ++count;
    EXPECT_EQ(span->Records()->Count(), count);
    // Limits of another table make no range.
    OrderedTable other;
    iref<Table::Record> foreign = Limit(other, "5");
    EXPECT_FALSE(t.ByN()->Range(foreign.Get(), 1, foreign.Get(), 1));
}

TEST(IndexRecords, LocatorsFindTheIndexInATableOfTheSameStructure) {
    OrderedTable t, copy, renamed("ByNumber");
    ASSERT_TRUE(t.table && copy.table && renamed.table);
    for (OrderedTable *x : {&t, &copy, &renamed})
        ASSERT_TRUE(x->Add("2", "b") && x->Add("1", "a") && x->Add("2", "c"));
    iref<Table::Index> byN = t.ByN();
    iref<RecordsLocator> locator = byN->Records()->Locator();
    ASSERT_TRUE(locator);
    iref<Table::Index> found;
    Table::RecordsCollection *records = locator->Locate(copy.table.Get(), &found);
    ASSERT_NE(records, nullptr);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Id(), 4u);
    EXPECT_EQ(Walk(records), "a b c ");
    EXPECT_NE(locator->Locate(copy.table.Get(), nullptr), nullptr) << "the table's own index serves";
    EXPECT_EQ(locator->Locate(renamed.table.Get(), &found), nullptr) << "another name";
    EXPECT_FALSE(found);
    EXPECT_EQ(locator->Locate(nullptr, &found), nullptr);

    iref<Table::Record> two = Limit(t, "2");
    iref<Table::Index> range = t.ByN()->Range(two.Get(), 1, two.Get(), 1);
    iref<RecordsLocator> rangeLocator = range->Records()->Locator();
    iref<Table::Index> foundRange;
    Table::RecordsCollection *inCopy = rangeLocator->Locate(copy.table.Get(), &foundRange);
    ASSERT_NE(inCopy, nullptr);
    ASSERT_TRUE(foundRange);
    EXPECT_EQ(Walk(inCopy), "b c ");
    EXPECT_EQ(rangeLocator->Locate(renamed.table.Get(), &foundRange), nullptr);
}

} // namespace
