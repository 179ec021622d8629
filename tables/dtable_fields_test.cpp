/*
 * Checks the field kinds, their text conversions and the collection against one record layout that
 * has a field of each kind and width. A fixture owns the layout, a record, a collection bound to
 * that record and a second collection without one, so the tests can compare fields that have a
 * value with fields that have none. Tests set text or raw bytes through a field and read them back
 * as text or from the record itself.
 */
#include "tables/dtable_fields.h"
#include "tables/ktbl_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace ktbl_testing;

namespace {

// One field of every kind and width, and a record of that layout.
struct Fixture {
    // The second collection shares the layout but gets no record, like a table's own fields.
    Fixture() : layout(Descriptors()), record(&layout), fields(&layout, &record), tableFields(&layout, nullptr) {}

    static std::vector<DescriptorBytes> Descriptors() {
        // Ids run from 1 to 14 in record order, so in this layout a field's id equals its ordinal.
        const KTBL_FieldDesc all[] = {
            Field(1, "Text5", ktbl::kText, 5),
            Field(2, "Float4", ktbl::kNumber, 4),
            Field(3, "Double8", ktbl::kNumber, 8),
            Field(4, "Extended10", ktbl::kNumber, 10),
            Field(5, "Int1", ktbl::kNumber, 1, ktbl::kNumberInteger),
            Field(6, "Int2", ktbl::kNumber, 2, ktbl::kNumberInteger),
            Field(7, "Int4", ktbl::kNumber, 4, ktbl::kNumberInteger),
            Field(8, "UInt1", ktbl::kNumber, 1, ktbl::kNumberInteger | ktbl::kNumberUnsigned),
            Field(9, "UInt2", ktbl::kNumber, 2, ktbl::kNumberInteger | ktbl::kNumberUnsigned),
            Field(10, "UInt4", ktbl::kNumber, 4, ktbl::kNumberInteger | ktbl::kNumberUnsigned),
            Field(11, "Bool", ktbl::kBoolean, 1),
            Field(12, "BoolTrue", ktbl::kBoolean, 1, ktbl::kBooleanDefaultTrue),
            Field(13, "Blob", ktbl::kBinary, 4, 0, 144),
            Field(14, "Raw", ktbl::kUntyped, 3, 0, 144),
        };
        std::vector<DescriptorBytes> d;
        for (const auto &f : all)
            d.emplace_back(&f, f.size, ktbl::kFieldDescSize);
        return d;
    }

    // The raw pointer is good only while a handle lives. Fields 1 to 4 are also kept by the
    // collection, but a later one dies at the next ById on the same fixture, so finish with one
    // field before asking for another.
    DTable::Field *ById(uint32_t id) {
        held = fields.ItemById(id);
        return static_cast<DTable::Field *>(held.Get());
    }

    // Declaration order is construction order: the record and both collections take the layout's
    // address, and they are destroyed before it.
    DTable::FieldLayout layout;
    DTable::RecordBuffer record;
    DTable::FieldsCollection fields;
    DTable::FieldsCollection tableFields;
    iref<Table::Field> held;
};

// Copies into a std::string so that the checks compare characters and not pointers.
std::string Text(Table::Field *f) { return f->Text().c_str(); }

} // namespace

TEST(Fields, SetTextAndTextFollowEachKindsRules) {
    struct Case {
        uint32_t id;
        const char *text;
        bool stored;
        const char *shown; // the text afterwards (from a zeroed field)
    } cases[] = {
        {1, "abcdefg", true, "abcd"}, // cut at L - 1
        {1, "", true, ""},
        {2, "0.25", true, "0.250000"}, // exactly a single-precision value
        {2, "0.5", true, "0.500000"},
        {2, "0.1", false, "0.000000"},
        {2, "1.5x", false, "0.000000"},
        {3, "0.1", true, "0.100000"},
        {3, "1.5", true, "1.500000"},
        {3, "1.5x", false, "0.000000"},
        {3, "-2.25e2", true, "-225.000000"},
        {4, "1.5", true, "1.500000"},
        {4, "1.5x", false, "0.000000"},
        {5, "126", true, "126"},
        {5, "-127", true, "-127"},
        {5, "127", false, "0"},
        {5, "-128", false, "0"},
        {5, "12abc", true, "12"},
        {5, "abc", false, "0"},
        {5, "0x", false, "0"},
        {6, "32766", true, "32766"},
        {6, "-32767", true, "-32767"},
        {6, "32767", false, "0"},
        {6, "-32768", false, "0"},
        {7, "-2147483648", true, "-2147483648"},
        {7, "99999999999", true, "2147483647"}, // saturates as strtol does
        {8, "255", true, "255"},
        {8, "256", false, "0"},
        {8, "-1", false, "0"},
        {9, "65535", true, "65535"},
        {9, "65536", false, "0"},
        {9, "abc", false, "0"},
        {9, "7 dwarfs", true, "7"}, // a non-zero result with trailing text is taken
        {9, "0 dwarfs", false, "0"},
        {10, "4000000000", true, "4000000000"},
        {10, "-1", true, "4294967295"},
        {11, "yes", true, "TRUE"},
        {11, "True", true, "TRUE"},
        {11, "Y", true, "TRUE"},
        {11, "n", true, "FALSE"},
        {11, "1", false, "FALSE"},
        {11, "truex", false, "FALSE"},
        {13, "ab", true, "ab"},
        {13, "abcdef", true, "abcd"},
        {14, "anything", false, ""},
    };
    // A new fixture for each case, so the text shown after a refusal is that of a zeroed field and
    // not a leftover.
    for (const Case &c : cases) {
        // Names the failing row, since all of them share the same checks below.
        SCOPED_TRACE(std::to_string(c.id) + " '" + c.text + "'");
        Fixture fx;
        DTable::Field *f = fx.ById(c.id);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->SetText(c.text), c.stored);
        EXPECT_EQ(Text(f), c.shown);
    }
}

TEST(Fields, RejectedTextsLeaveTheBytesAlone) {
    Fixture fx;
    struct Case {
        uint32_t id;
        const char *good;
        const char *bad;
    } cases[] = {{2, "0.75", "0.1"}, {5, "-5", "127"}, {9, "9", "70000"}, {11, "y", "maybe"}, {3, "2", "2e"}};
    // One record serves every row here, which works because each row uses a different field.
    for (const Case &c : cases) {
        DTable::Field *f = fx.ById(c.id);
        ASSERT_TRUE(f->SetText(c.good));
        // Taken as text before the bad value, so a partial write would show up in the comparison
        // below.
        std::string before = Text(f);
        EXPECT_FALSE(f->SetText(c.bad)) << c.bad;
        // Null is refused by each of these kinds, just like text that does not parse.
        EXPECT_FALSE(f->SetText(nullptr));
        EXPECT_EQ(Text(f), before);
    }
}

TEST(Fields, TextFieldReadsAtMostItsLengthAndKeepsBytesAfterTheTerminator) {
    Fixture fx;
    DTable::Field *f = fx.ById(1);
    // Written past SetText, which would always have left a terminator.
    std::memcpy(f->Data(), "abcde", 5); // no NUL within the field
    EXPECT_EQ(Text(f), "abcde");
    ASSERT_TRUE(f->SetText("x"));
    // Only 'x' and its terminator are written, over 'a' and 'b'. The explicit length is needed
    // because a string built from the literal alone would end at the NUL.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(f->Data()), 5), std::string("x\0cde", 5));
}

TEST(Fields, DefaultsPerKind) {
    Fixture fx;
    // A new record is zero-filled, so only the Boolean with "Default:True" differs after SetDefault.
    for (uint32_t id = 1; id <= 14; ++id)
        fx.ById(id)->SetDefault();
    EXPECT_EQ(Text(fx.ById(12)), "TRUE");
    // The default is 0xFF while SetText("yes") stores 1, so this byte shows which of the two ran.
    EXPECT_EQ(fx.ById(12)->Data()[0], 0xFF);
    EXPECT_EQ(Text(fx.ById(11)), "FALSE");
    EXPECT_EQ(Text(fx.ById(3)), "0.000000");
    // The empty text sets the Boolean's default.
    DTable::Field *b = fx.ById(12);
    // Moves the field away from its default first; otherwise the empty text could do nothing and
    // still pass.
    ASSERT_TRUE(b->SetText("no"));
    EXPECT_TRUE(b->SetText(""));
    EXPECT_EQ(Text(b), "TRUE");
    // Other kinds clear all their bytes.
    DTable::Field *n = fx.ById(7);
    // -1 sets all four bytes to 0xFF, so clearing fewer than four would leave a non-zero number.
    ASSERT_TRUE(n->SetText("-1"));
    n->SetDefault();
    EXPECT_EQ(Text(n), "0");
}

TEST(Fields, FieldsWithoutARecordHaveNoValue) {
    Fixture fx;
    for (uint32_t i = 1; i <= fx.tableFields.Count(); ++i) {
        // Holds the field for the whole round, since the collection keeps only the first few
        // itself.
        iref<Table::Field> f = fx.tableFields.Item(i);
        auto *d = static_cast<DTable::Field *>(f.Get());
        SCOPED_TRACE(d->Label().c_str());
        EXPECT_EQ(d->Data(), nullptr);
        EXPECT_EQ(Text(d), "");
        // Has nothing to write to and must simply return.
        d->SetDefault();
    }
    EXPECT_TRUE(fx.tableFields.ItemById(1)->SetText("abc")); // a Text field says yes even so
    EXPECT_FALSE(fx.tableFields.ItemById(3)->SetText("1"));
    // Empty text takes the default path in a Boolean, which still reports false without a record.
    EXPECT_FALSE(fx.tableFields.ItemById(11)->SetText(""));
    EXPECT_FALSE(fx.tableFields.ItemById(13)->SetText("a"));
    // Nothing done through the structure's collection may allocate the bytes of the record beside
    // it.
    EXPECT_FALSE(fx.record.HasBuffer());
}

TEST(Fields, CollectionHandsOutTheKindOfEachDescriptor) {
    Fixture fx;
    EXPECT_EQ(fx.fields.Count(), 14u);
    // Both ends are tried: ordinal 0 and one past the last give an empty handle, as does an
    // unknown id.
    EXPECT_FALSE(fx.fields.Item(0));
    EXPECT_FALSE(fx.fields.Item(15));
    EXPECT_FALSE(fx.fields.ItemById(99));
    EXPECT_NE(dynamic_cast<DTable::TextField *>(fx.fields.Item(1).Get()), nullptr);
    EXPECT_NE(dynamic_cast<DTable::NumericField *>(fx.fields.Item(2).Get()), nullptr);
    EXPECT_NE(dynamic_cast<DTable::BooleanField *>(fx.fields.Item(11).Get()), nullptr);
    EXPECT_NE(dynamic_cast<DTable::BinaryField *>(fx.fields.Item(13).Get()), nullptr);
    // Field 14 is beyond those the collection keeps, so this handle is what keeps the object alive
    // for the checks.
    iref<Table::Field> rawField = fx.fields.Item(14);
    auto *raw = static_cast<DTable::Field *>(rawField.Get());
    // Compares the exact class; a dynamic_cast to the base would succeed for every other kind as
    // well.
    EXPECT_EQ(typeid(*raw), typeid(DTable::Field));
    EXPECT_EQ(raw->Type(), 0u);
    // Offsets run in descriptor order: Text5 at 0, Float4 at 5, Double8 at 9.
    uint8_t *text5 = fx.ById(1)->Data();
    // text5 points into the record, not into a field object, so it outlives the handle that ById
    // has just replaced.
    EXPECT_EQ(fx.ById(3)->Data() - text5, 9);
    // The sum is 50 bytes, more than the 32 kept inside the buffer object, so the fixture's record
    // lives in a separate block.
    EXPECT_EQ(fx.layout.RecordLength(), 5u + 4 + 8 + 10 + 1 + 2 + 4 + 1 + 2 + 4 + 1 + 1 + 4 + 3);
    EXPECT_STREQ(fx.ById(5)->Name().c_str(), "Int1");
    EXPECT_EQ(fx.ById(5)->Id(), 5u);
}

TEST(Fields, LabelIsNameAndIdInBrackets) {
    KTBL_FieldDesc y = Field(202, "Y", ktbl::kNumber, 8);
    // Null record and offset 0 are enough, as a label reads only the descriptor; y must outlive
    // the field.
    DTable::NumericField f(nullptr, &y, 0);
    EXPECT_STREQ(f.Label().c_str(), "Y[202]");
}

TEST(Fields, AssignCopiesBytesOrGoesThroughText) {
    Fixture a, b;
    // Same type and length: bytes, even a value text could not carry.
    DTable::Field *ta = a.ById(1);
    // Through text the copy would stop at "ab", so the bytes behind the NUL prove a byte copy.
    std::memcpy(ta->Data(), "ab\0de", 5);
    ASSERT_TRUE(b.ById(1)->Assign(ta));
    EXPECT_EQ(std::memcmp(b.ById(1)->Data(), "ab\0de", 5), 0);
    // A 4-byte float into an 8-byte field goes through text: 1.5 arrives as 1.5.
    ASSERT_TRUE(a.ById(2)->SetText("1.5"));
    // Two fixtures are used so that each keeps its own handle while both fields are in use.
    ASSERT_TRUE(b.ById(3)->Assign(a.ById(2)));
    EXPECT_EQ(Text(b.ById(3)), "1.500000");
    // Text that does not parse fails the assignment.
    ASSERT_TRUE(a.ById(1)->SetText("abc"));
    // "abc" parses to 0 with text left over, which an integer field refuses.
    EXPECT_FALSE(b.ById(7)->Assign(a.ById(1)));
    // No source: the default.
    ASSERT_TRUE(b.ById(12)->SetText("n"));
    EXPECT_TRUE(b.ById(12)->Assign(nullptr));
    EXPECT_EQ(Text(b.ById(12)), "TRUE");
    // A source without a record: the default too.
    ASSERT_TRUE(b.ById(7)->SetText("5"));
    iref<Table::Field> noRecord = a.tableFields.ItemById(7);
    // Type and length match, but the missing bytes are noticed before those are compared.
    EXPECT_TRUE(b.ById(7)->Assign(noRecord.Get()));
    EXPECT_EQ(Text(b.ById(7)), "0");
}

TEST(Fields, AssignOfACollection) {
    Fixture a;
    ASSERT_TRUE(a.ById(1)->SetText("abcd"));
    ASSERT_TRUE(a.ById(7)->SetText("77"));
    ASSERT_TRUE(a.ById(12)->SetText("no"));

    // From a record of the same table: the whole buffer.
    DTable::RecordBuffer copy(&a.layout);
    // Uses the same layout object as the fixture, and that shared address is what selects the copy
    // of the whole record.
    DTable::FieldsCollection copyFields(&a.layout, &copy);
    copyFields.Assign(&a.fields);
    EXPECT_EQ(std::memcmp(copy.Data(), a.record.Data(), a.layout.RecordLength()), 0);

    // From the table's own collection: every default.
    copyFields.Assign(&a.tableFields);
    // The copy above had brought "no" into this field, so TRUE shows that the default was applied.
    EXPECT_STREQ(copyFields.ItemById(12)->Text().c_str(), "TRUE");
    EXPECT_STREQ(copyFields.ItemById(7)->Text().c_str(), "0");

    // From another table: by id, through the fields' own Assign; unmatched ids get their defaults.
    const KTBL_FieldDesc otherFields[] = {Field(7, "Count", ktbl::kText, 10), Field(1, "Name", ktbl::kText, 10)};
    std::vector<DescriptorBytes> d;
    for (const auto &f : otherFields)
        d.emplace_back(&f, f.size, ktbl::kFieldDescSize);
    // The ids come in the reverse order, 7 then 1, so matching by position would put the values in
    // the wrong fields.
    DTable::FieldLayout otherLayout(d);
    DTable::RecordBuffer other(&otherLayout);
    DTable::FieldsCollection otherCollection(&otherLayout, &other);
    ASSERT_TRUE(otherCollection.ItemById(7)->SetText("123"));
    ASSERT_TRUE(otherCollection.ItemById(1)->SetText("xyz"));
    // Gives a field that the other table lacks a value, so its reset can be seen.
    ASSERT_TRUE(a.ById(3)->SetText("9"));
    a.fields.Assign(&otherCollection);
    // A Text field feeds an integer here, so the value was parsed from "123".
    EXPECT_EQ(Text(a.ById(7)), "123");
    EXPECT_EQ(Text(a.ById(1)), "xyz");
    EXPECT_EQ(Text(a.ById(3)), "0.000000");
    EXPECT_EQ(Text(a.ById(12)), "TRUE");

    // Without a record of its own, or without a source, nothing happens.
    a.tableFields.Assign(&otherCollection);
    a.fields.Assign(nullptr);
    // Still the value of the earlier assignment, so neither call above changed the record.
    EXPECT_EQ(Text(a.ById(7)), "123");
}
