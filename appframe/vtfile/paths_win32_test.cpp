// The Windows program's own path rules: drive letters and UNC roots.
#include "appframe/vtfile/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string Joined(const std::vector<string> &parts) {
    std::string s;
    for (const auto &p : parts)
        s += std::string("[") + p.c_str() + "]";
    return s;
}
} // namespace

TEST(WindowsPaths, CombinePathOnDrives) {
    struct Case {
        const char *base;
        const char *path;
        const char *result;
    } cases[] = {
        {"C:\\data", "idx\\t.KX", "C:\\data\\idx\\t.KX"},
        {"C:\\data\\a\\", "..\\b\\t.KX", "C:\\data\\b\\t.KX"},
        {"C:\\data\\a", "C:\\data\\a\\t.KX", "t.KX"},
        {"C:\\data\\a", "C:\\data\\b\\t.KX", "..\\b\\t.KX"},
        {"C:\\data\\a", "C:\\", "..\\..\\"},
        {"C:\\data\\a", "D:\\t.KX", "D:\\t.KX"},
        {"c:\\DATA\\a", "C:\\data\\a\\x", "x"},
        {"\\\\srv\\share\\a", "\\\\SRV\\share\\b\\t.KX", "..\\b\\t.KX"},
        {"C:\\data", "c:x", "c:x"}, // a drive-relative path is another root
        // Case as the file system ignores it, beyond ASCII (code page 1252: \xC9 and \xE9 are E and e acute)...
        {"C:\\DONN\xC9"
         "ES",
         "C:\\donn\xE9"
         "es\\t.KX",
         "t.KX"},
        {"C:\\donn\xE9"
         "es\\a",
         "C:\\DONN\xC9"
         "ES\\b\\t.KX",
         "..\\b\\t.KX"},
        // ...but no more: a sharp s is not "ss" to the file system.
        {"C:\\Stra\xDF"
         "e",
         "C:\\Strasse\\t.KX", "..\\Strasse\\t.KX"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(CombinePath(c.base, c.path).c_str(), c.result) << c.base << " + " << c.path;
}

TEST(WindowsPaths, RootsSplitAndDirectories) {
    struct Split {
        const char *path;
        const char *parts;
    } splits[] = {
        {"C:\\a\\..\\..\\b", ""},
        {"C:\\a\\b", "[C:\\][a\\][b]"},
        {"C:x", "[C:][x]"},
        {"\\\\server\\share\\x", "[\\\\server\\][share\\][x]"},
        {"\\\\server", "[\\\\server]"},
        {"\\x", "[\\][x]"},
    };
    for (const Split &s : splits)
        EXPECT_EQ(Joined(SplitPath(s.path, true)), s.parts) << s.path;

    struct Directory {
        const char *path;
        const char *directory;
    } dirs[] = {
        {"C:\\a\\b.txt", "C:\\a\\"},
        {"C:\\a\\b\\", "C:\\a\\"},
        {"C:\\", ""},
        {"\\\\server\\share\\", ""},
        {"\\\\server\\share\\x", "\\\\server\\share\\"},
    };
    for (const Directory &d : dirs)
        EXPECT_STREQ(DirectoryPart(d.path).c_str(), d.directory) << d.path;
}

TEST(WindowsPaths, AbsoluteAndNames) {
    EXPECT_TRUE(IsAbsolutePath("c:x"));
    EXPECT_TRUE(IsAbsolutePath("Z:\\"));
    EXPECT_TRUE(IsAbsolutePath("\\\\server\\share"));
    EXPECT_FALSE(IsAbsolutePath("x\\y"));
    // Only a letter before the colon makes a drive.
    EXPECT_FALSE(IsAbsolutePath("1:x"));
    EXPECT_FALSE(IsAbsolutePath(""));
    // The drive's colon ends the directory part, so the name starts right after it.
    EXPECT_STREQ(BaseName("C:stars.KX").c_str(), "stars");
    // A forward slash also ends the directory part, although the separator is a backslash.
    EXPECT_STREQ(FileNamePart("C:\\a/b.txt").c_str(), "b.txt");
    EXPECT_STREQ(WithDefaultExtension("C:\\d.x\\stars", ".KX").c_str(), "C:\\d.x\\stars.KX");
}
