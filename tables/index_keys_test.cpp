/*
 * Exercises how an index orders records and prints them, using a fresh small table in each test.
 * Records are appended with hand-built raw field bytes, so odd values such as -0.0, NaN or a text
 * without a NUL reach the comparison unchanged. CompareRecords takes two records and looks at
 * their key fields, while Compare takes item numbers and can also break ties by record number or
 * stand in a search key for one side. Record numbers start at 1 in each new table, and several
 * expectations depend on that.
 */
#include "tables/index_fields.h"

#include "appframe/vtfile/fileexceptions.h"
#include "tables/index_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using index_testing::KeyedTable;
using Bytes = std::vector<uint8_t>;
using Values = std::vector<std::pair<uint32_t, Bytes>>;

// The argument's type sets the byte count and must match the field's width: Of(1.0) gives 8 bytes
// for D, Of(1.0f) gives 4 for F. A plain Of(1) would give the 4 bytes of an int.
template <class T> Bytes Of(T v) { return KeyedTable::Bytes(&v, sizeof v); }
// The count is fixed at 10 because sizeof(long double) may include padding, while field X is
// exactly 10 bytes wide. This relies on the compiler using the 80-bit x87 format.
Bytes Extended(long double v) { return KeyedTable::Bytes(&v, 10); }
// Fills a fixed-width text field: "ab" with length 4 becomes 'a', 'b', 0, 0, while "abcd" fills
// all four bytes and leaves no terminator. Longer strings are cut at the length.
Bytes Text(const char *s, size_t length) {
    Bytes b(length, 0);
    std::memcpy(b.data(), s, std::min(length, std::strlen(s)));
    return b;
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Field ordinals of the key table.
enum : uint32_t { kText = 1, kDouble, kFloat, kExtended, kSigned8, kUnsigned8, kBool, kBinary, kInt32 };

// The entries in `fields` are positions counted from 0, unlike the ordinals from 1 in the enum
// above. `keyFlags` goes to the first key field alone, so a second one keeps its default flags;
// `flags` belongs to the index as a whole.
ktbl_testing::Index Key(uint32_t id, const char *name, std::initializer_list<uint32_t> fields, uint32_t keyFlags = 0,
                        uint32_t flags = 0) {
    ktbl_testing::Index x(id, name, 0, fields, flags);
    x.Key(0).flags = keyFlags;
    return x;
}

// One field of each kind, and an index on each.
struct KeysTable : KeyedTable {
    KeysTable()
        : KeyedTable({ktbl_testing::Field(1, "T", ktbl::kText, 4), ktbl_testing::Field(2, "D", ktbl::kNumber, 8),
                      ktbl_testing::Field(3, "F", ktbl::kNumber, 4), ktbl_testing::Field(4, "X", ktbl::kNumber, 10),
                      ktbl_testing::Field(5, "S", ktbl::kNumber, 1, ktbl::kNumberInteger),
                      ktbl_testing::Field(6, "U", ktbl::kNumber, 1, ktbl::kNumberInteger | ktbl::kNumberUnsigned),
                      ktbl_testing::Field(7, "B", ktbl::kBoolean, 1), ktbl_testing::Field(8, "Y", ktbl::kBinary, 2),
                      ktbl_testing::Field(9, "I", ktbl::kNumber, 4, ktbl::kNumberInteger)},
                     {Key(1, "Text", {0}), Key(2, "TextDown", {0}, ktbl::kKeyDescending),
                      Key(3, "TextNoCase", {0}, ktbl::kKeyIgnoreCase), Key(4, "Double", {1}), Key(5, "Float", {2}),
                      Key(6, "Extended", {3}), Key(7, "Signed8", {4}), Key(8, "Unsigned8", {5}), Key(9, "Bool", {6}),
                      Key(10, "Binary", {7}), Key(11, "Two", {8, 1}), Key(12, "UniqueDouble", {1}, 0, 1)}) {}

    // Searches by id because Index(i) takes a position from 0, whereas the ids here start at 1.
    // The reference is to the table's own index, not a copy, and an unknown id ends the test with
    // an exception.
    DTable::IndexesCollection::Index &ById(uint32_t id) {
        for (uint32_t i = 0; i < Indexes().IndexCount(); ++i)
            if (Index(i).Id() == id)
                return Index(i);
        throw std::string("no index");
    }
    iref<Table::Record> Record(uint32_t n) { return table->Records()->Item(n); }
};

// The expected values are exact, so the comparison must return -1, 0 or 1 and not just the right
// sign. The extended case needs the full 64-bit significand: 1 + 2^-60 rounds to 1.0 in a double,
// and the result would then be 0 instead of -1.
TEST(IndexKeys, FieldKindsCompareByTheirValues) {
    KeysTable t;
    ASSERT_TRUE(t.table);
    ASSERT_EQ(t.Indexes().IndexCount(), 12u);
    struct Case {
        const char *what;
        uint32_t index;
        Values a, b;
        int keys; // the records' order over their keys
    } cases[] = {
        {"text", 1, {{kText, Text("abc", 4)}}, {{kText, Text("abd", 4)}}, -1},
        {"text equal", 1, {{kText, Text("abc", 4)}}, {{kText, Text("abc", 4)}}, 0},
        {"text prefix first", 1, {{kText, Text("ab", 4)}}, {{kText, Text("abc", 4)}}, -1},
        {"text without NUL compares its 4 characters only",
         1,
         {{kText, Text("abcd", 4)}, {kDouble, Of(1.0)}},
         {{kText, Text("abcd", 4)}, {kDouble, Of(2.0)}},
         0},
        {"descending text", 2, {{kText, Text("abc", 4)}}, {{kText, Text("abd", 4)}}, 1},
        {"descending equal", 2, {{kText, Text("abc", 4)}}, {{kText, Text("abc", 4)}}, 0},
        {"ignore case", 3, {{kText, Text("abc", 4)}}, {{kText, Text("ABC", 4)}}, 0},
        {"ignore case orders", 3, {{kText, Text("ABC", 4)}}, {{kText, Text("abd", 4)}}, -1},
        {"double", 4, {{kDouble, Of(1.5)}}, {{kDouble, Of(2.5)}}, -1},
        {"double -0 and 0", 4, {{kDouble, Of(-0.0)}}, {{kDouble, Of(0.0)}}, 0},
        {"-infinity first", 4, {{kDouble, Of(-kInf)}}, {{kDouble, Of(-1e308)}}, -1},
        {"infinity last of the numbers", 4, {{kDouble, Of(kInf)}}, {{kDouble, Of(1e308)}}, 1},
        {"equal infinities", 4, {{kDouble, Of(kInf)}}, {{kDouble, Of(kInf)}}, 0},
        {"equal -infinities", 4, {{kDouble, Of(-kInf)}}, {{kDouble, Of(-kInf)}}, 0},
        {"NaN after every number", 4, {{kDouble, Of(kNaN)}}, {{kDouble, Of(kInf)}}, 1},
        {"NaN after -infinity", 4, {{kDouble, Of(kNaN)}}, {{kDouble, Of(-kInf)}}, 1},
        {"NaN equals NaN", 4, {{kDouble, Of(kNaN)}}, {{kDouble, Of(-kNaN)}}, 0},
        {"float", 5, {{kFloat, Of(1.0f)}}, {{kFloat, Of(0.5f)}}, 1},
        {"float infinities", 5, {{kFloat, Of(float(kInf))}}, {{kFloat, Of(float(kInf))}}, 0},
        {"float NaN", 5, {{kFloat, Of(float(kNaN))}}, {{kFloat, Of(3.0f)}}, 1},
        {"extended keeps its precision",
         6,
         {{kExtended, Extended(1.0L)}},
         {{kExtended, Extended(1.0L + 0x1p-60L)}},
         -1},
        {"extended infinities", 6, {{kExtended, Extended(kInf)}}, {{kExtended, Extended(kInf)}}, 0},
        {"extended NaN", 6, {{kExtended, Extended(kNaN)}}, {{kExtended, Extended(1.0L)}}, 1},
        {"signed byte", 7, {{kSigned8, Of(int8_t(-1))}}, {{kSigned8, Of(int8_t(1))}}, -1},
        {"unsigned byte", 8, {{kUnsigned8, Of(uint8_t(255))}}, {{kUnsigned8, Of(uint8_t(1))}}, 1},
        {"false before true", 9, {{kBool, Of(uint8_t(0))}}, {{kBool, Of(uint8_t(1))}}, -1},
        {"any true is true", 9, {{kBool, Of(uint8_t(1))}}, {{kBool, Of(uint8_t(0x80))}}, 0},
        {"binary", 10, {{kBinary, {0x0A, 0xFF}}}, {{kBinary, {0x0B, 0x00}}}, -1},
        {"binary bytes are unsigned", 10, {{kBinary, {0xFF, 0x00}}}, {{kBinary, {0x01, 0x00}}}, 1},
        {"second field when the first is equal",
         11,
         {{kInt32, Of(int32_t(1))}, {kDouble, Of(5.0)}},
         {{kInt32, Of(int32_t(1))}, {kDouble, Of(6.0)}},
         -1},
        {"first field decides",
         11,
         {{kInt32, Of(int32_t(2))}, {kDouble, Of(0.0)}},
         {{kInt32, Of(int32_t(1))}, {kDouble, Of(9.0)}},
         1},
        {"unique equal keys", 12, {{kDouble, Of(3.0)}}, {{kDouble, Of(3.0)}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both records go into the one table shared by all cases, a first, so a has the lower
        // record number. The tie-break expectation below depends on this order.
        uint32_t a = t.Append(c.a), b = t.Append(c.b);
        ASSERT_TRUE(a && b);
        DTable::IndexesCollection::Index &index = t.ById(c.index);
        iref<Table::Record> ra = t.Record(a), rb = t.Record(b);
        // The last argument limits how many key fields are compared; this value exceeds any key's
        // field count, so the whole key takes part. The swapped call checks that the order is
        // antisymmetric.
        EXPECT_EQ(index.CompareRecords(ra.Get(), rb.Get(), 0xFFFFFFFFu), c.keys);
        EXPECT_EQ(index.CompareRecords(rb.Get(), ra.Get(), 0xFFFFFFFFu), -c.keys);
        // Items: equal keys of a non-unique index are ordered by record number, a before b.
        int items = c.keys != 0 || index.IsUnique() ? c.keys : -1;
        // For "text equal" the keys give 0 and index 1 is not unique, so a against b is -1 and b
        // against a is 1. For "unique equal keys" both directions stay 0.
        EXPECT_EQ(index.Compare(a, b), items);
        EXPECT_EQ(index.Compare(b, a), -items);
    }
}

TEST(IndexKeys, RecordNumbersBreakTiesAndTheSearchKeyDoesNot) {
    KeysTable t;
    ASSERT_TRUE(t.table);
    // Gives records 1 to 9 the same key, so nothing but the record number can separate them in
    // index 4.
    for (int i = 1; i <= 9; ++i)
        ASSERT_EQ(t.Append({{kDouble, Of(4.0)}}), uint32_t(i));
    DTable::IndexesCollection::Index &index = t.ById(4);
    EXPECT_LT(index.Compare(7, 9), 0);
    EXPECT_GT(index.Compare(9, 7), 0);
    EXPECT_EQ(index.Compare(7, 7), 0);
    EXPECT_EQ(t.ById(12).Compare(7, 9), 0) << "a unique index has no tie-break";
    {
        iref<Table::Record> key = t.Record(3);
        // While this scope lives, kNoItem passed to Compare stands for the key of record 3, on
        // either side. A search key has no record number to break ties with, so it equals both
        // item 7 and item 9.
        DTable::IndexesCollection::Index::SearchKey scope(&index, key.Get());
        EXPECT_EQ(index.Compare(kx::kNoItem, 7), 0);
        EXPECT_EQ(index.Compare(9, kx::kNoItem), 0);
        // The copy holds the values it had: changing the record does not change the key searched.
        Values v = {{kDouble, Of(1.0)}};
        // Overwrites D in the record's own buffer, bypassing any store. Offset counts fields from
        // 0, hence kDouble - 1. If the scope merely pointed at the record, the next comparison
        // would be 1.0 against 4.0 and give a negative result.
        std::memcpy(static_cast<DTable::Record *>(key.Get())->Buffer().Data() + t.D().Layout().Offset(kDouble - 1),
                    v[0].second.data(), 8);
        EXPECT_EQ(index.Compare(kx::kNoItem, 7), 0);
        {
            iref<Table::Record> other = t.table->Records()->Blank();
            // Scopes nest: the inner key replaces the outer one until its block ends, so they must
            // be destroyed in reverse order of creation.
            DTable::IndexesCollection::Index::SearchKey inner(&index, other.Get());
            EXPECT_LT(index.Compare(kx::kNoItem, 7), 0) << "a blank record holds 0";
        }
        EXPECT_EQ(index.Compare(kx::kNoItem, 7), 0) << "the outer key is restored";
    }
    // With both scopes gone there is no key for kNoItem to stand for, and the comparison throws
    // rather than returning an order.
    EXPECT_THROW(index.Compare(kx::kNoItem, 7), IndexCorrupted) << "no search runs";
}

TEST(IndexKeys, TwoFieldKeyLimitedToOneField) {
    KeysTable t;
    ASSERT_TRUE(t.table);
    uint32_t a = t.Append({{kInt32, Of(int32_t(1))}, {kDouble, Of(5.0)}});
    uint32_t b = t.Append({{kInt32, Of(int32_t(1))}, {kDouble, Of(6.0)}});
    iref<Table::Record> ra = t.Record(a), rb = t.Record(b);
    EXPECT_EQ(t.ById(11).CompareRecords(ra.Get(), rb.Get(), 1), 0);
    EXPECT_EQ(t.ById(11).CompareRecords(ra.Get(), rb.Get(), 2), -1);
}

TEST(IndexKeys, MissingRecordIsACorruptIndex) {
    KeysTable t;
    ASSERT_TRUE(t.table);
    uint32_t a = t.Append({{kDouble, Of(1.0)}});
    // Written out instead of using EXPECT_THROW because the message must be checked too: it names
    // the index file's path. The table holds one record, so item 99 has none.
    try {
        t.ById(4).Compare(a, 99);
        ADD_FAILURE() << "no exception";
    } catch (const IndexCorrupted &e) {
        EXPECT_EQ(std::string(e.Message()), "Index corrupted: " + t.IndexPath());
    }
    std::ostringstream out;
    // Record numbers start at 1, so item 0 names no record and printing it fails the same way as
    // comparing.
    EXPECT_THROW(t.ById(4).PrintItem(out, 0), IndexCorrupted);
}

TEST(IndexKeys, TextsOfItemsAndIndexes) {
    KeysTable t;
    ASSERT_TRUE(t.table);
    // This must be the table's first record, since the expected texts below contain its number, 1.
    uint32_t n = t.Append({{kText, Text("O'Ha", 4)},
                           {kDouble, Of(1.0 / 3)},
                           {kFloat, Of(2.5f)},
                           {kExtended, Extended(-1e10L)},
                           {kSigned8, Of(int8_t(-5))},
                           {kUnsigned8, Of(uint8_t(200))},
                           {kBool, Of(uint8_t(3))},
                           {kBinary, {0x0A, 0xFF}},
                           {kInt32, Of(int32_t(-70000))}});
    struct Case {
        uint32_t index;
        const char *text;
    } cases[] = {
        {1, " {         1}: T[1]='O''Ha'"},
        {4, " {         1}: D[2]=0.333333"},
        {5, " {         1}: F[3]=2.5"},
        {6, " {         1}: X[4]=-1e+10"},
        {7, " {         1}: S[5]=-5"},
        {8, " {         1}: U[6]=200"},
        {9, " {         1}: B[7]=true"},
        {10, " {         1}: Y[8]=0a ff (2byte(s))"},
        {11, " {         1}: I[9]=-70000, D[2]=0.333333"},
    };
    for (const Case &c : cases) {
        std::ostringstream out;
        t.ById(c.index).PrintItem(out, n);
        EXPECT_EQ(out.str(), c.text);
    }
    EXPECT_EQ(std::string(t.ById(11).Describe().c_str()), "Two [11]");
    EXPECT_EQ(t.ById(2).KeyField(0).Flags(), ktbl::kKeyDescending);
    EXPECT_EQ(t.ById(3).KeyField(0).Flags(), ktbl::kKeyIgnoreCase);
    EXPECT_EQ(t.ById(4).KeyField(0).Flags(), 0u);
}

TEST(IndexKeys, CopiesKeepKindsAndFlags) {
    KeysTable t;
    ASSERT_TRUE(t.table);
    // ItemById hands out an object distinct from the table's own index, as the pointer check below
    // confirms, so the key fields and their flags have to be carried over to it.
    iref<Table::Index> copy = t.table->Indexes()->ItemById(2);
    ASSERT_TRUE(copy);
    auto *index = static_cast<DTable::IndexesCollection::Index *>(copy.Get());
    EXPECT_NE(index, &t.ById(2));
    ASSERT_EQ(index->KeyFieldCount(), 1u);
    EXPECT_EQ(index->KeyField(0).Flags(), ktbl::kKeyDescending);
    // The records are appended after the copy was made, and it can still compare them by number.
    // "a" against "b" gives 1 because the copied key is descending; a lost flag would give -1.
    uint32_t a = t.Append({{kText, Text("a", 4)}}), b = t.Append({{kText, Text("b", 4)}});
    EXPECT_EQ(index->Compare(a, b), 1);
}

// The index names both fields, but the untyped one is dropped when the key is built. The remaining
// fields close up, so KeyField(0) is N although it was second in the descriptor.
TEST(IndexKeys, KeyEntriesWithoutATypedFieldAreLeftOut) {
    KeyedTable t({ktbl_testing::Field(1, "Plain", ktbl::kUntyped, 4), ktbl_testing::Field(2, "N", ktbl::kNumber, 8)},
                 {{1, "Mixed", 0, {0, 1}}});
    ASSERT_TRUE(t.table);
    ASSERT_EQ(t.Index().KeyFieldCount(), 1u);
    EXPECT_EQ(std::string(t.Index().KeyField(0).Name().c_str()), "N[2]");
}

} // namespace
