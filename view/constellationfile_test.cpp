#include "view/constellationfile.h"
#include "view/starrows.h"

#include "appframe/vtapp/boxrecorder.h"
#include "appframe/vtfile/paths.h"
#include "platform/os/os.h"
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
        string unique = TempFileName("SG");
        base = unique.c_str();
        path = base + kConstellationSuffix;
    }
    void TearDown() override {
        os::RemoveFile(path.c_str());
        os::RemoveFile(base.c_str());
    }

    static void Add(ivec<StarPoint> &stars, double x, double y, double z) { stars.Add(new StarPoint{x, y, z}); }
    std::vector<std::string> Texts(int record) {
        std::vector<std::string> texts;
        iref<Table> table = OpenTable(nullptr, path.c_str(), 7);
        if (!table)
            return texts;
        iref<Table::Record> r = table->Records()->Item(record);
        for (uint32_t id : {201u, 202u, 203u})
            texts.push_back(r ? r->Fields()->ItemById(id)->Text().c_str() : "?");
        return texts;
    }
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
    Add(stars, -0.9, 7.99, 12);
    ASSERT_TRUE(SaveConstellation(nullptr, path.c_str(), stars));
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
    ASSERT_TRUE(SaveConstellation(nullptr, path.c_str(), none));
    iref<Table> table = OpenTable(nullptr, path.c_str(), 7);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Fields()->Count(), 3u);
    const char *names[] = {"x", "y", "z"};
    for (uint32_t i = 1; i <= 3; ++i) {
        iref<Table::Field> f = table->Fields()->Item(i);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->Id(), 200 + i);
        EXPECT_STREQ(f->Name().c_str(), names[i - 1]);
    }
    EXPECT_EQ(table->Records()->Count(), 0u);
    EXPECT_EQ(table->Indexes()->Count(), 0u);
    table = iref<Table>();

    ivec<StarPoint> loaded;
    EXPECT_TRUE(LoadConstellation(nullptr, path.c_str(), loaded));
    EXPECT_EQ(loaded.Count(), 0);
}

TEST_F(ConstellationFileTest, SavingReplacesAnExistingFile) {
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
        boxes.boxes.clear();
        ivec<StarPoint> loaded;
        EXPECT_FALSE(LoadConstellation(nullptr, path.c_str(), loaded)) << c.what;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes.boxes[0].text, "Unable to open file " + path) << c.what;
        EXPECT_EQ(loaded.Count(), 0);
    }

    boxes.boxes.clear();
    ivec<StarPoint> loaded;
    std::string missing = path + ".missing";
    EXPECT_FALSE(LoadConstellation(nullptr, missing.c_str(), loaded));
    string directory = TempDirectory();
    EXPECT_FALSE(LoadConstellation(nullptr, directory.c_str(), loaded));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable to open file " + missing);
    EXPECT_EQ(boxes.boxes[1].text, std::string("Unable to open file ") + directory.c_str());
}

TEST_F(ConstellationFileTest, ATableWithoutOneOfTheFieldsOpensWithNoStars) {
    KTBL_FieldDesc x{148, 201, 8, 2, "x", 0}, y{148, 202, 8, 2, "y", 0}, w{148, 204, 8, 2, "w", 0};
    const KTBL_FieldDesc *fields[] = {&x, &y, &w};
    {
        iref<Table> table = CreateTable(nullptr, path.c_str(), 17, fields, 3, nullptr, 0, nullptr, 0);
        ASSERT_TRUE(table);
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
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
}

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

struct RecordedProgress : StarProgress {
    void Done(uint32_t done, uint32_t total) override { reports.push_back({done, total}); }
    std::vector<std::pair<uint32_t, uint32_t>> reports;
};

} // namespace

// Large constellations round trip through the bulk routes across chunk boundaries, and report their progress
// to the scope the view sets up.
TEST_F(ConstellationFileTest, LargeConstellationsRoundTripAndReportTheirProgress) {
    const int n = 70000;
    ivec<StarPoint> stars;
    for (int i = 0; i < n; ++i)
        Add(stars, i % 641 - 320.5, -(i % 97) + 0.25, 300 + i);
    RecordedProgress progress;
    ivec<StarPoint> loaded;
    {
        StarProgressScope scope(&progress);
        ASSERT_TRUE(SaveConstellation(nullptr, path.c_str(), stars));
        ASSERT_TRUE(LoadConstellation(nullptr, path.c_str(), loaded));
    }
    ASSERT_EQ(loaded.Count(), n);
    for (int i = 0; i < n; i += 997) {
        EXPECT_EQ(loaded[i]->x, static_cast<double>(static_cast<int>(stars[i]->x))) << i;
        EXPECT_EQ(loaded[i]->y, static_cast<double>(static_cast<int>(stars[i]->y))) << i;
        EXPECT_EQ(loaded[i]->z, stars[i]->z) << i;
    }
    EXPECT_EQ(loaded[n - 1]->z, 300 + n - 1);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{65536, n}, {65536, n}};
    EXPECT_EQ(progress.reports, expected); // one report of each, written then read
    EXPECT_EQ(Texts(n)[2], "70299.000000");
}
