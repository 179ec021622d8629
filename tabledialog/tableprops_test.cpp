// The structure sheet in real windows: each test runs the modal sheet and drives it from its own message loop.
#include "tabledialog/tableprops.h"

#include "appframe/vtapp/boxrecorder.h"
#include "appframe/vtfile/paths.h"
#include "tabledialog/savename.h"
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
// The driver finds the sheet by this caption, so it has to equal the caption the sheet is created
// with.
const char kSheet[] = "Table structure";

// Fills the field dialog: name, id, type button and, for Text, the length.
void FillField(SheetDriver &d, HWND dialog, const char *name, const char *id, int type = IDC_TD_TYPE_TEXT,
               const char *length = "20") {
    D::Type(dialog, IDC_TD_NAME, name);
    D::Type(dialog, IDC_TD_ID, id);
    // The type is chosen before the length, which is typed for a Text field only.
    d.Toggle(dialog, type);
    if (type == IDC_TD_TYPE_TEXT)
        D::Type(dialog, IDC_TD_LENGTH, length);
}

// A table in C:\data with a Text and a Number field and a unique index over the number.
struct Existing {
    // The arrays and `params` below point at members of this same object, so the members they
    // refer to are declared first. A copy would still point into the object it was copied from.
    KTBL_FieldDesc a = Field(1, "Name", ktbl::kText, 20, ktbl::kTextMultiline);
    KTBL_FieldDesc b = Field(2, "Price", ktbl::kNumber, 4, ktbl::kNumberInteger | ktbl::kNumberUnsigned);
    const KTBL_FieldDesc *fields[2] = {&a, &b};
    KTBL_LinkFileDesc table = Link(ktbl::kLinkTableFile);
    KTBL_LinkFileDesc index = Link(ktbl::kLinkIndexFile, "C:\\data\\t.KX", 0);
    const KTBL_LinkFileDesc *links[2] = {&table, &index};
    // The index sits in links[1], the index file. Its key {1} is the position of Price in
    // `fields`, not Price's id, which is 2.
    Index byPrice{7, "ByPrice", 1, {1}, ktbl::kIndexUnique};
    const KTBL_IndexDesc *indexes[1] = {&byPrice.Desc()};
    CreateTableParams params = {
        sizeof(CreateTableParams), nullptr, "C:\\data\\t.KTBL", fields, 2, links, 2, indexes, 1};
    EditStructParams edit;
    Existing() {
        edit.fileName = "C:\\data\\t.KTBL";
        // The sheet reads the initial description through this pointer, so the object has to
        // outlive the call to Show.
        edit.initial = &params;
    }
};

void ExpectNoFailures(const SheetDriver &d) {
    // An unfinished script means that some expected dialog never came, even if no step reported a
    // failure.
    EXPECT_TRUE(d.Finished());
    for (const std::string &f : d.failures)
        ADD_FAILURE() << f;
}
} // namespace

TEST(TableSheet, NewTableOkWaitsForAFieldAndAName) {
    BoxRecorder boxes;
    SheetDriver d;
    EditStructParams p;
    // Each flag starts as the opposite of what is expected at the end, so a step that never ran
    // fails the test too.
    bool okAtStart = true, okWithName = true, okWithField = false, fieldOkEmpty = true, fieldOkNoLength = true;
    d.On(kSheet,
         [&](HWND sheet) {
             okAtStart = D::Enabled(sheet, IDOK);
             D::Type(D::Page(sheet), IDC_TD_NAME, "newtable");
             // A name alone is not enough, because the table has no field yet.
             okWithName = D::Enabled(sheet, IDOK);
             d.Click(D::Page(sheet), IDC_TD_ADD);
         })
        .On("Field",
            [&](HWND field) {
                fieldOkEmpty = D::Enabled(field, IDOK);
                // Name, id and type are all filled in here, so the zero length is the only thing
                // that keeps OK disabled.
                FillField(d, field, "Title", "3", IDC_TD_TYPE_TEXT, "0");
                fieldOkNoLength = D::Enabled(field, IDOK);
                D::Type(field, IDC_TD_LENGTH, "40");
                d.Click(field, IDOK);
            })
        .On(kSheet, [&](HWND sheet) {
            HWND page = D::Page(sheet);
            // The same caption is met a second time, now after the Field dialog has closed and
            // stored its row.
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
    // The bare name gets its extension and its folder on OK. The expected value goes through
    // FullPath as well, so the test does not depend on the folder it runs in.
    EXPECT_EQ(std::string(p.fileName.c_str()), std::string(FullPath("newtable.KTBL").c_str()));
    ASSERT_EQ(p.fields.size(), 1u);
    EXPECT_STREQ(p.fields[0].Field().name, "Title");
    EXPECT_EQ(p.fields[0].Field().length, 40u);
    EXPECT_EQ(p.fields[0].Size(), 148u);
    // The map gives each field's position in the initial table; -1 marks a field that was not
    // there before.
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
        // Both clicks are posted and handled in order, so the row is deleted before the sheet is
        // cancelled. Name is not indexed, so no warning box comes between them.
        d.Click(D::Page(sheet), IDC_TD_DELETE);
        d.Click(sheet, IDCANCEL);
    });
    EXPECT_FALSE(TableProps::Show(t.edit, true));
    // Clicking a disabled button counts as a failure, so exactly one is expected here and
    // ExpectNoFailures cannot be used.
    EXPECT_EQ(d.failures.size(), 1u); // the first delete
    // The deletion touched the working copy only; the result lists are filled on OK and are still
    // empty.
    EXPECT_TRUE(t.edit.fields.empty());
    EXPECT_TRUE(t.edit.links.empty());
    EXPECT_STREQ(t.edit.fileName.c_str(), "C:\\data\\t.KTBL");
}

TEST(TableSheet, ANewTableCannotBeShownReadOnly) {
    EditStructParams p;
    try {
        // The exception is raised before any window exists, so no driver is needed.
        TableProps::Show(p, false);
        FAIL();
    } catch (const DebugException &e) {
        EXPECT_STREQ(e.Message(), "Unable to create a table in a read-only mode");
    }
}

TEST(TableSheet, ExistingFieldsShowTheirColumnTexts) {
    Existing t;
    SheetDriver d;
    std::vector<std::string> texts;
    d.On(kSheet, [&](HWND sheet) {
        HWND page = D::Page(sheet);
        // Two rows of four columns give the first eight texts; the index row adds five and the
        // index file name one, fourteen in all.
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 4; ++column)
                texts.push_back(D::RowText(page, IDC_TD_LIST, row, column));
        D::ShowPage(sheet, 1);
        // The active page is another window after the switch, so the handle has to be fetched
        // again.
        page = D::Page(sheet);
        for (int column = 0; column < 5; ++column)
            texts.push_back(D::RowText(page, IDC_TD_LIST, 0, column));
        // Both pages use this control number: on the Data page it holds the table file name, here
        // the index file name.
        texts.push_back(D::Text(page, IDC_TD_NAME));
        EXPECT_FALSE(D::Checked(page, IDC_TD_RELATIVE));
        d.Click(sheet, IDCANCEL);
    });
    EXPECT_FALSE(TableProps::Show(t.edit, true));
    ExpectNoFailures(d);
    const std::vector<std::string> expected = {
        "Name",   "1", "Text",  "Length:20 Multiline", "Price", "2", "Number", "Unsigned Integer", "ByPrice", "7",
        "Unique", "1", "Price", "C:\\data\\t.KX"};
    EXPECT_EQ(texts, expected);
}

// A copy named on the Data page gets its own index file: the old table's default index file name follows.
TEST(TableSheet, ANewTableNameProposesItsOwnIndexFile) {
    Existing t;
    SheetDriver d;
    std::string indexFile;
    d.On(kSheet, [&](HWND sheet) {
        D::Type(D::Page(sheet), IDC_TD_NAME, "C:\\data\\t2.KTBL");
        D::ShowPage(sheet, 1);
        // The page is opened only after the rename, and t.KX, the default for t.KTBL, has already
        // become t2.KX.
        indexFile = D::Text(D::Page(sheet), IDC_TD_NAME);
        d.Click(sheet, IDOK);
    });
    EXPECT_TRUE(TableProps::Show(t.edit, true));
    ExpectNoFailures(d);
    EXPECT_EQ(indexFile, "C:\\data\\t2.KX");
    // The table file comes first and the index file second, as in the initial description.
    ASSERT_EQ(t.edit.links.size(), 2u);
    EXPECT_STREQ(t.edit.links[1].name, "C:\\data\\t2.KX");
}

// Every column is wide enough for its title ("Field Count" was cut to "Field Co..." at 96 DPI).
TEST(TableSheet, EveryColumnTitleFits) {
    Existing t;
    SheetDriver d;
    std::vector<std::string> cut;
    auto check = [&](HWND page) {
        HWND list = SheetDriver::Control(page, IDC_TD_LIST);
        // The titles belong to the list's header control, which also knows the number of columns.
        HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
        const int columns = static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
        for (int column = 0; column < columns; ++column) {
            char title[64] = "";
            LVCOLUMNA c = {};
            c.mask = LVCF_TEXT | LVCF_WIDTH;
            c.pszText = title;
            c.cchTextMax = sizeof title;
            SendMessageA(list, LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(&c));
            // The list measures the title in its own font. ItemList adds 16 pixels to that width
            // and the check asks for 12, so a title of 60 pixels gets a column of at least 76
            // where 72 would pass.
            const int needed =
                static_cast<int>(SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(title)));
            if (c.cx < needed + 12) // the header's margins, 6 pixels either side
                cut.push_back(std::string(title) + " " + std::to_string(c.cx) + " < " + std::to_string(needed + 12));
        }
    };
    d.On(kSheet, [&](HWND sheet) {
        check(D::Page(sheet));
        D::ShowPage(sheet, 1);
        check(D::Page(sheet));
        d.Click(sheet, IDCANCEL);
    });
    EXPECT_FALSE(TableProps::Show(t.edit, true));
    ExpectNoFailures(d);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty vector.
    EXPECT_TRUE(cut.empty()) << cut.front();
}

TEST(TableSheet, TheRelativeBoxTurnsTheIndexFileNameAroundTheTablesFolder) {
    Existing t;
    SheetDriver d;
    std::vector<std::string> names;
    d.On(kSheet, [&](HWND sheet) {
        D::ShowPage(sheet, 1);
        HWND page = D::Page(sheet);
        // The first toggle cuts C:\data\t.KX to t.KX, the second puts the table's folder back, and
        // the third leaves the box checked for OK.
        d.Toggle(page, IDC_TD_RELATIVE);
        names.push_back(D::Text(page, IDC_TD_NAME));
        d.Toggle(page, IDC_TD_RELATIVE);
        names.push_back(D::Text(page, IDC_TD_NAME));
        d.Toggle(page, IDC_TD_RELATIVE);
        d.Click(sheet, IDOK);
    });
    // The sheet keeps the file name it was given (not the current directory) as the table's folder.
    EXPECT_TRUE(TableProps::Show(t.edit, true));
    ExpectNoFailures(d);
    EXPECT_EQ(names, (std::vector<std::string>{"t.KX", "C:\\data\\t.KX"}));
    ASSERT_EQ(t.edit.links.size(), 2u);
    EXPECT_STREQ(t.edit.links[1].name, "t.KX");
    EXPECT_EQ(t.edit.links[1].flags, ktbl::kLinkRelative);
    // No field was added, removed or moved, so each one maps to its own old position.
    EXPECT_EQ(t.edit.fieldMap, (std::vector<int32_t>{0, 1}));
    ASSERT_EQ(t.edit.indexes.size(), 1u);
    EXPECT_EQ(t.edit.indexes[0].Index().link, 1u);
}

TEST(TableSheet, ADuplicateNameInOtherCaseIsRefusedAndTheFieldDialogReopens) {
    // Records the message boxes, so they need no driver step and can be compared at the end.
    BoxRecorder boxes;
    Existing t;
    SheetDriver d;
    std::string reopenedName;
    d.On(kSheet, [&](HWND sheet) { d.Click(D::Page(sheet), IDC_TD_ADD); })
        .On("Field",
            [&](HWND field) {
                // The name differs from Price in case only and id 9 is free, so the name is the
                // only clash.
                FillField(d, field, "pRICE", "9");
                d.Click(field, IDOK);
            })
        .On("Field",
            [&](HWND field) {
                // The reopened dialog has to show what was typed, not an empty form.
                reopenedName = D::Text(field, IDC_TD_NAME);
                D::Type(field, IDC_TD_ID, "1"); // now the id is the first field's
                // The new name is free, so this time only the id clashes.
                D::Type(field, IDC_TD_NAME, "Amount");
                d.Click(field, IDOK);
            })
        .On("Field",
            [&](HWND field) {
                D::Type(field, IDC_TD_ID, "3");
                d.Click(field, IDOK);
            })
        .On(kSheet, [&](HWND sheet) {
            EXPECT_EQ(D::Rows(D::Page(sheet), IDC_TD_LIST), 3);
            d.Click(sheet, IDOK);
        });
    EXPECT_TRUE(TableProps::Show(t.edit, true));
    ExpectNoFailures(d);
    EXPECT_EQ(reopenedName, "pRICE");
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Field \"pRICE\" already exists (id:2). Please enter unique field name.");
    EXPECT_EQ(boxes.boxes[1].text, "Id 1 already used for field \"Name\". Please enter unique field id.");
    // The mask keeps the icon bits of the box type and drops the button bits.
    EXPECT_EQ(boxes.boxes[0].type & 0xF0, box::IconError);
    ASSERT_EQ(t.edit.fields.size(), 3u);
    EXPECT_STREQ(t.edit.fields[2].Field().name, "Amount");
    // The two old fields keep their places and the added one has no old position.
    EXPECT_EQ(t.edit.fieldMap, (std::vector<int32_t>{0, 1, -1}));
}

TEST(TableSheet, ChangingAnIndexedFieldMarksTheIndexAndWarnsOnce) {
    BoxRecorder boxes;
    Existing t;
    SheetDriver d;
    bool okAfterChange = true, okAfterDelete = false;
    int imageAfterChange = -1;
    d.On(kSheet,
         [&](HWND sheet) {
             // Row 1 is Price, the key field of the only index.
             D::SelectRows(D::Page(sheet), IDC_TD_LIST, {1});
             d.Click(D::Page(sheet), IDC_TD_EDIT);
         })
        .On("Field",
            [&](HWND field) {
                d.Toggle(field, IDC_TD_INTEGER); // Price is no longer an integer
                d.Click(field, IDOK);
            })
        .On(kSheet,
            [&](HWND sheet) {
                // The change made the index invalid, and one invalid page is enough to disable the
                // sheet's OK.
                okAfterChange = D::Enabled(sheet, IDOK);
                // A second change warns no more.
                D::SelectRows(D::Page(sheet), IDC_TD_LIST, {1});
                d.Click(D::Page(sheet), IDC_TD_EDIT);
            })
        .On("Field", [&](HWND field) { d.Click(field, IDOK); })
        .On(kSheet,
            [&](HWND sheet) {
                D::ShowPage(sheet, 1);
                HWND page = D::Page(sheet);
                LVITEMA item = {};
                item.mask = LVIF_IMAGE;
                // The item structure is zeroed, so it asks for the image of row 0, the only index.
                SendMessageA(SheetDriver::Control(page, IDC_TD_LIST), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
                imageAfterChange = item.iImage;
                D::SelectRows(page, IDC_TD_LIST, {0});
                // The command is posted, so its effect can be seen only in the next step.
                d.Click(page, IDC_TD_DELETE);
            })
        // The index file is still named: the page stays invalid until the name goes.
        .On(kSheet, [&](HWND sheet) {
            HWND page = D::Page(sheet);
            EXPECT_EQ(D::Rows(page, IDC_TD_LIST), 0);
            EXPECT_FALSE(D::Enabled(sheet, IDOK));
            // With neither an index nor an index file name the page is valid again.
            D::Type(page, IDC_TD_NAME, "");
            okAfterDelete = D::Enabled(sheet, IDOK);
            d.Click(sheet, IDOK);
        });
    EXPECT_TRUE(TableProps::Show(t.edit, true));
    ExpectNoFailures(d);
    EXPECT_FALSE(okAfterChange);
    EXPECT_TRUE(okAfterDelete);
    // A row without an image would give a negative value, as would the starting value of the
    // variable.
    EXPECT_GE(imageAfterChange, 0); // the problem image
    // The field dialog was confirmed twice, but the sheet warns only the first time.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "One or more indexed fields changed. Check Indexes page to review index definitions.");
    EXPECT_EQ(boxes.boxes[0].caption, kSheet);
    EXPECT_EQ(boxes.boxes[0].type & 0xF0, box::IconWarning);
    EXPECT_TRUE(t.edit.indexes.empty());
    // Price had length 4 as an integer; without the integer flag the stored length is 8.
    EXPECT_EQ(t.edit.fields[1].Field().length, 8u);
}

// Delete disables itself with the rows it removed: the focus goes on to Add (nothing is selected then), also when
// the index warning comes in between.
TEST(TableSheet, AfterDeleteTheFocusMovesToAdd) {
    BoxRecorder boxes;
    for (int row : {0, 1}) { // Name is not indexed, Price is
        // Each pass gets a fresh table and driver, while the box recorder outside the loop counts
        // over both passes.
        Existing t;
        SheetDriver d;
        HWND focusAfter = nullptr, add = nullptr;
        d.On(kSheet, [&](HWND sheet) {
             HWND page = D::Page(sheet);
             D::SelectRows(page, IDC_TD_LIST, {row});
             // The focus has to be on Delete itself, because only a focused control that becomes
             // disabled makes the page move it.
             SetFocus(SheetDriver::Control(page, IDC_TD_DELETE));
             d.Click(page, IDC_TD_DELETE);
         }).On(kSheet, [&](HWND sheet) {
            HWND page = D::Page(sheet);
            add = SheetDriver::Control(page, IDC_TD_ADD);
            // Steps run on the dialog's own thread, so GetFocus sees the sheet's focus.
            focusAfter = GetFocus();
            d.Click(sheet, IDCANCEL);
        });
        TableProps::Show(t.edit, true);
        ExpectNoFailures(d);
        EXPECT_EQ(focusAfter, add) << "row " << row;
    }
    EXPECT_EQ(boxes.boxes.size(), 1u); // the warning, for the indexed field
}

TEST(TableSheet, AddingAnIndexNamesTheIndexFileAfterTheTable) {
    BoxRecorder boxes;
    SheetDriver d;
    EditStructParams p;
    // The name has no extension: the index file name is formed as stock.KX while the sheet is
    // open, and the table becomes stock.KTBL on OK.
    p.fileName = "C:\\data\\stock";
    std::string indexFile;
    d.On(kSheet, [&](HWND sheet) { d.Click(D::Page(sheet), IDC_TD_ADD); })
        .On("Field",
            [&](HWND field) {
                FillField(d, field, "Code", "1");
                d.Click(field, IDOK);
            })
        .On(kSheet,
            [&](HWND sheet) {
                D::ShowPage(sheet, 1);
                d.Click(D::Page(sheet), IDC_TD_ADD);
            })
        .On("Index",
            [&](HWND index) {
                D::Type(index, IDC_TD_NAME, "ByCode");
                D::Type(index, IDC_TD_ID, "4");
                // Add in the Index dialog opens the Key field dialog on top; after its OK the
                // Index dialog is met again.
                d.Click(index, IDC_TD_ADD);
            })
        .On("Key field",
            [&](HWND key) {
                // One field offered: it is chosen already.
                EXPECT_TRUE(D::Enabled(key, IDOK));
                d.Click(key, IDOK);
            })
        .On("Index", [&](HWND index) { d.Click(index, IDOK); })
        .On(kSheet, [&](HWND sheet) {
            HWND page = D::Page(sheet);
            indexFile = D::Text(page, IDC_TD_NAME);
            // Column 4 lists the key fields by name.
            EXPECT_EQ(D::RowText(page, IDC_TD_LIST, 0, 4), "Code");
            d.Click(sheet, IDOK);
        });
    EXPECT_TRUE(TableProps::Show(p, true));
    ExpectNoFailures(d);
    EXPECT_EQ(indexFile, "C:\\data\\stock.KX");
    EXPECT_STREQ(p.fileName.c_str(), "C:\\data\\stock.KTBL");
    // A new table gets a link for the index file only, so the index file is at position 0 here and
    // not 1.
    ASSERT_EQ(p.links.size(), 1u);
    EXPECT_STREQ(p.links[0].name, "C:\\data\\stock.KX");
    // The name was stored with its full path, so the relative flag is not set.
    EXPECT_EQ(p.links[0].flags, 0u);
    ASSERT_EQ(p.indexes.size(), 1u);
    EXPECT_EQ(p.indexes[0].Index().id, 4u);
    EXPECT_EQ(p.indexes[0].Index().count, 1u);
    // The key refers to Code by its position 0 in the field list, not by its id 1.
    EXPECT_EQ(p.indexes[0].Index().fields[0].field, 0u);
}

TEST(TableSheet, AReadOnlySheetOnlyShows) {
    Existing t;
    SheetDriver d;
    d.On(kSheet,
         [&](HWND sheet) {
             HWND page = D::Page(sheet);
             for (int id : {IDC_TD_BROWSE, IDC_TD_ADD, IDC_TD_DELETE, IDC_TD_UP, IDC_TD_DOWN})
                 EXPECT_FALSE(D::Enabled(page, id)) << id;
             // The name box is made read-only instead of being disabled, so its state is checked
             // by window style.
             EXPECT_TRUE(GetWindowLongA(SheetDriver::Control(page, IDC_TD_NAME), GWL_STYLE) & ES_READONLY);
             D::SelectRows(page, IDC_TD_LIST, {0});
             EXPECT_FALSE(D::Enabled(page, IDC_TD_DELETE));
             // Edit stays enabled for a single row, because it is also the way to look at a field;
             // the dialog it opens is read-only as well.
             d.Click(page, IDC_TD_EDIT);
         })
        .On("Field",
            [&](HWND field) {
                EXPECT_FALSE(D::Enabled(field, IDC_TD_TYPE_NUMBER));
                EXPECT_FALSE(D::Enabled(field, IDC_TD_MULTILINE));
                EXPECT_TRUE(GetWindowLongA(SheetDriver::Control(field, IDC_TD_NAME), GWL_STYLE) & ES_READONLY);
                d.Click(field, IDCANCEL);
            })
        .On(kSheet, [&](HWND sheet) {
            D::ShowPage(sheet, 1);
            HWND page = D::Page(sheet);
            EXPECT_FALSE(D::Enabled(page, IDC_TD_RELATIVE));
            EXPECT_FALSE(D::Enabled(page, IDC_TD_BROWSE));
            // The click would be recorded as a failure if OK were disabled, so this also checks
            // that a read-only sheet can be confirmed.
            d.Click(sheet, IDOK);
        });
    EXPECT_TRUE(TableProps::Show(t.edit, false));
    ExpectNoFailures(d);
}

namespace {
// Answers the save-file dialog with a fixed name and records where it started.
class ScriptedSaveName : public SaveNameDialog {
  public:
    explicit ScriptedSaveName(const char *answer) : answer(answer), previous(SetSaveNameDialog(this)) {}
    // Puts the earlier dialog back, so the replacement ends with this object.
    ~ScriptedSaveName() override { SetSaveNameDialog(previous); }
    bool Ask(HWND, const char *title, const char *, string &name) override {
        titles.push_back(title);
        // The proposed name has to be recorded before the answer overwrites it.
        starts.push_back(name.c_str());
        name = string(answer);
        return true;
    }
    const char *answer;
    std::vector<std::string> titles, starts;

  private:
    // Declared last, so the other members are already constructed when the initialiser installs
    // this object.
    SaveNameDialog *previous;
};
} // namespace

TEST(TableSheet, BrowsingNamesTheTableAndTheIndexFile) {
    Existing t;
    SheetDriver d;
    std::string tableName, indexName;
    ScriptedSaveName answer("C:\\other\\copy");
    d.On(kSheet, [&](HWND sheet) { d.Click(D::Page(sheet), IDC_TD_BROWSE); })
        .On(kSheet,
            [&](HWND sheet) {
                tableName = D::Text(D::Page(sheet), IDC_TD_NAME);
                D::ShowPage(sheet, 1);
                // Renaming the table moved the default index file to C:\other\copy.KX; relative to
                // the table's folder this is copy.KX, where the second browse starts.
                d.Toggle(D::Page(sheet), IDC_TD_RELATIVE);
                d.Click(D::Page(sheet), IDC_TD_BROWSE);
            })
        .On(kSheet, [&](HWND sheet) {
            indexName = D::Text(D::Page(sheet), IDC_TD_NAME);
            d.Click(sheet, IDOK);
        });
    EXPECT_TRUE(TableProps::Show(t.edit, true));
    ExpectNoFailures(d);
    EXPECT_EQ(answer.titles, (std::vector<std::string>{"Create new table", "Create index file"}));
    // The index file's default followed the new table name.
    EXPECT_EQ(answer.starts, (std::vector<std::string>{"C:\\data\\t.KTBL", "copy.KX"}));
    // The scripted answer has no extension, so .KTBL is added.
    EXPECT_EQ(tableName, "C:\\other\\copy.KTBL");
    // Relative to the table's new folder.
    EXPECT_EQ(indexName, "copy.KX");
    EXPECT_STREQ(t.edit.fileName.c_str(), "C:\\other\\copy.KTBL");
    // The same answer given for the index file gets .KX and loses the folder it shares with the
    // table.
    EXPECT_STREQ(t.edit.links[1].name, "copy.KX");
}

TEST(TableSheet, ADoubleClickOnARowEditsIt) {
    Existing t;
    SheetDriver d;
    std::string editedName;
    d.On(kSheet,
         [&](HWND sheet) {
             HWND list = SheetDriver::Control(D::Page(sheet), IDC_TD_LIST);
             // LVM_GETITEMRECT reads the wanted part of the row from `left` before it fills in the
             // rectangle.
             RECT row = {LVIR_BOUNDS, 0, 0, 0};
             SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
             // Aims 20 pixels into the row at half its height, to hit the item and not the space
             // beside it.
             LPARAM at = MAKELPARAM(row.left + 20, (row.top + row.bottom) / 2);
             // These are the four messages of a real double click. They are posted because a sent
             // one would keep this step inside the modal Field dialog, and the next step could not
             // run.
             PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
             PostMessageA(list, WM_LBUTTONUP, 0, at);
             PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
             PostMessageA(list, WM_LBUTTONUP, 0, at);
         })
        .On("Field",
            [&](HWND field) {
                editedName = D::Text(field, IDC_TD_NAME);
                d.Click(field, IDCANCEL);
            })
        .On(kSheet, [&](HWND sheet) { d.Click(sheet, IDCANCEL); });
    EXPECT_FALSE(TableProps::Show(t.edit, true));
    ExpectNoFailures(d);
    // Row 1 was clicked, so the dialog has to show the second field.
    EXPECT_EQ(editedName, "Price");
}

TEST(TableSheet, EveryPageAndDialogIsLaidOutTidily) {
    Existing t;
    SheetDriver d;
    std::vector<std::string> problems;
    // Problems are collected while the dialogs are open and reported after the sheet has closed.
    auto check = [&](HWND window) {
        for (const std::string &p : LayoutProblems(window))
            problems.push_back(p);
    };
    d.On(kSheet,
         [&](HWND sheet) {
             check(sheet);
             D::SelectRows(D::Page(sheet), IDC_TD_LIST, {0});
             d.Click(D::Page(sheet), IDC_TD_EDIT);
         })
        .On("Field",
            [&](HWND field) {
                // The type decides which controls the dialog shows, so the layout is checked again
                // after each choice.
                for (int type : {IDC_TD_TYPE_NUMBER, IDC_TD_TYPE_BOOLEAN, IDC_TD_TYPE_TEXT}) {
                    d.Toggle(field, type);
                    check(field);
                }
                d.Click(field, IDCANCEL);
            })
        .On(kSheet,
            [&](HWND sheet) {
                D::ShowPage(sheet, 1);
                check(sheet);
                D::SelectRows(D::Page(sheet), IDC_TD_LIST, {0});
                d.Click(D::Page(sheet), IDC_TD_EDIT);
            })
        .On("Index",
            [&](HWND index) {
                check(index);
                // Edit needs exactly one selected row; the index has a single key field, in row 0.
                D::SelectRows(index, IDC_TD_LIST, {0});
                d.Click(index, IDC_TD_EDIT);
            })
        .On("Key field",
            [&](HWND key) {
                check(key);
                // The dialogs are stacked, so they are cancelled from the top: Key field, then
                // Index, then the sheet.
                d.Click(key, IDCANCEL);
            })
        .On("Index", [&](HWND index) { d.Click(index, IDCANCEL); })
        .On(kSheet, [&](HWND sheet) { d.Click(sheet, IDCANCEL); });
    EXPECT_FALSE(TableProps::Show(t.edit, true));
    ExpectNoFailures(d);
    for (const std::string &p : problems)
        ADD_FAILURE() << p;
}
