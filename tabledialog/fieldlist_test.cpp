/*
 * Exercises the field list on a three-field structure with ids 10, 11 and 12: loading, rejected
 * and accepted stores, editing in place, moving and removing. Each test loads its own list, but
 * the steps within a test build on each other, so their order matters. Origins are checked along
 * with positions, because the two must stay paired through every change.
 */
#include "tabledialog/fieldlist.h"

#include "tables/ktbl.h"
#include "tables/ktbl_testing.h"

#include <gtest/gtest.h>

using ktbl_testing::Field;

namespace {
// An initial structure of three fields.
struct Initial {
    KTBL_FieldDesc a = Field(10, "Name", ktbl::kText, 20);
    KTBL_FieldDesc b = Field(11, "Price", ktbl::kNumber, 8);
    KTBL_FieldDesc c = Field(12, "Blob", ktbl::kBinary, 32, 0, 144);
    // These pointers, and the one in `params`, refer to members of this same object, so a copied
    // Initial would still point into the one it was copied from.
    const KTBL_FieldDesc *fields[3] = {&a, &b, &c};
    CreateTableParams params = {sizeof(CreateTableParams), nullptr, "t", fields, 3, nullptr, 0, nullptr, 0};
};

// Gives 0 when the store succeeds, which no error code uses as they start at 1. A successful call
// does change the list.
int CodeOf(FieldList &list, const KTBL_FieldDesc &d, const KTBL_FieldDesc *edited) {
    try {
        list.Store(d, edited);
        return 0;
    } catch (const FieldListError &e) {
        EXPECT_STREQ(e.Message(), "Field list error");
        return e.code;
    }
}
} // namespace

TEST(FieldList, LoadCopiesEveryDescriptorWithItsPosition) {
    Initial initial;
    FieldList list;
    list.Load(&initial.params);
    ASSERT_EQ(list.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.Origin(i), i);
        // Different addresses show that the list holds copies, so editing it cannot alter the
        // initial structure.
        EXPECT_NE(list.At(i), initial.fields[i]);
    }
    // A 144-byte descriptor reads its options as zero in the 148-byte copy.
    EXPECT_EQ(list.At(2)->size, 144u);
    EXPECT_EQ(list.At(2)->options, 0u);
}

TEST(FieldList, StoreRejectsAndReportsConflicts) {
    Initial initial;
    FieldList list;
    list.Load(&initial.params);
    EXPECT_EQ(CodeOf(list, Field(20, "", ktbl::kText, 5), nullptr), FieldListError::EmptyName);
    EXPECT_EQ(CodeOf(list, Field(0, "x", ktbl::kText, 5), nullptr), FieldListError::ZeroId);
    try {
        // Differs from "Price" only in case, which is enough for a clash although id 20 is free.
        list.Store(Field(20, "pRICE", ktbl::kText, 5), nullptr);
        FAIL();
    } catch (const FieldListError &e) {
        EXPECT_EQ(e.code, FieldListError::NameUsed);
        EXPECT_STREQ(e.name.c_str(), "pRICE");
        EXPECT_EQ(e.id, 11u); // the other field's id
    }
    try {
        list.Store(Field(12, "Other", ktbl::kText, 5), nullptr);
        FAIL();
    } catch (const FieldListError &e) {
        EXPECT_EQ(e.code, FieldListError::IdUsed);
        EXPECT_STREQ(e.name.c_str(), "Blob"); // the other field's name
        EXPECT_EQ(e.id, 12u);
    }
    // None of the four rejected stores added a row, so the next append lands at position 3.
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Store(Field(20, "New", ktbl::kText, 5), nullptr), 3);
    EXPECT_EQ(list.Origin(3), -1);
}

TEST(FieldList, EditingReplacesInPlaceAndMayKeepItsOwnNameAndId) {
    Initial initial;
    FieldList list;
    list.Load(&initial.params);
    KTBL_FieldDesc *price = list.At(1);
    EXPECT_EQ(list.Store(Field(11, "PRICE", ktbl::kNumber, 4, ktbl::kNumberInteger), price), 1);
    // The pointer taken before the edit still names the row, since Store overwrites it rather than
    // replacing it.
    EXPECT_EQ(list.At(1), price);
    EXPECT_EQ(price->options, ktbl::kNumberInteger);
    EXPECT_EQ(list.Origin(1), 1);
    // A copy of a field is found by name and id together; a copy that matches neither, or two fields, is not.
    KTBL_FieldDesc copy = *list.At(0);
    EXPECT_EQ(list.Store(Field(10, "Name", ktbl::kText, 30), &copy), 0);
    EXPECT_EQ(list.At(0)->length, 30u);
    KTBL_FieldDesc stranger = Field(10, "Price", ktbl::kText, 5);
    // The name matches row 1, now "PRICE", and the id matches row 0, so the field cannot be told
    // and the valid new contents are never considered.
    EXPECT_EQ(CodeOf(list, Field(10, "Name", ktbl::kText, 5), &stranger), FieldListError::EditedNotFound);
}

TEST(FieldList, MovesCarryTheOriginsAndStopAtTheEnds) {
    Initial initial;
    FieldList list;
    list.Load(&initial.params);
    // Row 0 is already at the top, so row 2 stays too, although it has room to move.
    EXPECT_FALSE(list.Move({0, 2}, true));
    EXPECT_FALSE(list.Move({1, 2}, false));
    // Rows move in ascending order: swapping 0 and 1 gives Price, Name, Blob, then swapping 1 and
    // 2 gives Price, Blob, Name.
    EXPECT_TRUE(list.Move({1, 2}, true));
    EXPECT_STREQ(list.At(0)->name, "Price");
    EXPECT_STREQ(list.At(1)->name, "Blob");
    EXPECT_STREQ(list.At(2)->name, "Name");
    EXPECT_EQ(list.Origin(0), 1);
    EXPECT_EQ(list.Origin(1), 2);
    EXPECT_EQ(list.Origin(2), 0);
    list.Remove(1);
    EXPECT_EQ(list.Count(), 2);
    // Name slides from position 2 to 1 and brings its origin 0 with it.
    EXPECT_EQ(list.Origin(1), 0);
}
