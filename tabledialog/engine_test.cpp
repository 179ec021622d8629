// The engine's interactive creation and structure editing through the real sheet, as a program gets them once it
// installed the sheet: the user designs a table, the engine creates it, records go in, and the files check.
#include "tabledialog/sheetdialog.h"

#include "appframe/vtapp/boxrecorder.h"
#include "appframe/vtfile/paths.h"
#include "platform/os/os.h"
#include "tabledialog/sheetdriver.h"
#include "tabledialog/tabledialog_ids.h"
#include "tables/ktbl.h"
#include "tables/ktbl_testing.h"
#include "tables/kx_audit_testing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

using D = SheetDriver;

namespace {
const char kSheet[] = "Table structure";

// A fresh base path in the temporary directory; its files are deleted at the end.
// The unique name's file stays until the end, so no test process running beside this one can take the same base.
struct Scratch {
    std::string held, base;
    Scratch() : held(TempFileName("TDE").c_str()) {
        // Without the ".tmp": the sheet adds ".KTBL" only to a name without an extension.
        base = std::string(DirectoryPart(held.c_str()).c_str()) + BaseName(held.c_str()).c_str();
    }
    ~Scratch() {
        for (const char *ext : {".KTBL", ".KX", "-copy.KTBL", "-copy.KX"})
            os::RemoveFile((base + ext).c_str());
        os::RemoveFile(held.c_str());
    }
};

struct Installed {
    StructureDialog *previous = InstallTableStructureSheet();
    ~Installed() { SetStructureDialog(previous); }
};

void AddField(SheetDriver &d, const char *name, const char *id, int type) {
    d.On(kSheet, [&d](HWND sheet) {
         d.Click(D::Page(sheet), IDC_TD_ADD);
     }).On("Field", [&d, name, id, type](HWND field) {
        D::Type(field, IDC_TD_NAME, name);
        D::Type(field, IDC_TD_ID, id);
        d.Toggle(field, type);
        if (type == IDC_TD_TYPE_TEXT)
            D::Type(field, IDC_TD_LENGTH, "30");
        else
            d.Toggle(field, IDC_TD_INTEGER);
        d.Click(field, IDOK);
    });
}

std::vector<uint8_t> Bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Hex(uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", code);
    return text;
}

void ExpectNoFailures(const SheetDriver &d) {
    EXPECT_TRUE(d.Finished());
    for (const std::string &f : d.failures)
        ADD_FAILURE() << f;
}
} // namespace

TEST(EngineWithSheet, ATableDesignedInTheSheetTakesRecordsAndItsIndexChecks) {
    Installed sheet;
    BoxRecorder boxes;
    boxes.Answer(box::IdCancel); // should creation fail, the retry question is answered Cancel
    Scratch files;
    SheetDriver d;
    d.On(kSheet, [&](HWND sheet) { D::Type(D::Page(sheet), IDC_TD_NAME, files.base.c_str()); });
    AddField(d, "Code", "1", IDC_TD_TYPE_NUMBER);
    AddField(d, "Title", "2", IDC_TD_TYPE_TEXT);
    d.On(kSheet,
         [&](HWND sheet) {
             D::ShowPage(sheet, 1);
             d.Click(D::Page(sheet), IDC_TD_ADD);
         })
        .On("Index",
            [&](HWND index) {
                D::Type(index, IDC_TD_NAME, "ByCode");
                D::Type(index, IDC_TD_ID, "10");
                d.Toggle(index, IDC_TD_UNIQUE);
                d.Click(index, IDC_TD_ADD);
            })
        .On("Key field",
            [&](HWND key) {
                D::SelectRows(key, IDC_TD_LIST, {0});
                d.Click(key, IDOK);
            })
        .On("Index", [&](HWND index) { d.Click(index, IDOK); })
        .On(kSheet, [&](HWND sheet) { d.Click(sheet, IDOK); });

    string name("");
    iref<Table> table = CreateTableInteractively(nullptr, &name, 0);
    ExpectNoFailures(d);
    ASSERT_TRUE(table) << std::hex << os::LastError();
    EXPECT_EQ(std::string(name.c_str()), files.base + ".KTBL");
    EXPECT_TRUE(FileExists((files.base + ".KX").c_str()));
    ASSERT_EQ(table->Fields()->Count(), 2u);
    ASSERT_EQ(table->Indexes()->Count(), 1u);
    EXPECT_EQ(table->Indexes()->Item(1)->Id(), 10u);

    for (int i = 0; i < 20; ++i) {
        iref<Table::Record> r = table->Records()->Append();
        ASSERT_TRUE(r->Fields()->ItemById(1)->SetText(std::to_string(19 - i).c_str()));
        ASSERT_TRUE(r->Fields()->ItemById(2)->SetText(("item " + std::to_string(i)).c_str()));
        ASSERT_TRUE(r->Store());
    }
    EXPECT_EQ(table->Records()->Count(), 20u);
    EXPECT_NO_THROW(table->Indexes()->Check());
    table = iref<Table>();
    // An independent reader of the index file format finds it sound, with the one index.
    kx_audit::Audit audit = kx_audit::Check(Bytes(files.base + ".KX"));
    EXPECT_EQ(audit.error, "");
    EXPECT_EQ(audit.items.size(), 1u);

    // Opened again, the table finds its index file by the name the sheet gave it.
    iref<Table> again = OpenTable(nullptr, name.c_str(), ktbl::kNoUser);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Indexes()->Count(), 1u);
    EXPECT_NO_THROW(again->Indexes()->Check());
}

TEST(EngineWithSheet, EditingTheStructureCopiesTheRecordsByTheFieldMap) {
    Installed sheet;
    BoxRecorder boxes;
    Scratch files;
    KTBL_FieldDesc code = {}, title = {};
    code = {148, 1, 4, ktbl::kNumber, "Code", ktbl::kNumberInteger};
    title = {148, 2, 30, ktbl::kText, "Title", 0};
    const KTBL_FieldDesc *fields[2] = {&code, &title};
    iref<Table> table = CreateTable(nullptr, (files.base + ".KTBL").c_str(), 0, fields, 2, nullptr, 0, nullptr, 0);
    ASSERT_TRUE(table);
    for (int i = 0; i < 3; ++i) {
        iref<Table::Record> r = table->Records()->Append();
        r->Fields()->ItemById(1)->SetText(std::to_string(i + 1).c_str());
        r->Fields()->ItemById(2)->SetText(("t" + std::to_string(i)).c_str());
        ASSERT_TRUE(r->Store());
    }
    // The user moves Title first, adds a Boolean field and names a copy.
    SheetDriver d;
    std::string copyName = files.base + "-copy.KTBL";
    d.On(kSheet,
         [&](HWND sheet) {
             HWND page = D::Page(sheet);
             D::Type(page, IDC_TD_NAME, copyName.c_str());
             D::SelectRows(page, IDC_TD_LIST, {1});
             d.Click(page, IDC_TD_UP);
             d.Click(page, IDC_TD_ADD);
         })
        .On("Field",
            [&](HWND field) {
                D::Type(field, IDC_TD_NAME, "Done");
                D::Type(field, IDC_TD_ID, "3");
                d.Toggle(field, IDC_TD_TYPE_BOOLEAN);
                d.Click(field, IDOK);
            })
        .On(kSheet, [&](HWND sheet) { d.Click(sheet, IDOK); });
    iref<Table> copy;
    EXPECT_TRUE(table->EditStructure(nullptr, &copy, table->Records(), false));
    ExpectNoFailures(d);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->Fields()->Count(), 3u);
    EXPECT_STREQ(copy->Fields()->Item(1)->Name().c_str(), "Title");
    ASSERT_EQ(copy->Records()->Count(), 3u);
    iref<Table::Record> second = copy->Records()->Item(2);
    EXPECT_STREQ(second->Fields()->Item(1)->Text().c_str(), "t1");
    EXPECT_STREQ(second->Fields()->Item(2)->Text().c_str(), "2");
    EXPECT_TRUE(boxes.boxes.empty());
}

// The copy of an indexed table under a new name gets its own index file; when the user names the source's index
// file instead, the box says that file exists.
TEST(EngineWithSheet, ACopyOfAnIndexedTableGetsItsOwnIndexFile) {
    Installed sheet;
    for (bool sourceIndexFile : {false, true}) {
        BoxRecorder boxes;
        Scratch files;
        KTBL_FieldDesc code = ktbl_testing::Field(1, "Code", ktbl::kNumber, 4, ktbl::kNumberInteger);
        const KTBL_FieldDesc *fields[1] = {&code};
        // The index file beside the table, named relative to it.
        const std::string indexName = std::string(FileNamePart(files.base.c_str()).c_str()) + ".KX";
        KTBL_LinkFileDesc index = ktbl_testing::Link(ktbl::kLinkIndexFile, indexName.c_str());
        const KTBL_LinkFileDesc *links[1] = {&index};
        ktbl_testing::Index byCode{7, "ByCode", 0, {0}, ktbl::kIndexUnique};
        const KTBL_IndexDesc *indexes[1] = {&byCode.Desc()};
        iref<Table> table = CreateTable(nullptr, (files.base + ".KTBL").c_str(), 0, fields, 1, links, 1, indexes, 1);
        ASSERT_TRUE(table) << os::LastError();
        ASSERT_TRUE(FileExists((files.base + ".KX").c_str()));
        SheetDriver d;
        d.On(kSheet, [&](HWND sheet) {
            D::Type(D::Page(sheet), IDC_TD_NAME, (files.base + "-copy.KTBL").c_str());
            if (sourceIndexFile) {
                D::ShowPage(sheet, 1);
                D::Type(D::Page(sheet), IDC_TD_NAME, (files.base + ".KX").c_str());
            }
            d.Click(sheet, IDOK);
        });
        iref<Table> copy;
        EXPECT_TRUE(table->EditStructure(nullptr, &copy, table->Records(), false));
        ExpectNoFailures(d);
        if (!sourceIndexFile) {
            EXPECT_TRUE(copy);
            EXPECT_TRUE(FileExists((files.base + "-copy.KX").c_str()));
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            EXPECT_FALSE(copy);
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, "Unable to create copy table: the file \"" + files.base + ".KX\" exists");
        }
    }
}

TEST(EngineWithSheet, RetryAfterAFailedCreationReopensTheSheetWithWhatWasTried) {
    Installed sheet;
    BoxRecorder boxes;
    boxes.Answer(box::IdRetry);
    Scratch files;
    // The name first chosen is taken already: creation fails and the user tries again with another name.
    std::string taken = files.base + ".KTBL";
    KTBL_FieldDesc code = {148, 1, 4, ktbl::kNumber, "Code", ktbl::kNumberInteger};
    const KTBL_FieldDesc *fields[1] = {&code};
    ASSERT_TRUE(CreateTable(nullptr, taken.c_str(), 0, fields, 1, nullptr, 0, nullptr, 0));
    SheetDriver d;
    std::string retriedName;
    int retriedRows = 0;
    d.On(kSheet, [&](HWND sheet) { D::Type(D::Page(sheet), IDC_TD_NAME, taken.c_str()); });
    AddField(d, "Title", "2", IDC_TD_TYPE_TEXT);
    d.On(kSheet, [&](HWND sheet) { d.Click(sheet, IDOK); }).On(kSheet, [&](HWND sheet) {
        HWND page = D::Page(sheet);
        retriedName = D::Text(page, IDC_TD_NAME);
        retriedRows = D::Rows(page, IDC_TD_LIST);
        D::Type(page, IDC_TD_NAME, (files.base + "-copy").c_str());
        d.Click(sheet, IDOK);
    });
    string name("");
    iref<Table> table = CreateTableInteractively(nullptr, &name, 0);
    ExpectNoFailures(d);
    ASSERT_TRUE(table);
    EXPECT_EQ(retriedName, taken);
    EXPECT_EQ(retriedRows, 1);
    EXPECT_EQ(std::string(name.c_str()), files.base + "-copy.KTBL");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable to create the table. Error code " + Hex(80)); // ERROR_FILE_EXISTS
    EXPECT_STREQ(table->Fields()->Item(1)->Name().c_str(), "Title");
}
