/*
 * Saves and loads constellations as real files in the temporary directory, then checks the bytes
 * or field texts on disk, the stars read back and the error boxes recorded on the way. The base
 * fixture gives a test its own path and a box recorder; the fault-loop fixture adds a private
 * folder and 1,000 stars, and repeats a save or load for several kinds of injected file failure.
 * Files that a save would not produce are made from raw bytes or directly through the table
 * engine. Further tests cover the name rule, progress reports, the clean-up of leftover
 * temporaries and the order of writes and flushes.
 */
#include "view/constellationfile.h"
#include "view/starrows.h"

#include "appframe/vtapp/boxrecorder.h"
#include "appframe/vtfile/paths.h"
#include "platform/os/fault_loop.h"
#include "platform/os/os.h"
#include "platform/os/power_cut.h"
#include "tables/ktbl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// A fresh path in the temporary directory for each test, removed afterwards.
class ConstellationFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The saved table gets the unique name plus the suffix, so two names belong to a test and
        // TearDown removes both.
        string unique = TempFileName("SG");
        base = unique.c_str();
        path = base + kConstellationSuffix;
    }
    void TearDown() override {
        // The results are ignored because some tests leave no file at this path.
        os::RemoveFile(path.c_str());
        os::RemoveFile(base.c_str());
    }

    // The new star is handed over to the list; no test deletes one itself.
    static void Add(ivec<StarPoint> &stars, double x, double y, double z) { stars.Add(new StarPoint{x, y, z}); }
    // Gives the stored texts of x, y and z of one record, counted from 1, as the engine holds them
    // and before the truncation a load applies. A table that does not open gives an empty list and
    // a missing record gives "?", so a comparison fails with a readable difference instead of a
    // crash.
    std::vector<std::string> Texts(int record) {
        std::vector<std::string> texts;
        // 7 is the value of the loader's own open flags: read-only and without asking the user.
        iref<Table> table = OpenTable(nullptr, path.c_str(), 7);
        if (!table)
            return texts;
        iref<Table::Record> r = table->Records()->Item(record);
        for (uint32_t id : {201u, 202u, 203u})
            texts.push_back(r ? r->Fields()->ItemById(id)->Text().c_str() : "?");
        return texts;
    }
    // Replaces the whole file with exactly `n` bytes; binary mode keeps line ends from being
    // translated. It returns void because ASSERT_NE needs that, and a failed assertion leaves this
    // helper, not the calling test.
    void WriteFile(const char *bytes, size_t n) {
        FILE *f = std::fopen(NativePath().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes, 1, n, f);
        std::fclose(f);
    }
    std::string NativePath() const { return path; }

    std::string base, path;
    BoxRecorder boxes;
};

TEST_F(ConstellationFileTest, StarsAreWrittenAsPercentFTextsAndReadBackTruncated) {
    ivec<StarPoint> stars;
    Add(stars, 1.5, -2.25, 300);
    // These values tell truncation from other conversions: -0.9 must load as 0 where rounding or
    // flooring gives -1, and 7.99 must load as 7 where rounding gives 8.
    Add(stars, -0.9, 7.99, 12);
    ASSERT_TRUE(SaveConstellation(nullptr, path.c_str(), stars));
    // The fractions are still in the file, which shows that saving keeps them and that the loss
    // happens on reading.
    EXPECT_EQ(Texts(1), (std::vector<std::string>{"1.500000", "-2.250000", "300.000000"}));
    EXPECT_EQ(Texts(2), (std::vector<std::string>{"-0.900000", "7.990000", "12.000000"}));

    ivec<StarPoint> loaded;
    Add(loaded, 9, 9, 9); // emptied first
    ASSERT_TRUE(LoadConstellation(nullptr, path.c_str(), loaded));
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded[0]->x, 1);
    EXPECT_EQ(loaded[0]->y, -2);
    EXPECT_EQ(loaded[0]->z, 300);
    EXPECT_EQ(loaded[1]->x, 0); // toward zero
    EXPECT_EQ(loaded[1]->y, 7);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ConstellationFileTest, TheTableHasThreeNumberFieldsAndNoIndex) {
    ivec<StarPoint> none;
    // An empty list must still produce a complete table with its fields, not a failure or a
    // missing file.
    ASSERT_TRUE(SaveConstellation(nullptr, path.c_str(), none));
    iref<Table> table = OpenTable(nullptr, path.c_str(), 7);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Fields()->Count(), 3u);
    const char *names[] = {"x", "y", "z"};
    for (uint32_t i = 1; i <= 3; ++i) {
        iref<Table::Field> f = table->Fields()->Item(i);
        ASSERT_TRUE(f);
        // Readers find the fields by id, so the ids 201 to 203 are part of the file format; i = 1
        // gives 201 for x.
        EXPECT_EQ(f->Id(), 200 + i);
        EXPECT_STREQ(f->Name().c_str(), names[i - 1]);
    }
    EXPECT_EQ(table->Records()->Count(), 0u);
    EXPECT_EQ(table->Indexes()->Count(), 0u);
    // Gives up the handle, which closes the table before the load opens the same file.
    table = iref<Table>();

    ivec<StarPoint> loaded;
    EXPECT_TRUE(LoadConstellation(nullptr, path.c_str(), loaded));
    EXPECT_EQ(loaded.Count(), 0);
}

TEST_F(ConstellationFileTest, SavingReplacesAnExistingFile) {
    // The old content does not matter to a save, since the new table is written beside it and
    // renamed over it without opening the old file.
    WriteFile("not a table at all", 18);
    ivec<StarPoint> stars;
    Add(stars, 4, 5, 6);
    ASSERT_TRUE(SaveConstellation(nullptr, path.c_str(), stars));
    ivec<StarPoint> loaded;
    ASSERT_TRUE(LoadConstellation(nullptr, path.c_str(), loaded));
    EXPECT_EQ(loaded.Count(), 1);
}

TEST_F(ConstellationFileTest, FilesThatAreNotConstellationsAreRefusedWithTheOpenBox) {
    ivec<StarPoint> stars;
    Add(stars, 1, 2, 3);
    ASSERT_TRUE(SaveConstellation(nullptr, path.c_str(), stars));
    FILE *f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Holds the start of a valid file, at most 4,096 bytes, from which the damaged versions below
    // are cut.
    std::vector<char> image(4096);
    image.resize(std::fread(image.data(), 1, image.size(), f));
    std::fclose(f);

    const struct {
        const char *what;
        size_t keep; // bytes of the valid file to keep; 0 = the text below
    } cases[] = {{"truncated", 100}, {"header only", 24}, {"text", 0}};
    for (const auto &c : cases) {
        if (c.keep)
            WriteFile(image.data(), c.keep);
        else
            WriteFile("x,y,z\n1,2,3\n", 12);
        // Cleared for each case, so that a count of one below means exactly one box from this
        // load.
        boxes.boxes.clear();
        ivec<StarPoint> loaded;
        EXPECT_FALSE(LoadConstellation(nullptr, path.c_str(), loaded)) << c.what;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes.boxes[0].text, "Unable to open file " + path) << c.what;
        EXPECT_EQ(loaded.Count(), 0);
    }

    boxes.boxes.clear();
    ivec<StarPoint> loaded;
    // The missing path and the directory are both refused by the FileExists check, before the
    // table engine is asked to open anything. Their boxes are recorded in call order, so index 0
    // is the missing file and index 1 the directory.
    std::string missing = path + ".missing";
    EXPECT_FALSE(LoadConstellation(nullptr, missing.c_str(), loaded));
    string directory = TempDirectory();
    EXPECT_FALSE(LoadConstellation(nullptr, directory.c_str(), loaded));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable to open file " + missing);
    EXPECT_EQ(boxes.boxes[1].text, std::string("Unable to open file ") + directory.c_str());
}

TEST_F(ConstellationFileTest, ATableWithoutOneOfTheFieldsOpensWithNoStars) {
    // The third field has id 204 instead of 203, so the lookup of z fails and ReadTable returns
    // true before it reads a record.
    KTBL_FieldDesc x{148, 201, 8, 2, "x", 0}, y{148, 202, 8, 2, "y", 0}, w{148, 204, 8, 2, "w", 0};
    const KTBL_FieldDesc *fields[] = {&x, &y, &w};
    {
        // 17 is the value of the save's own creation flags, which include exclusive use; the
        // enclosing block closes the table before the load opens it.
        iref<Table> table = CreateTable(nullptr, path.c_str(), 17, fields, 3, nullptr, 0, nullptr, 0);
        ASSERT_TRUE(table);
        // One record is stored, so that zero stars below comes from the absent field and not from
        // an empty table.
        iref<Table::Record> r = table->Records()->Append();
        r->Fields()->ItemById(201)->SetText("1");
        ASSERT_TRUE(r->Store());
    }
    ivec<StarPoint> loaded;
    EXPECT_TRUE(LoadConstellation(nullptr, path.c_str(), loaded));
    EXPECT_EQ(loaded.Count(), 0);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ConstellationFileTest, AFileThatCannotBeReplacedFailsWithTheCreateBox) {
    ivec<StarPoint> stars;
    Add(stars, 1, 2, 3);
    string directory = TempDirectory();
    // A directory cannot be replaced by a file, so the save must fail, with one box that names the
    // requested path and not the temporary one.
    EXPECT_FALSE(SaveConstellation(nullptr, directory.c_str(), stars));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, std::string("Unable to create file ") + directory.c_str());
#ifdef _WIN32
    // A read-only file cannot be deleted, so it cannot be replaced; it stays as it was.
    WriteFile("keep", 4);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    boxes.boxes.clear();
    EXPECT_FALSE(SaveConstellation(nullptr, path.c_str(), stars));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable to create file " + path);
    EXPECT_TRUE(FileExists(path.c_str()));
    // Made writable again, because TearDown could not delete a read-only file.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
}

// A crafted constellation table with the given fields, in a file of `size` bytes (sparse: almost nothing on
// disk).
void WriteCraftedTable(const std::string &path, const std::vector<KTBL_FieldDesc> &fields, uint64_t size) {
    // The engine takes an array of pointers; they point into `fields`, which outlives the creation
    // below.
    std::vector<const KTBL_FieldDesc *> pointers;
    for (const auto &f : fields)
        pointers.push_back(&f);
    {
        // The block closes the exclusively created table before the file is opened again to change
        // its length.
        iref<Table> table = CreateTable(nullptr, path.c_str(), 17, pointers.data(),
                                        static_cast<uint32_t>(pointers.size()), nullptr, 0, nullptr, 0);
        ASSERT_TRUE(table) << os::LastError();
    }
    os::Handle h = os::OpenFile(path.c_str(), os::kGenericRead | os::kGenericWrite, 3, os::kOpenExisting, 0);
    ASSERT_NE(h, os::kInvalidHandle);
    uint64_t at = 0;
    // Moving the end of the file writes no records: the length alone makes the table appear to
    // hold them.
    EXPECT_TRUE(os::SetFilePointer(h, static_cast<int64_t>(size), os::kBegin, &at));
    EXPECT_TRUE(os::SetEndOfFile(h)) << os::LastError();
    os::CloseHandle(h);
}

TEST_F(ConstellationFileTest, CraftedFilesThatTheEngineCannotReadAreRefusedWithTheOpenBox) {
    KTBL_FieldDesc x{148, 201, 8, 2, "x", 0}, y{148, 202, 8, 2, "y", 0}, z{148, 203, 8, 2, "z", 0};
    // A length of 0x7FFFFFFF is 2^31 - 1 bytes. With the three numbers of 8 bytes a record takes
    // at least 2^31 + 23 bytes, and the file size chosen below, 2^31 + 4096, has room for one such
    // record but not two.
    KTBL_FieldDesc huge{148, 204, 0x7FFFFFFF, 1, "note", 0};
    const struct {
        const char *what;
        std::vector<KTBL_FieldDesc> fields;
        uint64_t size;
    } cases[] = {
        // The size implies more than 2^32 records of 24 bytes: counting them raises the engine's I/O failure.
        {"more than 2^32 records", {x, y, z}, 24ull * 0x100000001ull + 1024},
        // One record of over 2 GiB, which the engine cannot hold.
        {"a record of 2 GiB", {x, y, z, huge}, 0x80001000ull},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        os::RemoveFile(path.c_str());
        WriteCraftedTable(path, c.fields, c.size);
        boxes.boxes.clear();
        ivec<StarPoint> loaded;
        // A star put in beforehand shows that a refused load also empties the target, rather than
        // merely adding nothing.
        Add(loaded, 1, 2, 3);
        EXPECT_FALSE(LoadConstellation(nullptr, path.c_str(), loaded));
        EXPECT_EQ(loaded.Count(), 0);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Unable to open file " + path);
    }
}

// Saving never deletes the old file first: a save that fails leaves it whole, and no partial or temporary file.
TEST_F(ConstellationFileTest, AFailedSaveLeavesThePreviousFileAndNoOther) {
    // A folder of its own, so that only this save's files are in it.
    std::string dir = base + ".d", file = dir + PathSeparator() + "Orion" + kConstellationSuffix;
    ASSERT_TRUE(os::MakeDirectory(dir.c_str()));
    ivec<StarPoint> old, stars;
    Add(old, 1, 2, 3);
    ASSERT_TRUE(SaveConstellation(nullptr, file.c_str(), old));
    for (int i = 0; i < 1000; ++i)
        Add(stars, i, -i, 300);
    // Lists the folder's entries without "." and "..". FindFirst already delivers the first entry,
    // so the loop tests its handle first and calls FindNext only after an entry has been looked
    // at.
    auto names = [&]() {
        std::vector<std::string> found;
        os::FindData d;
        os::Handle h = os::FindFirst((dir + PathSeparator() + "*").c_str(), &d);
        for (bool more = h != os::kInvalidHandle; more; more = os::FindNext(h, &d))
            if (d.name != "." && d.name != "..")
                found.push_back(d.name);
        if (h != os::kInvalidHandle)
            os::FindClose(h);
        return found;
    };
    EXPECT_EQ(names(), std::vector<std::string>{FileNamePart(file.c_str()).c_str()});
    uint32_t writes;
    {
        // How many writes a save of the 1,000 stars makes (none fails), so that the disk can fill up at the last.
        os::FaultPlan count(os::Fault::Write, 0xFFFFFFFFu, 0);
        // Saved under another name, so that the previous file stays in place for the failing save;
        // the count is read while the plan still exists, and the extra file is removed to keep the
        // later listing exact.
        ASSERT_TRUE(SaveConstellation(nullptr, (dir + PathSeparator() + "count").c_str(), stars));
        writes = count.Calls();
        os::RemoveFile((dir + PathSeparator() + "count").c_str());
    }
    ASSERT_GT(writes, 2u);
    {
        // Failing the last counted write is the hardest case, as nearly the whole temporary table
        // is written by then. If the count were 10, the plan would get 9. The block ends the plan
        // before the load below.
        os::FaultPlan plan(os::Fault::Write, writes - 1, os::error::DiskFull);
        EXPECT_FALSE(SaveConstellation(nullptr, file.c_str(), stars));
        // Confirms that the planned write was reached, so the failed save is due to it.
        EXPECT_TRUE(plan.Met());
    }
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable to create file " + file);
    EXPECT_EQ(names(), std::vector<std::string>{FileNamePart(file.c_str()).c_str()});
    ivec<StarPoint> loaded;
    ASSERT_TRUE(LoadConstellation(nullptr, file.c_str(), loaded));
    ASSERT_EQ(loaded.Count(), 1);
    // The previous star has z = 3 while the new ones have 300, so this tells which version the
    // file holds.
    EXPECT_EQ(loaded[0]->z, 3);
    EXPECT_EQ(stars.Count(), 1000);
    os::RemoveFile(file.c_str());
    os::RemoveEmptyDirectory(dir.c_str());
}

// Every fault point of saving and loading a constellation of 1,000 stars.
constexpr int kLoopStars = 1000;

// Gives the fault loops a folder of their own, so that a listing shows whatever a run leaves
// behind, and a fixed set of stars that the runs share and must leave unchanged.
class ConstellationFaultLoop : public ConstellationFileTest {
  protected:
    void SetUp() override {
        ConstellationFileTest::SetUp();
        dir = base + ".d";
        file = dir + PathSeparator() + "Orion" + kConstellationSuffix;
        ASSERT_TRUE(os::MakeDirectory(dir.c_str()));
        // z differs for each star, so the last one, with 300 + 999 = 1299, also shows that the end
        // of the list arrived.
        for (int i = 0; i < kLoopStars; ++i)
            Add(stars, i, -i, 300 + i);
    }
    void TearDown() override {
        // Names() returns a finished list, so the deletions do not disturb a running search. The
        // folder must be empty before it can be removed.
        for (const std::string &n : Names())
            os::RemoveFile((dir + PathSeparator() + n).c_str());
        os::RemoveEmptyDirectory(dir.c_str());
        ConstellationFileTest::TearDown();
    }
    std::vector<std::string> Names() {
        std::vector<std::string> found;
        os::FindData d;
        os::Handle h = os::FindFirst((dir + PathSeparator() + "*").c_str(), &d);
        for (bool more = h != os::kInvalidHandle; more; more = os::FindNext(h, &d))
            if (d.name != "." && d.name != "..")
                found.push_back(d.name);
        if (h != os::kInvalidHandle)
            os::FindClose(h);
        return found;
    }
    // A file that cannot be opened gives no bytes, which then differs from the saved content it is
    // compared with.
    static std::vector<char> Bytes(const std::string &p) {
        std::vector<char> b;
        FILE *f = std::fopen(p.c_str(), "rb");
        if (!f)
            return b;
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
            b.insert(b.end(), chunk, chunk + n);
        std::fclose(f);
        return b;
    }
    // Checks the count and the last star's z; a list cut short or ending with another star fails.
    bool AllStars(ivec<StarPoint> &loaded) {
        return loaded.Count() == kLoopStars && loaded[kLoopStars - 1]->z == 300 + kLoopStars - 1;
    }

    struct Kind {
        os::Fault kind;
        uint32_t code;
    };
    const std::vector<Kind> kinds = {
        {os::Fault::Open, os::error::AccessDenied},   {os::Fault::Read, os::error::AccessDenied},
        {os::Fault::Write, os::error::DiskFull},      {os::Fault::ShortWrite, 0},
        {os::Fault::SetEnd, os::error::DiskFull},     {os::Fault::Lock, os::error::AccessDenied},
        {os::Fault::Unlock, os::error::NotLocked},    {os::Fault::Delete, os::error::AccessDenied},
        {os::Fault::Rename, os::error::AccessDenied}, {os::Fault::Flush, os::error::AccessDenied}};
    std::string dir, file;
    ivec<StarPoint> stars;
};

// A failed save shows the create box and leaves the previous file as it was, and no other file (a temporary file
// may stay only when deleting it was what failed); the stars stay as they were.
TEST_F(ConstellationFaultLoop, EveryFaultPointOfASave) {
    ivec<StarPoint> previous;
    Add(previous, 1, 2, 3);
    ASSERT_TRUE(SaveConstellation(nullptr, file.c_str(), previous));
    std::vector<char> old = Bytes(file);
    const std::vector<std::string> alone = {FileNamePart(file.c_str()).c_str()};
    for (const Kind &k : kinds) {
        auto setup = [&]() { boxes.boxes.clear(); };
        auto save = [&]() { return SaveConstellation(nullptr, file.c_str(), stars); };
        // Judges one run. A save may succeed despite a fault, since the clean-up before it reports
        // no failure, so the result decides which rules apply: a whole new file and no box, or the
        // old bytes and exactly one box.
        auto check = [&](const fault_loop::Outcome &o) {
            std::vector<std::string> now = Names();
            bool clean = !o.raised && stars.Count() == kLoopStars;
            if (o.ok) {
                ivec<StarPoint> loaded;
                clean = clean && boxes.boxes.empty() && now == alone &&
                        LoadConstellation(nullptr, file.c_str(), loaded) && AllStars(loaded);
                // The next run starts from the previous file again.
                clean = clean && SaveConstellation(nullptr, file.c_str(), previous);
                // Read again after the restoring save, so later comparisons use the file now on
                // disk and do not rely on two saves giving identical bytes.
                old = Bytes(file);
                return clean;
            }
            // With deletion failing, the save cannot remove its own temporary file, so one extra
            // name is accepted for this kind alone.
            bool leftOnlyTemporary = k.kind == os::Fault::Delete && now.size() == 2;
            // Removes extra files so the next run starts with one file; the verdict below still
            // uses the listing taken before.
            for (const std::string &n : now)
                if (n != alone[0])
                    os::RemoveFile((dir + PathSeparator() + n).c_str());
            return clean && (now == alone || leftOnlyTemporary) && Bytes(file) == old && boxes.boxes.size() == 1 &&
                   boxes.boxes[0].text == "Unable to create file " + file;
        };
        fault_loop::Counts c = fault_loop::Run("saving a constellation", k.kind, k.code, setup, save, check);
        EXPECT_EQ(c.clean, c.tried) << fault_loop::KindName(k.kind);
    }
}

// A failed load shows the open box and gives no stars; the file is not touched.
TEST_F(ConstellationFaultLoop, EveryFaultPointOfALoad) {
    ASSERT_TRUE(SaveConstellation(nullptr, file.c_str(), stars));
    const std::vector<char> full = Bytes(file);
    const std::vector<std::string> alone = {FileNamePart(file.c_str()).c_str()};
    ivec<StarPoint> target;
    for (const Kind &k : kinds) {
        auto setup = [&]() {
            boxes.boxes.clear();
            target.Delete(0, -1);
            // Makes the target non-empty before each run, so that a failed load has something to
            // clear and a successful one must replace it.
            Add(target, 7, 7, 7);
        };
        auto load = [&]() { return LoadConstellation(nullptr, file.c_str(), target); };
        auto check = [&](const fault_loop::Outcome &o) {
            // Loading must not alter the file or add another one, whether it succeeds or fails.
            bool clean = !o.raised && Bytes(file) == full && Names() == alone;
            if (o.ok)
                return clean && AllStars(target);
            // A failed lock shows its debug box first.
            return clean && target.Count() == 0 && !boxes.boxes.empty() &&
                   boxes.boxes.back().text == "Unable to open file " + file;
        };
        fault_loop::Counts c = fault_loop::Run("loading a constellation", k.kind, k.code, setup, load, check);
        EXPECT_EQ(c.clean, c.tried) << fault_loop::KindName(k.kind);
    }
}

// The suffix has 14 characters and is removed only from longer names. "Orion.skyglass-ktbl" has
// 19, its last 14 match in any letter case, and the first 5 remain. The bare suffix is not longer
// than itself and stays whole, and "Orion.tbl" is too short to be compared.
TEST(ConstellationName, FollowsTheSuffixRule) {
    const struct {
        const char *path;
        const char *name;
    } cases[] = {
#ifdef _WIN32
        {"C:\\sky\\Orion.skyglass-ktbl", "Orion"},
        {"C:\\sky\\Orion.Skyglass-KTBL", "Orion"},
        {"C:\\sky\\.Skyglass-KTBL", ".Skyglass-KTBL"},
        {"C:\\sky\\Orion.tbl", "Orion.tbl"},
        {"Orion", "Orion"},
#else
        {"/sky/Orion.skyglass-ktbl", "Orion"},
        {"/sky/Orion.Skyglass-KTBL", "Orion"},
        {"/sky/.Skyglass-KTBL", ".Skyglass-KTBL"},
        {"/sky/Orion.tbl", "Orion.tbl"},
        {"Orion", "Orion"},
#endif
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(ConstellationName(c.path).c_str(), c.name) << c.path;
    EXPECT_STREQ(ConstellationName(nullptr).c_str(), "");
}

} // namespace

namespace {

// Keeps the reports in the order they arrive, so a test can compare the whole sequence.
struct RecordedProgress : StarProgress {
    void Done(uint32_t done, uint32_t total) override { reports.push_back({done, total}); }
    std::vector<std::pair<uint32_t, uint32_t>> reports;
};

} // namespace

// Large constellations round trip through the bulk routes across chunk boundaries, and report their progress
// to the scope the view sets up.
TEST_F(ConstellationFileTest, LargeConstellationsRoundTripAndReportTheirProgress) {
    // 70,000 stars pass the 65,536 mark once and leave 4,464, so both a full chunk and a partial
    // one are handled.
    const int n = 70000;
    ivec<StarPoint> stars;
    // The fractions .5 and .25 are exact in binary and within six decimals, so the stored text
    // loses nothing. For i = 0 the star is (-320.5, 0.25, 300) and must load as (-320, 0, 300).
    for (int i = 0; i < n; ++i)
        Add(stars, i % 641 - 320.5, -(i % 97) + 0.25, 300 + i);
    RecordedProgress progress;
    ivec<StarPoint> loaded;
    {
        // The scope covers both calls, so the save's reports come first in the list and the load's
        // follow.
        StarProgressScope scope(&progress);
        ASSERT_TRUE(SaveConstellation(nullptr, path.c_str(), stars));
        ASSERT_TRUE(LoadConstellation(nullptr, path.c_str(), loaded));
    }
    ASSERT_EQ(loaded.Count(), n);
    // A step of 997 samples 71 stars over the whole range; the last star is checked separately
    // below.
    for (int i = 0; i < n; i += 997) {
        EXPECT_EQ(loaded[i]->x, static_cast<double>(static_cast<int>(stars[i]->x))) << i;
        EXPECT_EQ(loaded[i]->y, static_cast<double>(static_cast<int>(stars[i]->y))) << i;
        EXPECT_EQ(loaded[i]->z, stars[i]->z) << i;
    }
    EXPECT_EQ(loaded[n - 1]->z, 300 + n - 1);
    // The remaining 4,464 stars bring no report of their own, so each direction reports once, at
    // 65,536.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{65536, n}, {65536, n}};
    EXPECT_EQ(progress.reports, expected); // one report of each, written then read
    // Record numbers start at 1, so record n is the star with i = 69,999 and z = 70,299.
    EXPECT_EQ(Texts(n)[2], "70299.000000");
}

namespace {

// What a killed save or stars import left beside the file goes with the next save into that folder; a file a
// live process holds, and an empty reserved name, stay.
TEST_F(ConstellationFileTest, ASaveRemovesTheTemporaryFilesNoLiveProcessHolds) {
    std::string dir = base + ".d";
    ASSERT_TRUE(os::MakeDirectory(dir.c_str()));
    std::string sep = std::string(1, PathSeparator());
    std::string target = dir + sep + "sky" + kConstellationSuffix;
    // The three names match the pattern SKY*.TMP and differ in state: unheld with content, held
    // with content, and empty.
    std::string left = dir + sep + "SKY1A2B.TMP", held = dir + sep + "SKY3C4D.TMP", empty = dir + sep + "SKY5E6F.TMP";
    for (const std::string &p : {left, held, empty}) {
        FILE *f = std::fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (p != empty)
            std::fputs("half a table", f);
        std::fclose(f);
    }
    // Opened without sharing, as a save in progress holds its file. The clean-up's own attempt to
    // open it then fails, and it skips the file.
    os::Handle holder =
        os::OpenFile(held.c_str(), os::kGenericRead | os::kGenericWrite, 0, os::kOpenExisting, os::kAttributeNormal);
    ASSERT_NE(holder, os::kInvalidHandle);
    ivec<StarPoint> stars;
    Add(stars, 1, 2, 3);
    EXPECT_TRUE(SaveConstellation(nullptr, target.c_str(), stars));
    EXPECT_FALSE(FileExists(left.c_str()));
    EXPECT_TRUE(FileExists(held.c_str()));
    EXPECT_TRUE(FileExists(empty.c_str()));
    // The handle must go before the file can be deleted below.
    os::CloseHandle(holder);
    for (const std::string &p : {left, held, empty, target})
        os::RemoveFile(p.c_str());
    // Removing the folder succeeds only when it is empty, which also proves that the save left no
    // temporary file of its own.
    EXPECT_TRUE(os::RemoveEmptyDirectory(dir.c_str()));
}

} // namespace

namespace {

// A power cut after the save's rename finds the new name holding the whole new file: every write to it came
// before its flush (a cut before the rename leaves the old file under the name).
TEST_F(ConstellationFileTest, APowerCutAfterTheRenameFindsTheWholeNewFile) {
    ivec<StarPoint> stars;
    for (int i = 0; i < 300; ++i)
        Add(stars, i, -i, i * 0.5);
    std::vector<os::LoggedWrite> entries;
    {
        // The log lives just as long as the save, so writes made by the later load and by
        // WriteFile stay out of the entries.
        os::WriteLog log;
        ASSERT_TRUE(SaveConstellation(nullptr, path.c_str(), stars));
        entries = log.Entries();
    }
    os::Handle saved = os::OpenFile(path.c_str(), os::kGenericRead, os::kShareRead | os::kShareWrite, os::kOpenExisting,
                                    os::kAttributeNormal);
    ASSERT_NE(saved, os::kInvalidHandle);
    // The table was written under its temporary name, so its entries are picked through a handle
    // to the renamed file and not by path.
    std::vector<os::LoggedWrite> mine = power_cut::OfFile(entries, saved);
    os::CloseHandle(saved);
    long flush = power_cut::LastFlush(mine);
    ASSERT_GE(flush, 0);
    // The last flush must be the file's final entry, because data written after it might not have
    // reached the disk when the power fails.
    EXPECT_EQ(static_cast<size_t>(flush), mine.size() - 1) << "a write after the last flush may be lost";
    // What the disk holds after any cut from here on: the file at its flush, which loads whole.
    std::vector<uint8_t> image =
        power_cut::Apply({}, mine, 0, static_cast<size_t>(flush), std::vector<bool>(static_cast<size_t>(flush), true));
    // Puts the image rebuilt from the logged writes in place of the saved file, so that the load
    // below tests what the log says reached the disk and not the intact original.
    WriteFile(reinterpret_cast<const char *>(image.data()), image.size());
    ivec<StarPoint> loaded;
    ASSERT_TRUE(LoadConstellation(nullptr, path.c_str(), loaded));
    EXPECT_EQ(loaded.Count(), 300);
}

} // namespace
