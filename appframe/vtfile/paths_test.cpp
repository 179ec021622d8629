// Path operations with the target's separator: the cases are written with '\' and run with '/' natively.
#include "appframe/vtfile/fileexceptions.h"
#include "appframe/vtfile/filefinder.h"
#include "appframe/vtfile/paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Replaces each backslash with the target's separator, so one table serves both targets: "\\a\\b"
// becomes "/a/b" with '/' and stays as it is with '\'.
std::string S(const char *windowsStyle) {
    std::string s = windowsStyle;
    for (char &c : s)
        if (c == '\\')
            c = PathSeparator();
    return s;
}

// Brackets each component, so a single comparison checks both where the path was cut and which
// parts kept their separator. No components at all gives an empty string.
std::string Joined(const std::vector<string> &parts) {
    std::string s;
    for (const auto &p : parts)
        s += std::string("[") + p.c_str() + "]";
    return s;
}

} // namespace

TEST(Paths, CombinePath) {
    struct Case {
        const char *base;
        const char *path;
        const char *result;
    } cases[] = {
        {"\\data", "idx\\t.KX", "\\data\\idx\\t.KX"},
        {"\\data\\a\\", "..\\b\\t.KX", "\\data\\b\\t.KX"},
        {"\\data", ".\\x\\.\\y", "\\data\\x\\y"},
        {"\\data", "", "\\data\\"},
        {"\\data\\a", "\\data\\a\\t.KX", "t.KX"},
        {"\\Data\\A", "\\data\\a\\t.KX", "t.KX"}, // components compare ignoring case
        {"\\data\\a", "\\data\\b\\t.KX", "..\\b\\t.KX"},
        {"\\data\\a", "\\", "..\\..\\"},
        {"\\data\\a\\b", "\\data", "..\\..\\"},
        {"\\data\\a", "\\data\\a", ""},
        {"\\data\\a", "\\other\\x\\..\\t.KX", "..\\..\\other\\t.KX"},
        {"rel\\dir", "\\x\\y", "\\x\\y"}, // a relative base has no root to share
    };
    for (const Case &c : cases)
        EXPECT_STREQ(CombinePath(S(c.base).c_str(), S(c.path).c_str()).c_str(), S(c.result).c_str())
            << c.base << " + " << c.path;
}

TEST(Paths, SplitPath) {
    struct Case {
        const char *path;
        bool normalise;
        const char *parts;
    } cases[] = {
        {"\\a\\b\\c.txt", true, "[\\][a\\][b\\][c.txt]"},
        {"\\a\\..\\..\\b", true, ""}, // climbs above its root
        {"..\\x", true, ""},
        {"a\\.\\b\\..\\c", true, "[a\\][c]"},
        {".hidden\\.\\x", true, "[.hidden\\][x]"},
        {"a\\.\\b\\..", false, "[a\\][.\\][b\\][..]"},
        {"dir\\", true, "[dir\\]"},
        {"", true, ""},
    };
    // The expected text goes through S as well, because the components carry their trailing
    // separators.
    for (const Case &c : cases)
        EXPECT_EQ(Joined(SplitPath(S(c.path).c_str(), c.normalise)), S(c.parts)) << c.path;
    EXPECT_TRUE(SplitPath(nullptr, true).empty());
    // Splitting without normalising loses nothing: joining the components gives the original path
    // back.
    EXPECT_STREQ(JoinPath(SplitPath(S("\\a\\b\\c").c_str(), false)).c_str(), S("\\a\\b\\c").c_str());
}

TEST(Paths, DirectoryAndNameParts) {
    struct Case {
        const char *path;
        const char *directory;
        const char *fileName;
        const char *baseName;
    } cases[] = {
        {"\\a\\b.txt", "\\a\\", "b.txt", "b"},
        {"\\a\\b\\", "\\a\\", "", ""},
        {"\\a\\", "\\", "", ""},
        {"\\", "", "", ""},
        {"b.txt", "", "b.txt", "b"},
        {"\\x.y\\stars.tar.gz", "\\x.y\\", "stars.tar.gz", "stars.tar"},
    };
    for (const Case &c : cases) {
        // Names the path in a failure of any of the three checks below, which do not print it
        // themselves.
        SCOPED_TRACE(c.path);
        std::string p = S(c.path);
        EXPECT_STREQ(DirectoryPart(p.c_str()).c_str(), S(c.directory).c_str());
        // File and base names hold no separator, so the expected text needs no conversion.
        EXPECT_STREQ(FileNamePart(p.c_str()).c_str(), c.fileName);
        EXPECT_STREQ(BaseName(p.c_str()).c_str(), c.baseName);
    }
}

TEST(Paths, SmallRules) {
    EXPECT_STREQ(WithDefaultExtension("stars", ".KX").c_str(), "stars.KX");
    EXPECT_STREQ(WithDefaultExtension("stars.old", ".KX").c_str(), "stars.old");
    // The dot in dir.d belongs to the directory, so the file name still counts as having no
    // extension.
    EXPECT_STREQ(WithDefaultExtension(S("dir.d\\stars").c_str(), ".KX").c_str(), S("dir.d\\stars.KX").c_str());
    EXPECT_STREQ(WithTrailingBackslash("").c_str(), S("\\").c_str());
    EXPECT_STREQ(WithTrailingBackslash("a").c_str(), S("a\\").c_str());
    EXPECT_STREQ(WithTrailingBackslash(S("a\\").c_str()).c_str(), S("a\\").c_str());
    EXPECT_TRUE(IsAbsolutePath(S("\\x").c_str()));
    EXPECT_FALSE(IsAbsolutePath(S("x\\y").c_str()));
    EXPECT_FALSE(IsAbsolutePath(""));
    EXPECT_FALSE(IsAbsolutePath(nullptr));
    // An absolute path is not resolved, not even normalised.
    EXPECT_STREQ(ResolvePath(S("\\base").c_str(), S("\\x\\..\\y").c_str()).c_str(), S("\\x\\..\\y").c_str());
    EXPECT_STREQ(ResolvePath(S("\\base\\").c_str(), S("..\\y").c_str()).c_str(), S("\\y").c_str());
}

TEST(Paths, TempFileNameUsesThePrefixOrNEW) {
    std::string dir = TempDirectory().c_str();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), PathSeparator());
    struct Case {
        const char *prefix;
        const char *start;
    } cases[] = {{"", "NEW"}, {nullptr, "NEW"}, {"KX", "KX"}, {"KTBLX", "KTB"}};
    // The last case shows the cut after three characters: "KTBLX" must give a name that starts
    // with KTB.
    for (const Case &c : cases) {
        std::string name = TempFileName(c.prefix).c_str();
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(name.compare(0, dir.size(), dir), 0) << name;
        // Compares only the start of the name after the directory, since what follows the prefix
        // differs from file to file.
        EXPECT_EQ(name.compare(dir.size(), std::strlen(c.start), c.start), 0) << name;
        EXPECT_TRUE(FileExists(name.c_str()));
        // Not FileExists afterwards: a test process running beside this one may take the freed name at once.
        EXPECT_TRUE(os::RemoveFile(name.c_str()));
    }
    EXPECT_FALSE(FileExists(dir.c_str()));
    // Without its separator the path names the directory entry itself, which a search can find, so
    // the check depends on telling directories from files.
    std::string withoutSeparator = dir.substr(0, dir.size() - 1);
    EXPECT_FALSE(FileExists(withoutSeparator.c_str())); // a directory is no file
    EXPECT_FALSE(FileExists(""));
}

TEST(Paths, FullPathAndModulePath) {
    std::string full = FullPath("a.txt").c_str();
    EXPECT_TRUE(IsAbsolutePath(full.c_str())) << full;
    EXPECT_STREQ(FileNamePart(full.c_str()).c_str(), "a.txt");
    // An empty result would fail here too, because an empty path is not absolute.
    EXPECT_TRUE(IsAbsolutePath(ModulePath(nullptr).c_str()));
}

// Both files exist before the search starts, so it must report each of them once. Other files in
// the shared temporary directory may match FFT* as well, which is why only these two names are
// counted and not the matches.
TEST(FileFinder, FindsEveryMatchThenCloses) {
    std::string a = TempFileName("FFT").c_str(), b = TempFileName("FFT").c_str();
    std::string pattern = DirectoryPart(a.c_str()).c_str() + std::string("FFT*");
    FileFinder finder(pattern.c_str());
    ASSERT_TRUE(finder.IsValid());
    int seen = 0;
    // The constructor already stands on the first match, so its data is read before Next is
    // called; a plain while loop on Next would skip that match.
    do {
        std::string name = finder.Data().name;
        if (name == FileNamePart(a.c_str()).c_str() || name == FileNamePart(b.c_str()).c_str())
            ++seen;
    } while (finder.Next());
    EXPECT_EQ(seen, 2);
    EXPECT_FALSE(finder.IsValid());
    // The same finder can start a new search after the last one has ended, and a search without a
    // match returns false.
    EXPECT_FALSE(finder.Find((a + "-none").c_str()));
    os::RemoveFile(a.c_str());
    os::RemoveFile(b.c_str());
}

TEST(FileExceptions, MessageIsPrefixAndName) {
    IndexCorrupted e("C:\\data\\stars.KX");
    EXPECT_STREQ(e.Message(), "Index corrupted: C:\\data\\stars.KX");
    EXPECT_STREQ(e.composed.c_str(), "Index corrupted: C:\\data\\stars.KX");
    EXPECT_STREQ(e.name.c_str(), "C:\\data\\stars.KX");
    // Throws the derived type and catches the base by reference, so the message must come through
    // the base and the full object must still be there for the cast.
    try {
        throw FileException("Unable to open ", "x.KTBL");
    } catch (const VantorException &caught) {
        EXPECT_STREQ(caught.Message(), "Unable to open x.KTBL");
        auto *file = dynamic_cast<const ResourceException *>(&caught);
        // The pointer form of dynamic_cast gives null for a wrong type; the assertion then ends
        // the test before the pointer is used.
        ASSERT_NE(file, nullptr);
        // The copy is made by value as a ResourceException, and must still hold both the name and
        // the composed message.
        ResourceException copy = *file;
        EXPECT_STREQ(copy.name.c_str(), "x.KTBL");
        EXPECT_STREQ(copy.Message(), "Unable to open x.KTBL");
    }
}
