#include "tables/dtable_records.h"

#include "tables/dtable.h"
#include "tables/dtable_index.h"
#include "tables/dtable_indexes.h"
#include "tables/record_bulk.h"
#include "tables/table_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace table_testing;

constexpr uint32_t kR = 24; // three 8-byte numbers

std::vector<double> Column(Table &t) { return FirstColumn(t); }

// A new table at `path` with these fields and no indexes.
iref<Table> CreateWithFields(const std::string &path, const std::vector<KTBL_FieldDesc> &descs) {
    // The pointers refer into `descs`, which the caller keeps alive during the call. The loop
    // variable below has to be a reference: with a copy, the pointers would refer to a variable
    // that is gone after each step.
    std::vector<const KTBL_FieldDesc *> fields;
    for (const KTBL_FieldDesc &f : descs)
        fields.push_back(&f);
    return CreateTable(nullptr, path.c_str(), 0, fields.data(), static_cast<uint32_t>(fields.size()), nullptr, 0,
                       nullptr, 0);
}

// A table of three numbers holding rows with first fields 1..n.
struct NumbersTable {
    // Row i holds i, 10i and 100i in fields 201, 202 and 203, so row 3 is 3, 30, 300. The fixed
    // ratio lets a test tell from a single row whether its fields still belong together.
    explicit NumbersTable(uint32_t n = 0) : table(CreateThreeNumbers(temp.path, 0)) {
        for (uint32_t i = 1; i <= n; ++i)
            AppendRow(*table, i, 10 * i, 100 * i);
    }
    // An unchecked downcast: it relies on CreateThreeNumbers giving a DTable, and opens up the
    // file, header and record area that Table does not show.
    DTable &D() { return *static_cast<DTable *>(table.Get()); }
    int64_t Size() { return D().File().Size(); }
    int64_t Start() { return static_cast<int64_t>(D().RecordsStart()); }
    // Compared only as a difference, before and after an operation; its starting value depends on
    // how many rows the constructor stored.
    uint32_t Counter() { return D().Info().changeCount; }

    // Declared before `table` on purpose: members are built in this order and destroyed in
    // reverse, so the path exists when the table is created and outlives the table's handle.
    TempPath temp;
    iref<Table> table;
};

// The record area is 2 * 24 + 12 = 60 bytes, and floor(60 / 24) gives 2 rows. The append therefore
// becomes number 3 and starts at byte 48, over the partial row, and the area ends at exactly 72
// bytes.
TEST(Records, PartialTrailingRecordIsNotCountedAndAnAppendDropsIt) {
    NumbersTable t(2);
    // Truncate sets the size in either direction; here it lengthens the file by half a row.
    t.D().File().Truncate(t.Start() + 2 * kR + kR / 2);
    EXPECT_EQ(t.table->Records()->Count(), 2u);
    iref<Table::Record> r = t.table->Records()->Append();
    ASSERT_TRUE(Set(*r, 201, "3"));
    ASSERT_TRUE(r->Store());
    EXPECT_EQ(static_cast<DTable::Record *>(r.Get())->Number(), 3u);
    EXPECT_EQ(t.Size(), t.Start() + 3 * kR);
    EXPECT_EQ(Column(*t.table), (std::vector<double>{1, 2, 3}));
}

// Record objects taken before a size change are kept and asked again after it, which shows that
// Seek, Read, Next and Prev take the count afresh on each call.
TEST(Records, NeighboursAndPositionsFollowTheWholeRowsInTheFile) {
    NumbersTable t(3);
    Table::RecordsCollection &rows = *t.table->Records();
    iref<Table::Record> second = rows.Item(2), third = rows.Item(3);
    ASSERT_TRUE(second && third);
    EXPECT_EQ(Text(*second->Next(), 201), Text(*third, 201));
    // The third row loses its last bytes: the file holds two whole rows and a part.
    t.D().File().Truncate(t.Start() + 2 * kR + kR - 1);
    // The record area is now 71 bytes, and floor(71 / 24) is 2: record 2 has become the last one
    // and number 3 lies outside 1..2.
    EXPECT_FALSE(second->Next());
    EXPECT_TRUE(second->Seek());
    EXPECT_FALSE(third->Seek());
    EXPECT_FALSE(third->Read());
    EXPECT_FALSE(third->Prev()) << "a record beyond the last row has no neighbours";
    EXPECT_FALSE(third->Next());
    EXPECT_EQ(Text(*second->Prev(), 201), Text(*rows.Item(1), 201));
    EXPECT_FALSE(rows.Item(3));
    // Exactly three whole rows again (the part filled with zeros): the third is back.
    t.D().File().Truncate(t.Start() + 3 * kR);
    // The same object works again without being fetched anew, because it kept its number 3 and
    // that number is back in 1..Count.
    EXPECT_TRUE(third->Seek());
    ASSERT_TRUE(second->Next());
    EXPECT_EQ(static_cast<DTable::Record *>(second->Next().Get())->Number(), 3u);
}

// With three rows the valid insert positions are 1 to 4. Position 0 is raised to 1 and 99 is
// lowered to 4, which is the same as appending.
TEST(Records, InsertPositionsAreClampedAndMoveTheRowsBehind) {
    struct Case {
        uint32_t position;
        uint32_t number;
        std::vector<double> rows;
    } cases[] = {
        {1, 1, {7, 1, 2, 3}}, {0, 1, {7, 1, 2, 3}}, {2, 2, {1, 7, 2, 3}},
        {3, 3, {1, 2, 7, 3}}, {4, 4, {1, 2, 3, 7}}, {99, 4, {1, 2, 3, 7}},
    };
    // Each case gets a table of its own, since the store changes the rows the next case would
    // start from.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        NumbersTable t(3);
        iref<Table::Record> r = t.table->Records()->Insert(c.position);
        ASSERT_TRUE(Set(*r, 201, "7"));
        ASSERT_TRUE(r->Store());
        // After the store the number is the place the row really took, not the position asked for:
        // a request for 99 yields 4.
        EXPECT_EQ(static_cast<DTable::Record *>(r.Get())->Number(), c.number);
        EXPECT_EQ(Column(*t.table), c.rows);
        EXPECT_EQ(t.Size(), t.Start() + 4 * kR);
        // The moved rows are whole: every field of an old row still belongs to it.
        for (iref<Table::Record> row = t.table->Records()->First(); row; row = row->Next()) {
            // The inserted row 7 is left out because only its first field was set; for an old row
            // x the third field must still be 100x.
            double x = std::atof(Text(*row, 201).c_str());
            if (x != 7) {
                EXPECT_EQ(std::atof(Text(*row, 203).c_str()), 100 * x);
            }
        }
    }
}

// With no rows the single valid position is 1, so 0, 1 and 5 all end there. No field is set: the
// defaults alone make a record that can be stored.
TEST(Records, InsertOnAnEmptyTableAppends) {
    for (uint32_t position : {0u, 1u, 5u}) {
        NumbersTable t;
        iref<Table::Record> r = t.table->Records()->Insert(position);
        ASSERT_TRUE(r->Store()) << position;
        EXPECT_EQ(t.table->Records()->Count(), 1u);
    }
}

// A chunk holds at most 65536 / 24 = 2730 whole rows, so the insert moves 3000 rows as 2730 and
// 270, and the removal moves 2999 rows as 2730 and 269. A mistake at a chunk border would break
// the sequence there.
TEST(Records, MovesOfManyChunksKeepEveryRowInOrder) {
    // 3000 rows of 24 bytes are 72000 bytes: more than one 64 KiB chunk, and a partial last chunk.
    NumbersTable t(3000);
    iref<Table::Record> r = t.table->Records()->Insert(1);
    ASSERT_TRUE(Set(*r, 201, "0"));
    ASSERT_TRUE(r->Store());
    std::vector<double> rows = Column(*t.table);
    ASSERT_EQ(rows.size(), 3001u);
    // The new row 0 stands in front of 1..3000, so index and value agree. The size is asserted
    // first to keep the indexing in range.
    for (uint32_t i = 0; i <= 3000; ++i)
        ASSERT_EQ(rows[i], i);
    // Record 2 holds the value 1. Without it the column reads 0, 2, 3, ... 3000, hence i + 1 from
    // index 1 on.
    ASSERT_TRUE(t.table->Records()->Item(2)->Remove());
    rows = Column(*t.table);
    ASSERT_EQ(rows.size(), 3000u);
    EXPECT_EQ(rows[0], 0);
    for (uint32_t i = 1; i < 3000; ++i)
        ASSERT_EQ(rows[i], i + 1);
}

TEST(Records, RemoveMovesTheRowsBehindAndShrinksTheFile) {
    NumbersTable t(4);
    // Taken after the four appends, so the later check sees the removal alone: it must raise the
    // counter by exactly one, however many rows move.
    uint32_t counter = t.Counter();
    ASSERT_TRUE(t.table->Records()->Item(2)->Remove());
    EXPECT_EQ(Column(*t.table), (std::vector<double>{1, 3, 4}));
    EXPECT_EQ(t.Size(), t.Start() + 3 * kR);
    EXPECT_EQ(t.Counter(), counter + 1);
    // Removing the last row works too; new and detached records cannot be removed.
    ASSERT_TRUE(t.table->Records()->Last()->Remove());
    EXPECT_EQ(Column(*t.table), (std::vector<double>{1, 3}));
    EXPECT_FALSE(t.table->Records()->Append()->Remove());
    EXPECT_FALSE(t.table->Records()->Blank()->Remove());
}

// A record object keeps its number when other rows are erased. `third` still says 3 while just two
// rows remain, so Remove must refuse it.
TEST(Records, RemovingARowThatIsGoneLeavesTheOthers) {
    NumbersTable t(3);
    iref<Table::Record> third = t.table->Records()->Item(3);
    ASSERT_TRUE(t.table->Records()->Item(1)->Remove());
    // Row 3 no longer exists: the last row must not be dropped in its place.
    EXPECT_FALSE(third->Remove());
    EXPECT_EQ(Column(*t.table), (std::vector<double>{2, 3}));
}

// A reader counts the rows again for every read, so what another handle removed or cut is not read, and a
// record whose row is gone keeps the values it had.
TEST(Records, RowsRemovedOrCutThroughAnotherHandleAreNoLongerRead) {
    NumbersTable t(3);
    iref<Table> reader = OpenTable(nullptr, t.temp.path.c_str(), ktbl::kReadOnly);
    ASSERT_TRUE(reader);
    iref<Table::Record> second = reader->Records()->Item(2), third = reader->Records()->Item(3);
    ASSERT_TRUE(second && third);
    ASSERT_TRUE(t.table->Records()->Item(1)->Remove());
    EXPECT_FALSE(second->Next());
    EXPECT_FALSE(third->Prev());
    EXPECT_EQ(Text(*second->Prev(), 201), "2.000000");
    EXPECT_FALSE(reader->Records()->Item(3));
    EXPECT_FALSE(third->Read());
    EXPECT_EQ(Text(*third, 201), "3.000000");
    ASSERT_TRUE(second->Read());
    EXPECT_EQ(Text(*second, 201), "3.000000");
    // Half of the last row cut off: it is no row any more.
    t.D().File().Truncate(t.Start() + kR + kR / 2);
    EXPECT_FALSE(second->Read());
    EXPECT_EQ(Text(*second, 201), "3.000000");
    EXPECT_FALSE(reader->Records()->First()->Next());
    EXPECT_EQ(Column(*reader), std::vector<double>{2});
}

// A blank record accepts field values like another record but has no place in the table. The
// refused store must leave file size, change counter and rows as they were, and report through
// LastRecordError.
TEST(Records, BlankCannotBeStoredAndWritesNothing) {
    NumbersTable t(2);
    int64_t size = t.Size();
    uint32_t counter = t.Counter();
    iref<Table::Record> blank = t.table->Records()->Blank();
    ASSERT_TRUE(Set(*blank, 201, "5"));
    EXPECT_FALSE(blank->Store());
    EXPECT_EQ(LastRecordError(), ktbl::kErrorNotPositioned);
    EXPECT_EQ(t.Size(), size);
    EXPECT_EQ(t.Counter(), counter);
    EXPECT_EQ(Column(*t.table), (std::vector<double>{1, 2}));
    // The next successful store resets the code.
    ASSERT_TRUE(AppendRow(*t.table, 3, 0, 0));
    EXPECT_EQ(LastRecordError(), 0u);
}

// Missing neighbours and positions come back as empty handles, not as errors. Positions count from
// 1, so 0 is as invalid as 4 in a table of three rows.
TEST(Records, NavigationEndsAreEmpty) {
    NumbersTable empty;
    EXPECT_FALSE(empty.table->Records()->First());
    EXPECT_FALSE(empty.table->Records()->Last());

    NumbersTable t(3);
    Table::RecordsCollection &rows = *t.table->Records();
    EXPECT_FALSE(rows.Item(0));
    EXPECT_FALSE(rows.Item(4));
    iref<Table::Record> first = rows.First(), last = rows.Last();
    EXPECT_FALSE(first->Prev());
    EXPECT_FALSE(last->Next());
    EXPECT_TRUE(first->IsFirst());
    EXPECT_FALSE(first->IsLast());
    EXPECT_TRUE(last->IsLast());
    EXPECT_EQ(Text(*last->Prev(), 201), Text(*rows.Item(2), 201));
    // A new record is not in the file until it is stored, so it has no neighbours, is not the
    // first and cannot be sought or read.
    iref<Table::Record> fresh = rows.Append();
    EXPECT_FALSE(fresh->Next());
    EXPECT_FALSE(fresh->IsFirst());
    EXPECT_FALSE(fresh->Seek());
    EXPECT_FALSE(fresh->Read());
}

TEST(Records, StoredRecordIsRewrittenInPlace) {
    NumbersTable t(3);
    iref<Table::Record> r = t.table->Records()->Item(2);
    ASSERT_TRUE(Set(*r, 202, "-1.5"));
    ASSERT_TRUE(r->Store());
    EXPECT_EQ(t.table->Records()->Count(), 3u);
    // `r` is still held, so this is a second object with its own copy of row 2. That is what lets
    // the steps below show `r` going stale.
    iref<Table::Record> again = t.table->Records()->Item(2);
    EXPECT_EQ(Text(*again, 201), "2.000000");
    EXPECT_EQ(Text(*again, 202), "-1.500000");
    // A record object does not follow the file until it is read again.
    ASSERT_TRUE(Set(*again, 201, "9"));
    ASSERT_TRUE(again->Store());
    EXPECT_EQ(Text(*r, 201), "2.000000");
    // Read copies the row from the file again and replaces the old bytes in `r`, including the
    // first field that `again` has changed meanwhile.
    ASSERT_TRUE(r->Read());
    EXPECT_EQ(Text(*r, 201), "9.000000");
}

// Only field 1 carries the default-true flag, so TRUE and FALSE side by side show that defaults
// are applied per field and not by merely zeroing the buffer.
TEST(Records, NewRecordsStartWithTheFieldDefaults) {
    TempPath temp;
    iref<Table> table =
        CreateWithFields(temp.path, {ktbl_testing::Field(1, "Flag", ktbl::kBoolean, 1, ktbl::kBooleanDefaultTrue),
                                     ktbl_testing::Field(2, "Off", ktbl::kBoolean, 1)});
    ASSERT_TRUE(table);
    iref<Table::Record> r = table->Records()->Append();
    EXPECT_EQ(Text(*r, 1), "TRUE");
    EXPECT_EQ(Text(*r, 2), "FALSE");
    EXPECT_EQ(Text(*table->Records()->Blank(), 1), "TRUE");
    // The table's own fields have no record.
    EXPECT_EQ(std::string(table->Fields()->ItemById(1)->Text().c_str()), "");
    EXPECT_FALSE(table->Fields()->ItemById(3));
}

// Records and their field objects are handed out again once nothing holds them; these pin down that nobody sees
// a record, or a field bound to one, change under a handle still held.
TEST(RecordReuse, AWalkSeesEveryRowAndHeldRecordsKeepTheirRows) {
    NumbersTable t(6);
    Table::RecordsCollection &rows = *t.table->Records();
    // Held to the end of the test, together with a field of it, so neither may be handed out again
    // while the walk makes further records.
    iref<Table::Record> first = rows.First();
    iref<Table::Field> firstX = first->Fields()->ItemById(201);
    std::vector<double> seen;
    for (iref<Table::Record> r = first; r; r = r->Next()) {
        seen.push_back(std::stod(Text(*r, 201)));
        // The value was pushed just before, so the size of `seen` is the 1-based number of the
        // current row. Item makes another record while `r` is held, which puts more demand on the
        // spares.
        EXPECT_EQ(Text(*r, 202), Text(*rows.Item(static_cast<uint32_t>(seen.size())), 202));
    }
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // Held through the walk, the first record and its field still show the first row.
    EXPECT_EQ(Text(*first, 201), "1.000000");
    EXPECT_EQ(std::string(firstX->Text().c_str()), "1.000000");
    // Two records held at once are two records.
    iref<Table::Record> a = rows.Item(2), b = rows.Item(5);
    EXPECT_NE(a, b);
    EXPECT_EQ(Text(*a, 201), "2.000000");
    EXPECT_EQ(Text(*b, 201), "5.000000");
}

// Holding a field must count as holding its record, because the field reads its text from the
// record's buffer.
TEST(RecordReuse, AFieldHandleStillHeldKeepsItsRecordOutOfReuse) {
    NumbersTable t(4);
    Table::RecordsCollection &rows = *t.table->Records();
    iref<Table::Field> held = rows.Item(1)->Fields()->ItemById(202); // its record is dropped at once
    // Three further records are more than the two spare slots, so a record wrongly taken for idle
    // would be refilled here and `held` would no longer show 10.
    for (uint32_t n = 2; n <= 4; ++n)
        EXPECT_EQ(Text(*rows.Item(n), 201), std::to_string(n) + ".000000");
    EXPECT_EQ(std::string(held->Text().c_str()), "10.000000");
}

// The walkers share one collection and so its two spares. A spare given to two threads at once
// would show one of them a row of the other.
TEST(RecordReuse, ThreadsWalkingOneTableEachSeeTheirOwnRows) {
    constexpr uint32_t kRows = 400;
    NumbersTable t(kRows);
    Table::RecordsCollection &rows = *t.table->Records();
    std::atomic<int> wrong{0};
    std::vector<std::thread> walkers;
    for (int w = 0; w < 4; ++w)
        walkers.emplace_back([&] {
            // The threads only count mismatches in the atomic; the one assertion follows after the
            // joins, which also keep `rows` and `wrong` alive for as long as a walker uses them.
            for (int pass = 0; pass < 5; ++pass) {
                uint32_t n = 0;
                for (iref<Table::Record> r = rows.First(); r; r = r->Next())
                    if (Text(*r, 202) != std::to_string(10 * ++n) + ".000000")
                        ++wrong;
                // Catches a walk that ended early or ran on, which the comparison of the rows
                // themselves would not notice.
                if (n != kRows)
                    ++wrong;
            }
        });
    for (std::thread &w : walkers)
        w.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(RecordReuse, ARecordMadeAgainStartsLikeANewOne) {
    TempPath temp;
    iref<Table> table =
        CreateWithFields(temp.path, {ktbl_testing::Field(1, "Flag", ktbl::kBoolean, 1, ktbl::kBooleanDefaultTrue),
                                     ktbl_testing::Field(2, "N", ktbl::kNumber, 8)});
    ASSERT_TRUE(table);
    Table::RecordsCollection &rows = *table->Records();
    // Both rows hold values other than the defaults, so bytes left over in a reused record cannot
    // pass for defaults.
    for (const char *n : {"7", "8"}) {
        iref<Table::Record> r = rows.Append();
        ASSERT_TRUE(Set(*r, 1, "FALSE") && Set(*r, 2, n));
        ASSERT_TRUE(r->Store());
    }
    // Each maker after a read: the defaults, new or not positioned as the maker says, never the row read before.
    struct Case {
        const char *name;
        iref<Table::Record> (*make)(Table::RecordsCollection &);
        bool canStore;
    } cases[] = {
        {"Blank", [](Table::RecordsCollection &c) { return c.Blank(); }, false},
        {"Append", [](Table::RecordsCollection &c) { return c.Append(); }, true},
        {"Insert", [](Table::RecordsCollection &c) { return c.Insert(1); }, true},
    };
    // Insert has to come last: it shifts the rows, and record 2 would then hold 7 instead of the 8
    // each round reads first.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The record read here is dropped at the end of the statement, with FALSE and 8 in its
        // buffer, and so can be the very object the maker hands out next.
        EXPECT_EQ(Text(*rows.Item(2), 2), "8.000000");
        iref<Table::Record> r = c.make(rows);
        ASSERT_TRUE(r);
        EXPECT_EQ(Text(*r, 1), "TRUE");
        EXPECT_EQ(Text(*r, 2), "0.000000");
        // This holds for Insert(1) too: number 1 exists in the file, but the record is new and
        // must not be taken for the row already there.
        EXPECT_FALSE(r->Seek());
        EXPECT_FALSE(r->Next());
        uint32_t before = rows.Count();
        EXPECT_EQ(r->Store(), c.canStore);
        EXPECT_EQ(rows.Count(), before + (c.canStore ? 1 : 0));
    }
    // 7 and 8 stored first, a default row appended, another inserted at the front.
    std::vector<std::string> stored;
    for (iref<Table::Record> r = rows.First(); r; r = r->Next())
        stored.push_back(Text(*r, 2));
    EXPECT_EQ(stored, (std::vector<std::string>{"0.000000", "7.000000", "8.000000", "0.000000"}));
}

// A record belongs to the table that made it: another table's collection gives it position 0 and
// converts it to an empty handle. The physical locator leads to the other table's own collection
// and leaves `index` empty.
TEST(Records, PositionConvertAndLocatorBelongToTheirTable) {
    NumbersTable a(3), b(3);
    iref<Table::Record> ra = a.table->Records()->Item(2);
    EXPECT_EQ(a.table->Records()->PositionOf(ra.Get()), 2u);
    EXPECT_EQ(b.table->Records()->PositionOf(ra.Get()), 0u);
    EXPECT_FALSE(b.table->Records()->Convert(ra.Get()));
    iref<Table::Record> same = a.table->Records()->Convert(ra.Get());
    ASSERT_TRUE(same);
    EXPECT_EQ(Text(*same, 201), "2.000000");
    iref<Table::Index> index;
    iref<RecordsLocator> locator = a.table->Records()->Locator();
    EXPECT_EQ(locator->Locate(b.table.Get(), &index), b.table->Records());
    EXPECT_FALSE(index);
}

TEST(Records, ReadsThatMeetAPassingLockWaitInsteadOfFailing) {
    NumbersTable t(2);
    // What Windows answers while another process holds the range: the read is retried.
    {
        os::FaultPlan plan(os::Fault::Read, 1, os::error::LockViolation, 3);
        iref<Table::Record> r = t.table->Records()->Item(2);
        ASSERT_TRUE(r);
        EXPECT_EQ(Text(*r, 201), "2.000000");
        // Confirms that the fault was really reached; otherwise the test would pass without a
        // single retry.
        EXPECT_TRUE(plan.Met());
    }
    // Any other read failure is the I/O failure.
    os::FaultPlan plan(os::Fault::Read, 1, os::error::AccessDenied);
    // The I/O failure is raised as a thrown bool, which is why the fault tests below catch that
    // type.
    EXPECT_THROW(t.table->Records()->Item(1), bool);
}

// Rows that move (an insert before the last row, an erase) keep their places in the index under new numbers.
TEST(Records, IndexedTablesRenumberTheirIndexItems) {
    // Records 1 and 2 get keys 5 and 3, then 4 goes in at the front, making the rows 4, 5, 3. In
    // key order 3, 4, 5 these are records 3, 1, 2. Removing the first row leaves 5, 3, which is 2,
    // 1 in the index.
    TempPath temp;
    {
        iref<Table> table = CreateIndexedTable(temp.path);
        ASSERT_TRUE(table);
        auto &index = static_cast<DTable *>(table.Get())->IndexesOfTable().IndexAt(0);
        // Lists the record numbers in index order, by 1-based item position, whereas `keys` lists
        // the key values in physical order. Both are needed to see that numbers and rows moved
        // together.
        auto order = [&index] {
            std::vector<uint32_t> items;
            for (uint32_t p = 1; p <= index.ItemCount(); ++p)
                items.push_back(index.ItemAt(p));
            return items;
        };
        auto keys = [&table] {
            std::string all;
            for (iref<Table::Record> r = table->Records()->First(); r; r = r->Next())
                all += Text(*r, 1) + " ";
            return all;
        };
        for (const char *v : {"5", "3"}) {
            iref<Table::Record> r = table->Records()->Append();
            ASSERT_TRUE(Set(*r, 1, v) && r->Store());
        }
        iref<Table::Record> early = table->Records()->Insert(1);
        ASSERT_TRUE(Set(*early, 1, "4") && early->Store());
        EXPECT_EQ(keys(), "4 5 3 ");
        EXPECT_EQ(order(), (std::vector<uint32_t>{3, 1, 2}));
        EXPECT_TRUE(table->Records()->First()->Remove());
        EXPECT_EQ(keys(), "5 3 ");
        EXPECT_EQ(order(), (std::vector<uint32_t>{2, 1}));
        EXPECT_FALSE(table->Records()->Item(3));
        EXPECT_NO_THROW(table->Indexes()->Check());
    }
    // The index lives in a file of its own beside the table. The inner block has let go of the
    // table by now, so the file is removed after its last use here.
    os::RemoveFile((temp.path + ".KX").c_str());
}

} // namespace

namespace {

// Every first-column value of the table, as a sorted multiset would show it: for "no row lost" checks.
bool HoldsEvery(Table &table, uint32_t n) {
    // Extra rows are allowed: a move that stops halfway can leave a row in the file twice, and
    // that is not a loss. Comparing doubles exactly is fine here, as small whole numbers have
    // exact values.
    std::vector<double> rows = FirstColumn(table);
    for (uint32_t i = 1; i <= n; ++i)
        if (std::find(rows.begin(), rows.end(), double(i)) == rows.end())
            return false;
    return true;
}

TEST(RecordFaults, AnInsertThatFailsWhileMovingRowsLosesNoRow) {
    // Every write of the insert fails in turn, as a full disk (nothing written) or a size limit (short, no error).
    const struct {
        os::Fault kind;
        uint32_t code;
    } kinds[] = {{os::Fault::Write, os::error::DiskFull}, {os::Fault::ShortWrite, 0}};
    for (const auto &k : kinds) {
        // There is no upper bound because the number of writes is not assumed: the loop ends once
        // write n is never reached, which means the insert ran undisturbed.
        for (uint32_t n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(k.kind) << " write " << n);
            // A fresh table for each n, filled before the plan exists, so that n counts the writes
            // of the store alone.
            NumbersTable t(6);
            iref<Table::Record> r = t.table->Records()->Insert(2);
            ASSERT_TRUE(Set(*r, 201, "7"));
            bool stored = false, raised = false, met;
            {
                os::FaultPlan plan(k.kind, n, k.code);
                try {
                    stored = r->Store();
                } catch (bool) {
                    raised = true;
                }
                // Read while the plan still exists; the block then ends it before the table is
                // examined, so the checks run without faults.
                met = plan.Met();
            }
            EXPECT_TRUE(HoldsEvery(*t.table, 6)) << testing::PrintToString(Column(*t.table));
            if (!met) {
                EXPECT_TRUE(stored);
                EXPECT_EQ(Column(*t.table), (std::vector<double>{1, 7, 2, 3, 4, 5, 6}));
                break;
            }
            // A failure may arrive as a thrown bool or as a false result. Only the second kind
            // sets the record error, so the code is checked for that one alone.
            if (!raised && !stored) {
                EXPECT_EQ(LastRecordError(), ktbl::kErrorNotPositioned);
            }
            // The short growing write is the first: nothing may have moved.
            if (k.kind == os::Fault::ShortWrite && n == 1) {
                // The file must grow before a row is moved into the new space. If that first write
                // falls short, the store gives up with the old rows in their places.
                EXPECT_FALSE(stored);
                EXPECT_EQ(Column(*t.table), (std::vector<double>{1, 2, 3, 4, 5, 6}));
            }
        }
    }
}

// Works like the insert test, with one write failing per round. Row 2 is the one being removed and
// may or may not survive a failure, so only 1, 3, 4 and 5 are required.
TEST(RecordFaults, AnEraseThatFailsWhileMovingRowsLosesNoRow) {
    for (uint32_t n = 1;; ++n) {
        SCOPED_TRACE(n);
        NumbersTable t(5);
        bool removed = false, met;
        {
            os::FaultPlan plan(os::Fault::Write, n, os::error::DiskFull);
            try {
                // Both outcomes of a failure are accepted, a false result or a thrown bool; what
                // counts is the rows left afterwards.
                removed = t.table->Records()->Item(2)->Remove();
            } catch (bool) {
            }
            met = plan.Met();
        }
        std::vector<double> rows = Column(*t.table);
        for (double v : {1, 3, 4, 5})
            EXPECT_NE(std::find(rows.begin(), rows.end(), v), rows.end()) << testing::PrintToString(rows);
        if (!met) {
            EXPECT_TRUE(removed);
            EXPECT_EQ(rows, (std::vector<double>{1, 3, 4, 5}));
            break;
        }
    }
}

// Field lengths that make a valid table whose record no 32-bit program can hold.
TEST(RecordFaults, ARecordThatCannotBeAllocatedIsAFailureNotAnEscape) {
    // The second case adds up to 0xFFFFEFFF + 0x1000 = 0xFFFFFFFF, the largest length 32 bits can
    // express, whereas the first has a single very long field.
    const struct {
        const char *what;
        std::vector<KTBL_FieldDesc> fields;
    } cases[] = {
        {"one text field of 0x7FFFFFFF", {ktbl_testing::Field(1, "T", ktbl::kText, 0x7FFFFFFF)}},
        {"a record of 0xFFFFFFFF",
         {ktbl_testing::Field(1, "B", ktbl::kBinary, 0xFFFFEFFF), ktbl_testing::Field(2, "T", ktbl::kText, 0x1000)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempPath temp;
        iref<Table> table = CreateWithFields(temp.path, c.fields);
        ASSERT_TRUE(table) << os::LastError();
        DTable &d = *static_cast<DTable *>(table.Get());
        // Cleared before the call so that the code checked afterwards comes from this call and not
        // from an earlier failure.
        os::SetLastError(0);
        EXPECT_FALSE(table->Records()->Append());
        EXPECT_EQ(os::LastError(), os::error::NotEnoughMemory);
        os::SetLastError(0);
        EXPECT_FALSE(table->Records()->Insert(1));
        EXPECT_EQ(os::LastError(), os::error::NotEnoughMemory);
        EXPECT_FALSE(table->Records()->Blank());
        // One whole record in a sparse file: reading it fails the same way.
        d.File().Truncate(static_cast<int64_t>(d.RecordsStart() + d.RecordLength()));
        // The count follows from the file size alone, so the row counts although no buffer could
        // be made to write or read it.
        ASSERT_EQ(table->Records()->Count(), 1u);
        os::SetLastError(0);
        EXPECT_FALSE(table->Records()->First());
        EXPECT_EQ(os::LastError(), os::error::NotEnoughMemory);
        // A record object made without a buffer cannot be stored.
        iref<Table::Record> bare = static_cast<DTable::RecordsCollection *>(table->Records())->MakeRecord(1, false);
        SetLastRecordError(0);
        // Number 1 is in range and the record is not new; the store fails solely because there is
        // no buffer to write from.
        EXPECT_FALSE(bare->Store());
        EXPECT_EQ(LastRecordError(), ktbl::kErrorNotPositioned);
        EXPECT_EQ(os::LastError(), os::error::NotEnoughMemory);
        EXPECT_FALSE(bare->Read());
        // The bulk routes fail the same way.
        os::SetLastError(0);
        EXPECT_EQ(ScanRecords(table->Records())->Next(), nullptr);
        EXPECT_EQ(os::LastError(), os::error::NotEnoughMemory);
        iref<RecordAppender> appender = AppendRecords(table->Records());
        // Add gives nothing to fill in, Finish then reports failure, and the count stays at the
        // one row the file already had.
        EXPECT_FALSE(appender->Add());
        EXPECT_FALSE(appender->Finish());
        EXPECT_EQ(table->Records()->Count(), 1u);
    }
}

} // namespace
