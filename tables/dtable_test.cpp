/*
 * Tests creating, opening, restructuring and copying table files on disk, comparing what the table
 * objects report with the bytes in the file. A typical test makes a temporary path, builds a small
 * table with the shared helpers, changes it through one or two handles, then reads the file back
 * separately to check rows, time stamps and the change counter. Failures are checked through the
 * thread's last-error code, so it must be read right after the failing call. The interactive tests
 * put a scripted structure dialog and a message box recorder in place of the user, and their
 * answers must be queued before the call that consumes them.
 */
#include "tables/dtable.h"

#include "appframe/vtapp/boxrecorder.h"
#include "appframe/vtfile/paths.h"
#include "tables/dtable_records.h"
#include "tables/index_files.h"
#include "tables/structure_dialog.h"
#include "tables/table_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace table_testing;

// Byte offset in the file at which the KTBL_TableInfo record is read. It directly follows the
// four-byte index area offset at 276, which the overlap test patches.
constexpr uint32_t kInfoPosition = 280;

// Returns the whole file as bytes. A file that cannot be opened and a file of length zero both
// give an empty vector, so a caller that must tell them apart has to check existence too. It is
// also called while a table still has the file open.
std::vector<uint8_t> FileBytes(const std::string &path) {
    std::unique_ptr<DFile> f(DFile::Open(path.c_str(), os::kGenericRead, 3, os::kOpenExisting));
    std::vector<uint8_t> bytes;
    if (!f)
        return bytes;
    bytes.resize(static_cast<size_t>(f->Size()));
    if (!bytes.empty())
        f->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
}

// Reads the info record straight from the file, bypassing any table object, so a test sees what
// was really written. The 0xEE fill makes a missing or short file stand out: size would then be
// 0xEEEEEEEE and not 128.
KTBL_TableInfo InfoOnDisk(const std::string &path) {
    KTBL_TableInfo info;
    std::memset(&info, 0xEE, sizeof info);
    std::vector<uint8_t> bytes = FileBytes(path);
    if (bytes.size() >= kInfoPosition + sizeof info)
        std::memcpy(&info, bytes.data() + kInfoPosition, sizeof info);
    return info;
}

// Joins the two 32-bit halves into one number that can be compared with SystemTimeAsFileTime. The
// high half is widened before the shift, because shifting a 32-bit value by 32 is undefined. High
// 1 and low 2 give 0x100000002.
uint64_t Created(const KTBL_TableInfo &i) { return uint64_t(i.createdHigh) << 32 | i.createdLow; }
uint64_t Changed(const KTBL_TableInfo &i) { return uint64_t(i.changedHigh) << 32 | i.changedLow; }
uint64_t Restructured(const KTBL_TableInfo &i) { return uint64_t(i.restructuredHigh) << 32 | i.restructuredLow; }

bool Exists(const std::string &path) { return FileExists(path.c_str()); }

TEST(CreateTable, NewTableHasEqualStampsCounterOneVersionOne) {
    TempPath temp;
    // Taken before the creation, so the creation stamp can only be equal or later.
    uint64_t before = os::SystemTimeAsFileTime();
    iref<Table> table = CreateThreeNumbers(temp.path, 0);
    ASSERT_TRUE(table);
    KTBL_TableInfo info = InfoOnDisk(temp.path);
    EXPECT_EQ(info.size, 128u);
    EXPECT_GE(Created(info), before);
    EXPECT_EQ(Created(info), Changed(info));
    EXPECT_EQ(Created(info), Restructured(info));
    EXPECT_EQ(info.changeCount, 1u);
    EXPECT_EQ(info.structureVersion, 1u);
    EXPECT_FALSE(table->IsReadOnly());
    // The table stays open here, so the second read of the info also shows that an append brings
    // the counter on disk from 1 to 2 without waiting for the table to close.
    ASSERT_TRUE(AppendRow(*table, 1, 2, 3));
    info = InfoOnDisk(temp.path);
    EXPECT_EQ(info.changeCount, 2u);
    EXPECT_GE(Changed(info), Created(info));
}

// The first table is released at the end of the inner scope, before the snapshot. The second
// creation is therefore refused because the file exists, not because this test still holds it
// open.
TEST(CreateTable, OverAnExistingFileFailsAndLeavesItUntouched) {
    TempPath temp;
    {
        iref<Table> first = CreateThreeNumbers(temp.path, 0);
        ASSERT_TRUE(first && AppendRow(*first, 1, 2, 3));
    }
    std::vector<uint8_t> before = FileBytes(temp.path);
    EXPECT_FALSE(CreateThreeNumbers(temp.path, 0));
    EXPECT_EQ(os::LastError(), os::error::FileExists);
    EXPECT_EQ(FileBytes(temp.path), before);
}

TEST(CreateTable, RejectedInputIsInvalidParameter) {
    TempPath temp;
    KTBL_FieldDesc good = ktbl_testing::Field(1, "A", ktbl::kNumber, 8);
    // Differs from the good descriptor only in its size, 3 where the other has 8, so the size
    // alone must cause the refusal.
    KTBL_FieldDesc bad = ktbl_testing::Field(1, "A", ktbl::kNumber, 3);
    const KTBL_FieldDesc *goodList[1] = {&good}, *badList[1] = {&bad};
    // Each case spoils one argument and keeps the others usable, so a failure points to the check
    // named in `what`.
    struct Case {
        const char *what;
        const char *name;
        uint32_t flags;
        const KTBL_FieldDesc *const *fields;
        uint32_t count;
    } cases[] = {
        {"read-only flag", temp.path.c_str(), ktbl::kReadOnly, goodList, 1},
        {"no name", nullptr, 0, goodList, 1},
        {"empty name", "", 0, goodList, 1},
        {"no fields", temp.path.c_str(), 0, nullptr, 1},
        {"field count 0", temp.path.c_str(), 0, goodList, 0},
        {"field count 2^31", temp.path.c_str(), 0, goodList, 0x80000000u},
        {"invalid descriptor", temp.path.c_str(), 0, badList, 1},
    };
    for (const Case &c : cases) {
        // Clears the code left by the previous case. Without this, a case that failed without
        // setting an error would still pass on the old InvalidParameter.
        os::SetLastError(0);
        EXPECT_FALSE(CreateTable(nullptr, c.name, c.flags, c.fields, c.count, nullptr, 0, nullptr, 0)) << c.what;
        EXPECT_EQ(os::LastError(), os::error::InvalidParameter) << c.what;
        // The arguments must be rejected before a file is made, since a leftover file would make a
        // later creation under that name fail.
        EXPECT_FALSE(Exists(temp.path)) << c.what;
    }
}

TEST(CreateTable, FromParamsChecksTheRecordSize) {
    TempPath temp;
    KTBL_FieldDesc f = ktbl_testing::Field(201, "X", ktbl::kNumber, 8);
    const KTBL_FieldDesc *fields[1] = {&f};
    CreateTableParams p = {sizeof p, nullptr, temp.path.c_str(), fields, 1, nullptr, 0, nullptr, 0};
    // The size member must match the structure. The same parameters are accepted below once the
    // size is put back, which shows that 12 was the only reason for the refusal.
    p.size = 12;
    EXPECT_FALSE(CreateTable(&p, 0));
    EXPECT_EQ(os::LastError(), os::error::InvalidParameter);
    EXPECT_FALSE(CreateTable(nullptr, 0));
    p.size = sizeof p;
    iref<Table> table = CreateTable(&p, 0);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Fields()->Count(), 1u);
}

TEST(CreateTable, TemporaryTableLivesInTheTempDirectoryUntilItsLastHandle) {
    TempPath requested;
    iref<Table> table = CreateThreeNumbers(requested.path, ktbl::kTemporary);
    ASSERT_TRUE(table);
    // This reference belongs to the table and must not be used after the last handle is gone. The
    // path is copied into a string because it is still needed then.
    DFile &file = static_cast<DTable *>(table.Get())->File();
    std::string real = file.Path().c_str();
    EXPECT_EQ(std::string(file.DisplayName().c_str()), requested.path);
    EXPECT_NE(real, requested.path);
    // rfind with position 0 can match only at the very start, so this tests that the real path
    // begins with the temporary directory.
    EXPECT_EQ(real.rfind(TempDirectory().c_str(), 0), 0u) << real;
    EXPECT_TRUE(Exists(real));
    EXPECT_FALSE(Exists(requested.path));
    ASSERT_TRUE(AppendRow(*table, 1, 2, 3));
    // Two handles now share one table. Dropping the first must leave the file in place, and
    // dropping the second deletes it.
    iref<Table> second = table;
    table = iref<Table>();
    EXPECT_TRUE(Exists(real));
    second = iref<Table>();
    EXPECT_FALSE(Exists(real));
}

// Two different reasons are told apart: first nothing exists at the path, then a file exists whose
// 11 bytes are not a table. The inner scope closes that file before the table code opens it.
TEST(OpenTable, FailuresLeaveTheReasonInTheLastError) {
    TempPath temp;
    EXPECT_FALSE(OpenTable(nullptr, temp.path.c_str(), 0));
    EXPECT_EQ(os::LastError(), os::error::FileNotFound);
    // A file that is not a table file.
    {
        std::unique_ptr<DFile> f(
            DFile::Open(temp.path.c_str(), os::kGenericRead | os::kGenericWrite, 3, os::kCreateAlways));
        f->Write("not a table", 11);
    }
    EXPECT_FALSE(OpenTable(nullptr, temp.path.c_str(), 0));
    EXPECT_EQ(os::LastError(), ktbl::kErrorTableFormat);
}

TEST(OpenTable, ReadOnlyTablesReadButNeverWrite) {
    TempPath temp;
    {
        iref<Table> t = CreateThreeNumbers(temp.path, 0);
        ASSERT_TRUE(t && AppendRow(*t, 4, 5, 6));
    }
    std::vector<uint8_t> before = FileBytes(temp.path);
    iref<Table> table = OpenTable(nullptr, temp.path.c_str(), ktbl::kReadOnly);
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->IsReadOnly());
    EXPECT_EQ(FirstColumn(*table), std::vector<double>{4});
    EXPECT_FALSE(AppendRow(*table, 7, 8, 9));
    EXPECT_FALSE(table->Records()->First()->Remove());
    // UpdateStamp(true) is refused on a read-only table while UpdateStamp(false) succeeds. The
    // byte comparison at the end confirms that neither these calls nor the refused append and
    // removal reached the file.
    EXPECT_FALSE(table->UpdateStamp(true));
    EXPECT_TRUE(table->UpdateStamp(false));
    EXPECT_EQ(FileBytes(temp.path), before);
}

TEST(OpenTable, ExclusiveTableKeepsOthersOut) {
    TempPath temp;
    iref<Table> table = CreateThreeNumbers(temp.path, ktbl::kExclusive);
    ASSERT_TRUE(table);
    EXPECT_FALSE(OpenTable(nullptr, temp.path.c_str(), ktbl::kReadOnly));
    EXPECT_EQ(os::LastError(), os::error::SharingViolation);
    // Its stores skip the byte-range locks and still work.
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(AppendRow(*table, i, 0, 0));
    // Item counts from 1, so this removes the row starting with 2 and leaves 1 and 3.
    ASSERT_TRUE(table->Records()->Item(2)->Remove());
    EXPECT_EQ(FirstColumn(*table), (std::vector<double>{1, 3}));
    // The only handle has to go before the exclusive reopening, which would otherwise meet the
    // same sharing violation as above.
    table = iref<Table>();
    iref<Table> again = OpenTable(nullptr, temp.path.c_str(), ktbl::kExclusive);
    ASSERT_TRUE(again);
    // One for the creation, three for the appends and one for the removal make 5. The value comes
    // from a newly opened table, so it was stored in the file.
    EXPECT_EQ(static_cast<DTable *>(again.Get())->Info().changeCount, 5u);
}

TEST(OpenTable, ChangesOfAnotherHandleAreNoticed) {
    TempPath temp;
    iref<Table> writer = CreateThreeNumbers(temp.path, 0);
    ASSERT_TRUE(writer);
    iref<Table> reader = OpenTable(nullptr, temp.path.c_str(), ktbl::kReadOnly);
    ASSERT_TRUE(reader);
    // IsChanged reports changes made through another handle that this one has not yet taken in.
    // The writer's own append does not count for the writer, and UpdateStamp(false) makes the
    // reader current again.
    EXPECT_FALSE(reader->IsChanged());
    ASSERT_TRUE(AppendRow(*writer, 1, 2, 3));
    EXPECT_FALSE(writer->IsChanged());
    EXPECT_TRUE(reader->IsChanged());
    ASSERT_TRUE(reader->UpdateStamp(false));
    EXPECT_FALSE(reader->IsChanged());
    EXPECT_EQ(FirstColumn(*reader), std::vector<double>{1});
}

TEST(OpenTable, OnAFileSetReadsTheSameTable) {
    TempPath temp;
    iref<Table> table = CreateThreeNumbers(temp.path, 0);
    ASSERT_TRUE(table && AppendRow(*table, 8, 0, 0));
    // The caller owns the set that MakeFiles returns, hence the unique_ptr.
    std::unique_ptr<Files> files(static_cast<DTable *>(table.Get())->MakeFiles());
    ASSERT_EQ(files->Count(), 1u);
    iref<Table> other = OpenTable(nullptr, 0, *files);
    ASSERT_TRUE(other);
    EXPECT_EQ(FirstColumn(*other), std::vector<double>{8});
    ASSERT_TRUE(AppendRow(*other, 9, 0, 0));
    EXPECT_EQ(FirstColumn(*table), (std::vector<double>{8, 9}));
    // A set without files has nothing to open and yields an empty handle.
    EXPECT_FALSE(OpenTable(nullptr, 0, Files()));
}

// An exclusive table keeps the size it made instead of asking for it, and leaves the last-write time to IsChanged;
// a table on its file set writes the same file, and each still sees every row and stamp of the other.
TEST(OpenTable, AnExclusiveTableAndATableOnItsFileSetSeeEachOthersChanges) {
    TempPath temp;
    iref<Table> table = CreateThreeNumbers(temp.path, ktbl::kExclusive);
    ASSERT_TRUE(table && AppendRow(*table, 1, 0, 0));
    EXPECT_FALSE(table->IsChanged());
    // Opening by path would fail with a sharing violation while the exclusive table lives, so the
    // second table goes through the first one's file set.
    std::unique_ptr<Files> files(static_cast<DTable *>(table.Get())->MakeFiles());
    iref<Table> other = OpenTable(nullptr, 0, *files);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->IsChanged());
    ASSERT_TRUE(AppendRow(*other, 2, 0, 0));
    EXPECT_TRUE(table->IsChanged());
    ASSERT_TRUE(table->UpdateStamp(false));
    EXPECT_FALSE(table->IsChanged());
    EXPECT_EQ(table->Records()->Count(), 2u);
    ASSERT_TRUE(AppendRow(*table, 3, 0, 0));
    EXPECT_FALSE(table->IsChanged());
    EXPECT_TRUE(other->IsChanged());
    // The rows are read without calling UpdateStamp first: reading must find the new row by
    // itself, even while IsChanged still reports true.
    EXPECT_EQ(FirstColumn(*other), (std::vector<double>{1, 2, 3}));
    // A row removed through one is gone for the other, whose next append takes its place at the end.
    ASSERT_TRUE(other->Records()->Item(1)->Remove());
    // The removal left 2 and 3, so this append must become the third row and the next one, through
    // the other table, the fourth. A table relying on its old row count would put its row in the
    // wrong place.
    ASSERT_TRUE(AppendRow(*table, 4, 0, 0));
    ASSERT_TRUE(AppendRow(*other, 5, 0, 0));
    EXPECT_EQ(FirstColumn(*table), (std::vector<double>{2, 3, 4, 5}));
    // The set's own file, cut directly, is the same file as well.
    DFile &direct = (*files)[0];
    const int64_t full = direct.Size();
    // One row takes 24 bytes here, so the cut drops exactly the last row, the one starting with 5.
    ASSERT_EQ(direct.Truncate(full - 24), full - 24);
    EXPECT_EQ(FirstColumn(*table), (std::vector<double>{2, 3, 4}));
    ASSERT_TRUE(AppendRow(*table, 6, 0, 0));
    EXPECT_EQ(FirstColumn(*other), (std::vector<double>{2, 3, 4, 6}));
    files.reset();
    other = iref<Table>();
    table = iref<Table>();
    // The cut took 24 bytes off and the append of 6 put 24 back, so the final size equals the one
    // measured before the cut. The cut itself bypassed the tables and does not appear in the
    // change counter.
    EXPECT_EQ(FileBytes(temp.path).size(), static_cast<size_t>(full));
    // 1 at creation, then six appends and a removal.
    EXPECT_EQ(InfoOnDisk(temp.path).changeCount, 8u);
}

// A structure dialog that answers from a script: confirm or cancel, and the structure to return.
class ScriptedDialog : public StructureDialog {
  public:
    // Installs itself as the current dialog and keeps the one it replaced, which the destructor
    // puts back. Nested instances must therefore end in reverse order, as local variables do.
    ScriptedDialog() : previous(SetStructureDialog(this)) {}
    ~ScriptedDialog() override { SetStructureDialog(previous); }
    // One scripted reply. With confirm false the other members are ignored. fieldMap has one entry
    // per new field: the zero-based index of the source field to copy from, or -1 for a field that
    // starts empty.
    struct Answer {
        bool confirm;
        std::string fileName;
        std::vector<KTBL_FieldDesc> fields;
        std::vector<int32_t> fieldMap;
    };
    // Takes the next answer from the front of the script. When the script is empty it acts as a
    // cancel, so a test that queues nothing tests cancelling. On a cancel, params is left as it
    // came in.
    bool Run(EditStructParams &params) override {
        // Recorded before the answer is written into params, so `seen` shows what the caller
        // offered and not what the script replied.
        seen.push_back(params);
        // What the dialog starts from, while it is there to read.
        initialNames.push_back(params.initial ? params.initial->fileName : "");
        initialFieldCounts.push_back(params.initial ? params.initial->fieldCount : 0);
        if (answers.empty())
            return false;
        // A copy is needed because the erase destroys the front element.
        Answer a = answers.front();
        answers.erase(answers.begin());
        if (!a.confirm)
            return false;
        params.fileName = string(a.fileName.c_str());
        params.fields.clear();
        for (const auto &f : a.fields)
            params.fields.emplace_back(&f, f.size, ktbl::kFieldDescSize);
        params.fieldMap = a.fieldMap;
        return true;
    }
    std::vector<Answer> answers;
    std::vector<EditStructParams> seen; // `initial` is only valid during Run
    std::vector<std::string> initialNames;
    std::vector<uint32_t> initialFieldCounts;

  private:
    StructureDialog *previous;
};

TEST(EditStructure, CopyKeepsCreationAndCounterAndCopiesMappedFields) {
    TempPath source, copyPath;
    iref<Table> table = CreateThreeNumbers(source.path, 0);
    ASSERT_TRUE(table);
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(AppendRow(*table, i, 10 * i, 100 * i));
    // After the creation and three appends the counter is 4 and the structure version 1. The copy
    // is thus expected to show 7 and 2.
    KTBL_TableInfo before = InfoOnDisk(source.path);

    ScriptedDialog dialog;
    // New structure: Z first, then a new text field, then X; Y is dropped.
    dialog.answers.push_back(
        {true,
         copyPath.path,
         {ktbl_testing::Field(203, "Z", ktbl::kNumber, 8), ktbl_testing::Field(300, "Note", ktbl::kText, 8),
          ktbl_testing::Field(201, "X", ktbl::kNumber, 8)},
         {2, -1, 0}});
    iref<Table> copy;
    uint64_t editTime = os::SystemTimeAsFileTime();
    // The non-null copy pointer asks for an editable dialog and a new table, and the record set
    // passed names the rows to copy.
    ASSERT_TRUE(table->EditStructure(nullptr, &copy, table->Records(), false));
    ASSERT_TRUE(copy) << os::LastError();
    ASSERT_EQ(dialog.seen.size(), 1u);
    EXPECT_TRUE(dialog.seen[0].editable);
    EXPECT_EQ(dialog.initialFieldCounts[0], 3u);
    EXPECT_EQ(std::string(dialog.seen[0].fileName.c_str()), source.path);

    KTBL_TableInfo after = InfoOnDisk(copyPath.path);
    EXPECT_EQ(Created(after), Created(before));
    EXPECT_EQ(after.structureVersion, before.structureVersion + 1);
    EXPECT_GE(Restructured(after), editTime);
    // The source's counter, then one per copied record.
    EXPECT_EQ(after.changeCount, before.changeCount + 3);

    ASSERT_EQ(copy->Records()->Count(), 3u);
    // The second source row was 2, 20, 200. Map entry 2 brings 200 into Z and entry 0 brings 2
    // into X. Note has entry -1 and stays empty, and the dropped field 202 is not there at all.
    iref<Table::Record> r = copy->Records()->Item(2);
    EXPECT_EQ(Text(*r, 203), "200.000000");
    EXPECT_EQ(Text(*r, 201), "2.000000");
    EXPECT_EQ(Text(*r, 300), "");
    EXPECT_EQ(Text(*r, 202), "<none>");
}

TEST(EditStructure, CancelAndFailedCopy) {
    TempPath source;
    iref<Table> table = CreateThreeNumbers(source.path, 0);
    ASSERT_TRUE(table);
    ScriptedDialog dialog;
    iref<Table> copy;
    // Nothing is queued, so the dialog cancels and the call returns false. Whether the dialog may
    // edit depends on the copy pointer: null means viewing only, as the two checks of `editable`
    // show.
    EXPECT_FALSE(table->EditStructure(nullptr, nullptr, nullptr, false));
    EXPECT_FALSE(dialog.seen.back().editable);
    EXPECT_FALSE(table->EditStructure(nullptr, &copy, nullptr, false));
    EXPECT_TRUE(dialog.seen.back().editable);
    // Only viewing: confirmed, nothing created.
    dialog.answers.push_back({true, source.path, {ktbl_testing::Field(1, "A", ktbl::kNumber, 8)}, {-1}});
    EXPECT_TRUE(table->EditStructure(nullptr, nullptr, nullptr, false));
    // The copy's name is taken: the box tells, and the dialog's answer still counts.
    dialog.answers.push_back({true, source.path, {ktbl_testing::Field(1, "A", ktbl::kNumber, 8)}, {-1}});
    BoxRecorder boxes;
    // The result tells whether the dialog was confirmed, not whether a copy was made. A caller
    // must test the copy handle as well.
    EXPECT_TRUE(table->EditStructure(nullptr, &copy, table->Records(), true));
    EXPECT_FALSE(copy);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, std::string("Unable to create copy table: the file \"") + source.path + "\" exists");
    EXPECT_EQ(boxes.boxes[0].owner, nullptr);
}

TEST(CreateTableInteractively, RefusalCancelRetryAndSuccess) {
    TempPath taken, fresh;
    ASSERT_TRUE(CreateThreeNumbers(taken.path, 0));
    // Used in both directions: it is the name first proposed in the dialog, and after a success it
    // holds the path of the table created.
    string name("start.KTBL");
    EXPECT_FALSE(CreateTableInteractively(nullptr, &name, ktbl::kNoUser));
    EXPECT_EQ(os::LastError(), ktbl::kErrorInteractiveRefused);

    ScriptedDialog dialog;
    EXPECT_FALSE(CreateTableInteractively(nullptr, &name, 0));
    EXPECT_EQ(os::LastError(), ktbl::kErrorCancelled);
    EXPECT_EQ(std::string(dialog.seen.back().fileName.c_str()), "start.KTBL");
    EXPECT_EQ(dialog.initialNames.back(), "");

    BoxRecorder boxes;
    // One call runs the whole exchange, so everything is queued beforehand: the taken path fails,
    // the box answers Retry, the dialog runs again and the fresh path succeeds.
    boxes.Answer(box::IdRetry);
    dialog.answers.push_back({true, taken.path, {ktbl_testing::Field(1, "A", ktbl::kNumber, 8)}, {}});
    dialog.answers.push_back({true, fresh.path, {ktbl_testing::Field(1, "A", ktbl::kNumber, 8)}, {}});
    iref<Table> table = CreateTableInteractively(nullptr, &name, 0);
    ASSERT_TRUE(table);
    EXPECT_EQ(std::string(name.c_str()), fresh.path);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // 0x50 is 80, the Win32 code for a file that already exists.
    EXPECT_EQ(boxes.boxes[0].text, "Unable to create the table. Error code 0x00000050");
    // The low four bits of a message box type select its buttons. The mask drops the icon and
    // other flags.
    EXPECT_EQ(boxes.boxes[0].type & 0xF, box::RetryCancel);
    // The retry starts from the structure just tried.
    EXPECT_EQ(dialog.initialNames.back(), taken.path);

    boxes.Answer(box::IdCancel);
    dialog.answers.push_back({true, taken.path, {ktbl_testing::Field(1, "A", ktbl::kNumber, 8)}, {}});
    EXPECT_FALSE(CreateTableInteractively(nullptr, &name, 0));
    // Giving up at the box reports a cancel and not the file-exists error that brought the box up.
    EXPECT_EQ(os::LastError(), ktbl::kErrorCancelled);
}

TEST(CopyFiles, ContentsAndSets) {
    TempPath a, b, c;
    auto open = [](const std::string &p) {
        return std::unique_ptr<DFile>(
            DFile::Open(p.c_str(), os::kGenericRead | os::kGenericWrite, 3, os::kCreateAlways));
    };
    std::unique_ptr<DFile> fa = open(a.path), fb = open(b.path), fc = open(c.path);
    std::vector<uint8_t> bytes(150000);
    // The cast keeps the low byte, so the pattern wraps: index 37 gives 259, stored as 3.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    fa->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    fb->Write("older and longer than nothing", 29);
    // Truncate lengthens the file here, from 29 bytes to 200000. The target is then longer than
    // the 150000-byte source, and the comparison below passes only if the copy also shortens it.
    fb->Truncate(200000);
    ASSERT_TRUE(CopyFileContents(*fa, *fb));
    fa.reset();
    fb.reset();
    EXPECT_EQ(FileBytes(b.path), bytes);

    Files one, two;
    // The helper opens with kCreateAlways, which empties the file again. The set copies below are
    // therefore checked by their count, not by content.
    fb = open(b.path);
    one.Add(*fb);
    two.Add(*fc);
    two.Add(*fb);
    // The result counts the files copied and is bounded by the shorter set: one against two gives
    // 1, one against none gives 0.
    EXPECT_EQ(CopyFileSet(one, two), 1u);
    EXPECT_EQ(CopyFileSet(one, Files()), 0u);
}

TEST(CopyFiles, ACopyOntoItselfIsRefusedAndChangesNothing) {
    TempPath a, b;
    {
        iref<Table> table = CreateThreeNumbers(a.path, 0);
        ASSERT_TRUE(table);
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(AppendRow(*table, i, i, i));
    }
    std::vector<uint8_t> before = FileBytes(a.path);
    // Uses kOpenExisting, unlike the helper in the previous test, because emptying the file on
    // opening would destroy the table whose survival is checked.
    auto open = [](const std::string &p) {
        return std::unique_ptr<DFile>(
            DFile::Open(p.c_str(), os::kGenericRead | os::kGenericWrite, 3, os::kOpenExisting));
    };
    // The same object, and two openings of one file under two spellings of its path.
    std::unique_ptr<DFile> one = open(a.path), other = open(DirectoryPart(a.path.c_str()).c_str() + std::string(".") +
                                                            PathSeparator() + FileNamePart(a.path.c_str()).c_str());
    ASSERT_TRUE(one && other);
    EXPECT_FALSE(CopyFileContents(*one, *one));
    EXPECT_EQ(os::LastError(), os::error::InvalidParameter);
    // The second opening has an extra "." step in its path, so comparing path text would take the
    // two for different files. The refusal has to recognise the file itself, since emptying the
    // target would also empty the source.
    EXPECT_FALSE(CopyFileContents(*one, *other));
    Files from, to;
    from.Add(*one);
    to.Add(*other);
    // A refused pair is not counted, so the set copy reports 0.
    EXPECT_EQ(CopyFileSet(from, to), 0u);
    one.reset();
    other.reset();
    EXPECT_EQ(FileBytes(a.path), before);
    iref<Table> table = OpenTable(nullptr, a.path.c_str(), 0);
    ASSERT_TRUE(table);
    EXPECT_EQ(FirstColumn(*table), (std::vector<double>{1, 2, 3}));
}

// A file whose index area lies in its record area opened, took a row and then no longer opened: it is refused at
// once, and left as it is.
TEST(OpenTable, RefusesAFileWhoseAreasOverlapAndLeavesItAlone) {
    TempPath temp;
    {
        iref<Table> table = CreateThreeNumbers(temp.path, 0);
        ASSERT_TRUE(table);
        // The row makes the record area non-empty, so the patched file has real data at the place
        // where the index area is said to begin.
        ASSERT_TRUE(AppendRow(*table, 0, 0, 0));
    }
    std::vector<uint8_t> bytes = FileBytes(temp.path);
    uint32_t records;
    // The four bytes at 264 hold the record area's offset. Writing the same value at 276 makes
    // both areas start at one position.
    std::memcpy(&records, bytes.data() + 264, 4);
    std::memcpy(bytes.data() + 276, &records, 4); // the index area offset
    {
        std::unique_ptr<DFile> f(DFile::Open(temp.path.c_str(), os::kGenericWrite, 3, os::kOpenExisting));
        ASSERT_TRUE(f);
        // The whole file is written back at its old length, so only the index area offset differs
        // from a valid table.
        ASSERT_EQ(f->Write(bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
    }
    EXPECT_FALSE(OpenTable(nullptr, temp.path.c_str(), 0));
    EXPECT_EQ(os::LastError(), ktbl::kErrorTableFormat);
    // Compared with the patched bytes, so opening must neither repair nor otherwise alter the file
    // it refuses.
    EXPECT_EQ(FileBytes(temp.path), bytes);
}

} // namespace
