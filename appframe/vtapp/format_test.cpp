#include "appframe/vtapp/format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FormatCase {
    const char *format;
    int value;
    const char *expected;
};

TEST(Format, IntegerConversionsFollowTheWindowsConventions) {
    const FormatCase cases[] = {
        {"%d", -42, "-42"},  {"%i", 7, "7"},         {"%u", -1, "4294967295"},   {"%x", 255, "ff"},
        {"%X", 255, "FF"},   {"%04X", 18, "0012"},   {"%08X", 5, "00000005"},    {"%#x", 26, "0x1a"},
        {"%#X", 0, "0"},     {"%5d|", 42, "   42|"}, {"%-5d|", 42, "42   |"},    {"%05d", -42, "-0042"},
        {"%.3d", 7, "007"},  {"%ld", 12, "12"},      {"%hd", 0x18000, "-32768"}, {"%c", 'A', "A"},
        {"%3c", 'x', "  x"}, {"100%%", 0, "100%"},
    };
    for (const FormatCase &c : cases)
        EXPECT_STREQ(Format(64, c.format, c.value).c_str(), c.expected) << c.format;
}

TEST(Format, TextsTakeWidthAndPrecisionAndNullPrintsAsNull) {
    EXPECT_STREQ(Format(64, "[%s]", "abc").c_str(), "[abc]");
    EXPECT_STREQ(Format(64, "[%6s]", "abc").c_str(), "[   abc]");
    EXPECT_STREQ(Format(64, "[%-6s]", "abc").c_str(), "[abc   ]");
    EXPECT_STREQ(Format(64, "[%.2s]", "abc").c_str(), "[ab]");
    EXPECT_STREQ(Format(64, "[%s]", static_cast<const char *>(nullptr)).c_str(), "[(null)]");
    EXPECT_STREQ(Format(64, "%s and %i", "one", 2).c_str(), "one and 2");
}

TEST(Format, NoFloatingPointConversion) {
    // Like wvsprintfA, %f is not a conversion: the letter is copied and no argument is taken.
    EXPECT_STREQ(Format(64, "%f|%d", 9).c_str(), "f|9");
}

TEST(Format, OutputIsBoundedBySizeMinusOne) {
    EXPECT_STREQ(Format(4, "%s", "abcdef").c_str(), "abc");
    EXPECT_STREQ(Format(1, "%s", "abcdef").c_str(), "");
    EXPECT_STREQ(Format(0, "%s", "abcdef").c_str(), "");
    std::string longText(5000, 'x');
    EXPECT_EQ(std::string(Format(256, "%s", longText.c_str()).c_str()).size(), 255u);
}

TEST(Join, PutsTheSeparatorAndOneBlankBetweenNeighbours) {
    list<aref<char>> texts;
    EXPECT_STREQ(Join(texts, ", ").c_str(), "");
    texts.Add(new aref<char>("a"));
    EXPECT_STREQ(Join(texts, ", ").c_str(), "a");
    texts.Add(new aref<char>("b"));
    texts.Add(new aref<char>("c"));
    EXPECT_STREQ(Join(texts, ", ").c_str(), "a,  b,  c");
    EXPECT_STREQ(Join(texts, nullptr).c_str(), "a b c");
}

} // namespace
