// The structure sheet in real windows: each test runs the modal sheet and drives it from its own message loop.
#include "tabledialog/tableprops.h"

#include "appframe/vtapp/boxrecorder.h"
#include "appframe/vtfile/paths.h"
#include "tabledialog/sheetdriver.h"
#include "tabledialog/tabledialog_ids.h"
#include "tables/ktbl.h"
#include "tables/ktbl_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using ktbl_testing::Field;
using ktbl_testing::Index;
using ktbl_testing::Link;
using D = SheetDriver;

namespace {
const char kSheet[] = "Table structure";

// Fills the field dialog: name, id, type button and, for Text, the length.
void FillField(SheetDriver &d, HWND dialog, const char *name, const char *id, int type = IDC_TD_TYPE_TEXT,
               const char *length = "20") {
    D::Type(dialog, IDC_TD_NAME, name);
    D::Type(dialog, IDC_TD_ID, id);
    d.Toggle(dialog, type);
    if (type == IDC_TD_TYPE_TEXT)
        D::Type(dialog, IDC_TD_LENGTH, length);
}

// A table in C:\data with a Text and a Number field and a unique index over the number.
struct Existing {
    KTBL_FieldDesc a = Field(1, "Name", ktbl::kText, 20, ktbl::kTextMultiline);
    KTBL_FieldDesc b = Field(2, "Price", ktbl::kNumber, 4, ktbl::kNumberInteger | ktbl::kNumberUnsigned);
    const KTBL_FieldDesc *fields[2] = {&a, &b};
    KTBL_LinkFileDesc table = Link(ktbl::kLinkTableFile);
    KTBL_LinkFileDesc index = Link(ktbl::kLinkIndexFile, "C:\\data\\t.KX", 0);
    const KTBL_LinkFileDesc *links[2] = {&table, &index};
    Index byPrice{7, "ByPrice", 1, {1}, ktbl::kIndexUnique};
    const KTBL_IndexDesc *indexes[1] = {&byPrice.Desc()};
    CreateTableParams params = {sizeof(CreateTableParams), nullptr, "C:\\data\\t.KTBL", fields, 2, links, 2,
                                indexes, 1};
    EditStructParams edit;
    Existing() {
        edit.fileName = "C:\\data\\t.KTBL";
        edit.initial = &params;
    }
};

void ExpectNoFailures(const SheetDriver &d) {
    EXPECT_TRUE(d.Finished());
    for (const std::string &f : d.failures)
        ADD_FAILURE() << f;
}
} // namespace

TEST(TableSheet, NewTableOkWaitsForAFieldAndAName) {
    BoxRecorder boxes;
    SheetDriver d;
    EditStructParams p;
    bool okAtStart = true, okWithName = true, okWithField = false, fieldOkEmpty = true, fieldOkNoLength = true;
    d.On(kSheet,
         [&](HWND sheet) {
             okAtStart = D::Enabled(sheet, IDOK);
             D::Type(D::Page(sheet), IDC_TD_NAME, "newtable");
             okWithName = D::Enabled(sheet, IDOK);
             d.Click(D::Page(sheet), IDC_TD_ADD);
         })
        .On("Field",
            [&](HWND field) {
                fieldOkEmpty = D::Enabled(field, IDOK);
                FillField(d, field, "Title", "3", IDC_TD_TYPE_TEXT, "0");
                fieldOkNoLength = D::Enabled(field, IDOK);
                D::Type(field, IDC_TD_LENGTH, "40");
                d.Click(field, IDOK);
            })
        .On(kSheet, [&](HWND sheet) {
            HWND page = D::Page(sheet);
            okWithField = D::Enabled(sheet, IDOK);
            EXPECT_EQ(D::Rows(page, IDC_TD_LIST), 1);
            EXPECT_EQ(D::RowText(page, IDC_TD_LIST, 0, 0), "Title");
            EXPECT_EQ(D::RowText(page, IDC_TD_LIST, 0, 1), "3");
            EXPECT_EQ(D::RowText(page, IDC_TD_LIST, 0, 2), "Text");
            EXPECT_EQ(D::RowText(page, IDC_TD_LIST, 0, 3), "Length:40");
            // Without a name again, OK goes off.
            D::Type(page, IDC_TD_NAME, "");
            EXPECT_FALSE(D::Enabled(sheet, IDOK));
            D::Type(page, IDC_TD_NAME, "newtable");
            d.Click(sheet, IDOK);
        });
    EXPECT_TRUE(TableProps::Show(p, true));
    ExpectNoFailures(d);
    EXPECT_FALSE(okAtStart);
    EXPECT_FALSE(okWithName);
    EXPECT_FALSE(fieldOkEmpty);
    EXPECT_FALSE(fieldOkNoLength);
    EXPECT_TRUE(okWithField);
    EXPECT_EQ(std::string(p.fileName.c_str()), std::string(FullPath("newtable.KTBL").c_str()));
    ASSERT_EQ(p.fields.size(), 1u);
    EXPECT_STREQ(p.fields[0].Field().name, "Title");
    EXPECT_EQ(p.fields[0].Field().length, 40u);
    EXPECT_EQ(p.fields[0].Size(), 148u);
    EXPECT_EQ(p.fieldMap, std::vector<int32_t>{-1});
    EXPECT_TRUE(p.indexes.empty());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(TableSheet, CancelLeavesTheParametersAlone) {
    Existing t;
    SheetDriver d;
    d.On(kSheet, [&](HWND sheet) {
        d.Click(D::Page(sheet), IDC_TD_DELETE); // nothing selected: refused
        D::SelectRows(D::Page(sheet), IDC_TD_LIST, {0});
        d.Click(D::Page(sheet), IDC_TD_DELETE);
        d.Click(sheet, IDCANCEL);
    });
    EXPECT_FALSE(TableProps::Show(t.edit, true));
    EXPECT_EQ(d.failures.size(), 1u); // the first delete
    EXPECT_TRUE(t.edit.fields.empty());
    EXPECT_TRUE(t.edit.links.empty());
    EXPECT_STREQ(t.edit.fileName.c_str(), "C:\\data\\t.KTBL");
}

TEST(TableSheet, ANewTableCannotBeShownReadOnly) {
    EditStructParams p;
    try {
        TableProps::Show(p, false);
        FAIL();
    } catch (const DebugException &e) {
        EXPECT_STREQ(e.Message(), "Unable to create a table in a read-only mode");
    }
}
