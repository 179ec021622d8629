// The field, index and key-field dialogs on their own, driven from their message loops.
#include "tabledialog/dlgfieldprops.h"
#include "tabledialog/dlgindexfieldprops.h"
#include "tabledialog/dlgindexprops.h"

#include "tabledialog/sheetdriver.h"
#include "tabledialog/tabledialog_ids.h"
#include "tables/ktbl_testing.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <cstring>

using ktbl_testing::Field;
using D = SheetDriver;

namespace {
HINSTANCE Module() { return GetModuleHandleA(nullptr); }

// Call it after Execute has returned: Finished is then expected to hold, and what the driver
// gathered while the dialog ran is complete. Each text in failures becomes a non-fatal failure of
// the running test, so the expectations after this call are still checked.
void ExpectNoFailures(const SheetDriver &d) {
    EXPECT_TRUE(d.Finished());
    for (const std::string &f : d.failures)
        ADD_FAILURE() << f;
}

// IsWindowVisible also wants every parent to be visible, so this is true only while the dialog
// itself is on the screen. That is why it is called from inside a driver step and not after
// Execute.
bool Visible(HWND dialog, int id) { return IsWindowVisible(SheetDriver::Control(dialog, id)) != FALSE; }
} // namespace

// The descriptor goes in as kBinary and comes back as kText with size 148, while the length 64 and
// the name survive the round trip. OK alone is clicked, so the change of type comes from opening
// and accepting the dialog, not from a choice made in it.
TEST(FieldDialog, ABinaryFieldOpensWithTextSelected) {
    KTBL_FieldDesc d = Field(5, "Blob", ktbl::kBinary, 64, 0, 144);
    SheetDriver driver;
    // The step is registered before Execute because Execute does not return until the dialog has
    // closed. It captures locals by reference, so they must outlive that call.
    driver.On("Field", [&](HWND field) {
        EXPECT_TRUE(D::Checked(field, IDC_TD_TYPE_TEXT));
        EXPECT_TRUE(Visible(field, IDC_TD_LENGTH));
        EXPECT_FALSE(Visible(field, IDC_TD_INTEGER));
        EXPECT_EQ(D::Text(field, IDC_TD_LENGTH), "64");
        driver.Click(field, IDOK);
    });
    DlgFieldProps dialog(Module(), d, false);
    EXPECT_EQ(dialog.Execute(), IDOK);
    ExpectNoFailures(driver);
    EXPECT_EQ(d.type, ktbl::kText);
    EXPECT_EQ(d.size, 148u);
    EXPECT_EQ(d.length, 64u);
    EXPECT_STREQ(d.name, "Blob");
}

TEST(FieldDialog, IntegerOffSetsLengthEightAndClearsUnsigned) {
    KTBL_FieldDesc d = Field(5, "Count", ktbl::kNumber, 4, ktbl::kNumberInteger | ktbl::kNumberUnsigned);
    SheetDriver driver;
    // Starts at the value the test rejects, so a step that never ran cannot pass for a correct
    // result.
    bool unsignedEnabledAfter = true;
    driver.On("Field", [&](HWND field) {
        EXPECT_TRUE(D::Checked(field, IDC_TD_TYPE_NUMBER));
        EXPECT_TRUE(D::Checked(field, IDC_TD_UNSIGNED));
        // The field starts as an integer, so this toggle switches the option off. Unsigned must
        // then lose its check mark as well as being disabled, and the stored result goes from
        // length 4 with two options to length 8 with options 0.
        driver.Toggle(field, IDC_TD_INTEGER);
        EXPECT_FALSE(D::Checked(field, IDC_TD_UNSIGNED));
        unsignedEnabledAfter = D::Enabled(field, IDC_TD_UNSIGNED);
        driver.Click(field, IDOK);
    });
    DlgFieldProps dialog(Module(), d, false);
    EXPECT_EQ(dialog.Execute(), IDOK);
    ExpectNoFailures(driver);
    EXPECT_FALSE(unsignedEnabledAfter);
    EXPECT_EQ(d.length, 8u);
    EXPECT_EQ(d.options, 0u);
}

TEST(FieldDialog, EachTypeHasItsPaneAndLength) {
    struct Case {
        int button;
        uint32_t type, length, options;
    };
    // Each case names the type button, then the type, length and options expected after OK. Only
    // the text length is typed in; the 4 and the 1 must come from the dialog itself.
    for (Case c : {Case{IDC_TD_TYPE_TEXT, ktbl::kText, 12, ktbl::kTextMultiline},
                   Case{IDC_TD_TYPE_NUMBER, ktbl::kNumber, 4, ktbl::kNumberInteger},
                   Case{IDC_TD_TYPE_BOOLEAN, ktbl::kBoolean, 1, ktbl::kBooleanDefaultTrue}}) {
        KTBL_FieldDesc d;
        // The zeroed descriptor gives the dialog an empty name and the id 0, which is the "0" the
        // id box falls back to below.
        std::memset(&d, 0, sizeof d);
        SheetDriver driver;
        driver.On("Field", [&](HWND field) {
            EXPECT_FALSE(D::Enabled(field, IDOK));
            D::Type(field, IDC_TD_NAME, "F");
            D::Type(field, IDC_TD_ID, "x7"); // not a number: the old value comes back
            EXPECT_EQ(D::Text(field, IDC_TD_ID), "0");
            D::Type(field, IDC_TD_ID, "7");
            driver.Toggle(field, c.button);
            if (c.type == ktbl::kText) {
                EXPECT_FALSE(D::Enabled(field, IDOK)); // no length yet
                D::Type(field, IDC_TD_LENGTH, "12");
                driver.Toggle(field, IDC_TD_MULTILINE);
            } else if (c.type == ktbl::kNumber) {
                // No length is typed for a number: switching the integer option on has to give the
                // 4 the case expects.
                driver.Toggle(field, IDC_TD_INTEGER);
            } else {
                driver.Toggle(field, IDC_TD_BOOL_TRUE);
            }
            driver.Click(field, IDOK);
        });
        DlgFieldProps dialog(Module(), d, false);
        EXPECT_EQ(dialog.Execute(), IDOK);
        ExpectNoFailures(driver);
        EXPECT_EQ(d.type, c.type);
        EXPECT_EQ(d.length, c.length);
        EXPECT_EQ(d.options, c.options);
        EXPECT_EQ(d.id, 7u);
        EXPECT_STREQ(d.name, "F");
    }
}

// A negative number is no length or id: the box shows the value it had, and that value is kept.
TEST(FieldDialog, ANegativeLengthOrIdGivesBackThePreviousValue) {
    KTBL_FieldDesc d;
    std::memset(&d, 0, sizeof d);
    SheetDriver driver;
    // The texts are copied out while the dialog is open, since its boxes no longer exist once
    // Execute has returned.
    std::string lengthShown, idShown, hugeShown;
    driver.On("Field", [&](HWND field) {
        D::Type(field, IDC_TD_NAME, "F");
        D::Type(field, IDC_TD_ID, "7");
        driver.Toggle(field, IDC_TD_TYPE_TEXT);
        D::Type(field, IDC_TD_LENGTH, "12");
        D::Type(field, IDC_TD_LENGTH, "-5");
        lengthShown = D::Text(field, IDC_TD_LENGTH);
        D::Type(field, IDC_TD_ID, "-1");
        idShown = D::Text(field, IDC_TD_ID);
        // One more than the largest 32-bit unsigned value. Cut down to 32 bits it would read as 0,
        // so getting 7 back shows that the number was refused and not wrapped.
        D::Type(field, IDC_TD_ID, "4294967296");
        hugeShown = D::Text(field, IDC_TD_ID);
        driver.Click(field, IDOK);
    });
    DlgFieldProps dialog(Module(), d, false);
    EXPECT_EQ(dialog.Execute(), IDOK);
    ExpectNoFailures(driver);
    EXPECT_EQ(lengthShown, "12");
    EXPECT_EQ(idShown, "7");
    EXPECT_EQ(hugeShown, "7");
    EXPECT_EQ(d.length, 12u);
    EXPECT_EQ(d.id, 7u);
}

// The steps run in the order they are registered, alternating between the index dialog and the
// key-field dialog that Add opens over it. Price is added first and Name second, then Name is
// moved up, so the final order differs from the order of adding.
TEST(IndexDialog, OkNeedsAKeyFieldANameAndAnId) {
    KTBL_FieldDesc a = Field(1, "Name", ktbl::kText, 20), b = Field(2, "Price", ktbl::kNumber, 8);
    std::vector<const KTBL_FieldDesc *> offered = {&a, &b};
    KTBL_IndexDesc head;
    std::memset(&head, 0, sizeof head);
    std::vector<DlgIndexProps::Key> keys;
    SheetDriver driver;
    bool okNamed = true, okWithKey = false, addAfterTwo = true;
    driver
        .On("Index",
            [&](HWND index) {
                D::Type(index, IDC_TD_NAME, "ByPrice");
                D::Type(index, IDC_TD_ID, "3");
                // Name and id are set but the key list is still empty, so OK has to be disabled
                // here.
                okNamed = D::Enabled(index, IDOK);
                driver.Click(index, IDC_TD_ADD);
            })
        .On("Key field",
            [&](HWND key) {
                EXPECT_FALSE(D::Enabled(key, IDOK)); // two fields offered, none chosen yet
                D::SelectRows(key, IDC_TD_LIST, {1});
                driver.Toggle(key, IDC_TD_DESCENDING);
                driver.Click(key, IDOK);
            })
        .On("Index",
            [&](HWND index) {
                okWithKey = D::Enabled(index, IDOK);
                EXPECT_EQ(D::RowText(index, IDC_TD_LIST, 0, 3), "Descending");
                driver.Click(index, IDC_TD_ADD);
            })
        .On("Key field",
            [&](HWND key) {
                EXPECT_EQ(D::Rows(key, IDC_TD_LIST), 1); // only the unused field
                // No row is selected first, so a single offered field must already count as
                // chosen.
                driver.Click(key, IDOK);
            })
        .On("Index", [&](HWND index) {
            // Both offered fields are now keys, which leaves Add nothing to offer.
            addAfterTwo = D::Enabled(index, IDC_TD_ADD);
            // Row 1 is Name, the key added last; Up swaps it with Price in row 0.
            D::SelectRows(index, IDC_TD_LIST, {1});
            driver.Click(index, IDC_TD_UP);
        });
    driver.On("Index", [&](HWND index) {
        EXPECT_EQ(D::RowText(index, IDC_TD_LIST, 0, 0), "Name");
        driver.Click(index, IDOK);
    });
    DlgIndexProps dialog(Module(), head, offered, keys, false);
    EXPECT_EQ(dialog.Execute(), IDOK);
    ExpectNoFailures(driver);
    EXPECT_FALSE(okNamed);
    EXPECT_TRUE(okWithKey);
    EXPECT_FALSE(addAfterTwo);
    EXPECT_STREQ(head.name, "ByPrice");
    EXPECT_EQ(head.id, 3u);
    EXPECT_EQ(head.count, 2u);
    ASSERT_EQ(keys.size(), 2u);
    // The entry holds a position in offered, not a field id: Name has id 1 but position 0.
    EXPECT_EQ(keys[0].entry.field, 0u);
    EXPECT_EQ(keys[1].entry.field, 1u);
    EXPECT_EQ(keys[1].entry.flags, ktbl::kKeyDescending);
    // The key also carries a full copy of the field's descriptor, compared here byte by byte.
    EXPECT_EQ(std::memcmp(&keys[1].over, &b, sizeof b), 0);
}

TEST(IndexDialog, ChangedAndDeletedKeyFieldsShowTheirImagesAndBlockOk) {
    KTBL_FieldDesc a = Field(1, "Name", ktbl::kText, 20), b = Field(2, "Price", ktbl::kNumber, 8);
    std::vector<const KTBL_FieldDesc *> offered = {&a, &b};
    KTBL_IndexDesc head;
    std::memset(&head, 0, sizeof head);
    // Id and name are filled in so that only the key fields can keep OK disabled.
    head.id = 4;
    std::strcpy(head.name, "Both");
    // Position 1 is Price, offered with length 8 and no options, but the key's own copy says a
    // 4-byte integer. That mismatch is what earns the row kProblemImage.
    DlgIndexProps::Key changed = {{12, 1, 0}, Field(2, "Price", ktbl::kNumber, 4, ktbl::kNumberInteger)};
    // UINT32_MAX stands for a field that is not among those offered. The row can still show "Old"
    // because the name comes from the key's own copy.
    DlgIndexProps::Key gone = {{12, UINT32_MAX, 0}, Field(9, "Old", ktbl::kText, 5)};
    std::vector<DlgIndexProps::Key> keys = {changed, gone};
    SheetDriver driver;
    // Built before the steps are registered because the first one reads the row images through
    // dialog.List().
    DlgIndexProps dialog(Module(), head, offered, keys, false);
    std::vector<int> images;
    driver.On("Index", [&](HWND index) {
        for (int row = 0; row < 2; ++row)
            images.push_back(dialog.List()->Image(row));
        EXPECT_EQ(D::RowText(index, IDC_TD_LIST, 1, 0), "Old");
        EXPECT_FALSE(D::Enabled(index, IDOK));
        D::SelectRows(index, IDC_TD_LIST, {0, 1});
        driver.Click(index, IDC_TD_DELETE);
    });
    driver.On("Index", [&](HWND index) {
        EXPECT_FALSE(D::Enabled(index, IDOK)); // no key fields now
        driver.Click(index, IDCANCEL);
    });
    EXPECT_EQ(dialog.Execute(), IDCANCEL);
    ExpectNoFailures(driver);
    EXPECT_TRUE(dialog.HasProblem() == false);
    EXPECT_EQ(images, (std::vector<int>{kProblemImage, kDeletedImage}));
    EXPECT_EQ(keys.size(), 2u); // cancelled: unchanged
}

TEST(KeyFieldDialog, IgnoreCaseOnlyForTextFields) {
    KTBL_FieldDesc a = Field(1, "Name", ktbl::kText, 20), b = Field(2, "Price", ktbl::kNumber, 8);
    std::vector<const KTBL_FieldDesc *> offered = {&a, &b};
    // Position 0 is the text field, so the ignore-case flag is valid at first; selecting row 1
    // then moves the entry to a number.
    KTBL_IndexField entry = {12, 0, ktbl::kKeyIgnoreCase};
    SheetDriver driver;
    bool ignoreOnText = false, ignoreOnNumber = true;
    driver.On("Key field", [&](HWND key) {
        EXPECT_TRUE(D::Checked(key, IDC_TD_IGNORE_CASE));
        EXPECT_TRUE(D::Checked(key, IDC_TD_ASCENDING));
        ignoreOnText = D::Enabled(key, IDC_TD_IGNORE_CASE);
        D::SelectRows(key, IDC_TD_LIST, {1});
        ignoreOnNumber = D::Enabled(key, IDC_TD_IGNORE_CASE);
        driver.Click(key, IDOK);
    });
    DlgIndexFieldProps dialog(Module(), offered, entry, false);
    EXPECT_EQ(dialog.Execute(), IDOK);
    ExpectNoFailures(driver);
    EXPECT_TRUE(ignoreOnText);
    EXPECT_FALSE(ignoreOnNumber);
    EXPECT_EQ(entry.field, 1u);
    EXPECT_EQ(entry.flags, 0u); // checked, but not for a number
}

// The last constructor argument is true here: the entry's direction is still shown, but the list
// and the direction button are disabled.
TEST(KeyFieldDialog, ReadOnlyShowsTheEntry) {
    KTBL_FieldDesc a = Field(1, "Name", ktbl::kText, 20), b = Field(2, "Price", ktbl::kNumber, 8);
    std::vector<const KTBL_FieldDesc *> offered = {&a, &b};
    KTBL_IndexField entry = {12, 1, ktbl::kKeyDescending};
    SheetDriver driver;
    driver.On("Key field", [&](HWND key) {
        EXPECT_TRUE(D::Checked(key, IDC_TD_DESCENDING));
        EXPECT_FALSE(D::Enabled(key, IDC_TD_LIST));
        EXPECT_FALSE(D::Enabled(key, IDC_TD_ASCENDING));
        driver.Click(key, IDCANCEL);
    });
    DlgIndexFieldProps dialog(Module(), offered, entry, true);
    EXPECT_EQ(dialog.Execute(), IDCANCEL);
    ExpectNoFailures(driver);
}
