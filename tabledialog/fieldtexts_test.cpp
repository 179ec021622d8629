/*
 * Checks the functions that turn field, index and key descriptors into column text, and those that
 * compare, store and read names and numbers. Most of the work is done by tables of cases that pair
 * an input with the exact text or value expected. The name tests also cover null, a full array
 * without a terminator, and letters outside ASCII.
 */
#include "tabledialog/fieldtexts.h"

#include "tables/ktbl_testing.h"

#include <gtest/gtest.h>

using ktbl_testing::Field;

// An unknown type, here 9, still gets a text that shows its number, with no options.
TEST(FieldTexts, TypeAndOptionsColumns) {
    struct Case {
        KTBL_FieldDesc field;
        const char *type;
        const char *options;
    };
    const Case cases[] = {
        {Field(1, "a", ktbl::kText, 20, ktbl::kTextMultiline), "Text", "Length:20 Multiline"},
        {Field(1, "a", ktbl::kText, 7), "Text", "Length:7"},
        {Field(1, "a", ktbl::kNumber, 4, ktbl::kNumberInteger | ktbl::kNumberUnsigned), "Number", "Unsigned Integer"},
        {Field(1, "a", ktbl::kNumber, 4, ktbl::kNumberInteger), "Number", "Integer"},
        {Field(1, "a", ktbl::kNumber, 8), "Number", ""},
        {Field(1, "a", ktbl::kBoolean, 1, ktbl::kBooleanDefaultTrue), "Boolean", "Default:True"},
        {Field(1, "a", ktbl::kBoolean, 1), "Boolean", ""},
        {Field(1, "a", ktbl::kBinary, 16, 0, 144), "Binary", ""},
        {Field(1, "a", 9, 16), "UNKNOWN FIELDTYPE: 9", ""},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(FieldTypeText(c.field.type).c_str(), c.type);
        EXPECT_STREQ(FieldOptionsText(c.field).c_str(), c.options) << c.type;
    }
}

// Index flags of 0 give an empty text, but key flags of 0 give "Ascending", since a key has a
// direction even when no flag is set.
TEST(FieldTexts, IndexAndKeyOptions) {
    EXPECT_STREQ(IndexOptionsText(ktbl::kIndexUnique).c_str(), "Unique");
    EXPECT_STREQ(IndexOptionsText(0).c_str(), "");
    EXPECT_STREQ(KeyOptionsText(0).c_str(), "Ascending");
    EXPECT_STREQ(KeyOptionsText(ktbl::kKeyDescending).c_str(), "Descending");
    // Join puts its own blank after the ", " it is given.
    EXPECT_STREQ(KeyOptionsText(ktbl::kKeyDescending | ktbl::kKeyIgnoreCase).c_str(), "Descending,  Ignore case");
    // 4000000000 is above 2147483647, so it would come out negative if the id passed through a
    // signed int.
    EXPECT_STREQ(IdText(4000000000u).c_str(), "4000000000");
}

TEST(FieldTexts, NamesCompareWithoutCaseInTheCodePage) {
    EXPECT_TRUE(SameName("Price", "pRICE"));
    EXPECT_FALSE(SameName("Price", "Prices"));
    EXPECT_FALSE(SameName("", "a"));
    // Null counts as an empty name.
    EXPECT_TRUE(SameName("", nullptr));
    // Windows-1251: capital and small Cyrillic letters, and yo.
    EXPECT_TRUE(SameName("\xC0\xC1\xA8", "\xE0\xE1\xB8"));
    EXPECT_FALSE(SameName("\xC0", "\xE1"));
}

TEST(FieldTexts, NameFieldsNeverReadOrWritePastTheirSize) {
    char name[128];
    std::string longName(300, 'x');
    // 300 letters go into 128 bytes: 127 are kept and the last byte holds the terminator.
    SetNameText(name, longName.c_str());
    EXPECT_EQ(std::string(name), std::string(127, 'x'));
    std::memset(name, 'y', sizeof name); // no terminator at all
    // Reading stops at the size of the array, so the length is 128, one more than SetNameText
    // leaves.
    EXPECT_EQ(NameText(name).Length(), 128);
}

TEST(FieldTexts, UnsignedNumbersAreReadWithoutASignAndWithinThirtyTwoBits) {
    struct Case {
        const char *text;
        bool read;
        uint32_t value;
    } cases[] = {
        {"20", true, 20},
        {" 7 ", true, 7},
        {"0", true, 0},
        {"4294967295", true, 4294967295u},
        {"4294967296", false, 99},
        {"99999999999999999999", false, 99},
        {"-5", false, 99},
        {"-1", false, 99},
        {"+5", false, 99},
        {"", false, 99},
        {"  ", false, 99},
        {"12a", false, 99},
        {"1 2", false, 99},
    };
    for (const Case &c : cases) {
        // 99 marks an untouched output: the rows that must fail expect it back, so a failed read
        // may not change the value.
        uint32_t value = 99;
        EXPECT_EQ(ParseUnsignedText(c.text, value), c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    uint32_t value = 99;
    EXPECT_FALSE(ParseUnsignedText(nullptr, value));
}
