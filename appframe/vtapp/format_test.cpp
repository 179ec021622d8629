#include "appframe/vtapp/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct FormatCase {
    const char *format;
    int value;
    const char *expected;
};

TEST(Format, IntegerConversionsFollowTheWindowsConventions) {
    const FormatCase cases[] = {
        {"%d", -42, "-42"},
        {"%i", 7, "7"},
        {"%u", -1, "4294967295"},
        {"%x", 255, "ff"},
        {"%X", 255, "FF"},
        {"%04X", 18, "0012"},
        {"%08X", 5, "00000005"},
        {"%#x", 26, "0x1a"},
        {"%#x", 0, "0x0"}, // the prefix stands even for zero
        {"%#X", 0, "0X0"},
        {"%#08x", 26, "0x0000001a"}, // and outside the width
        {"%#8x|", 26, "      0x1a|"},
        {"%-#6x|", 26, "0x1a    |"},
        {"%#.3x", 0, "0x000"},
        {"%#-6x|", 26, "-6x|"}, // '-' after '#' is no flag: the conversion ends there
        {"%5d|", 42, "   42|"},
        {"%-5d|", 42, "42   |"},
        {"%05d", -42, "-0042"},
        {"%-05d|", -42, "-42  |"}, // '-' cancels '0'
        {"%0-5d|", 42, "-5d|"},    // flags in a fixed order
        {"%.3d", 7, "007"},
        {"%.3d", -7, "-07"}, // the sign counts in the precision
        {"%5.3d|", -7, "  -07|"},
        {"%010.3d|", -7, "-000000007|"},
        {"%.0d", 0, "0"},
        {"%ld", 12, "12"},
        {"%hd", 0x18000, "98304"}, // h is ignored on numbers
        {"%hu", 0x18000, "98304"},
        {"%hx", 0x18000, "18000"},
        {"%lld|", 12, "ld|"}, // one size letter only
        {"%I32d", -5, "-5"},
        {"%c", 'A', "A"},
        {"%3c", 'x', "  x"},
        {"%05c|", 'x', "    x|"}, // '0' only for numbers
        {"%.3c|", 'x', "x|"},
        {"100%%", 0, "100%"},
        {"%5%|", 0, "     |"},  // '%' after a width begins a new conversion
        {"%+d", 5, "+d"},       // no '+', ' ' or '*' flags
        {"%5q|", 0, "     q|"}, // an unknown letter: the spaces up to the width, then the letter
        {"%-5q|", 0, "q|"},
        {"abc%5", 0, "abc     "}, // a width at the end of the format
        {"abc%5.2", 0, "abc   "},
        {"abc%", 0, "abc"},
    };
    for (const FormatCase &c : cases)
        EXPECT_STREQ(Format(64, c.format, c.value).c_str(), c.expected) << c.format;
}

TEST(Format, PointersAnd64BitNumbers) {
    void *p = reinterpret_cast<void *>(static_cast<uintptr_t>(0x1234));
    const std::string digits = std::string(2 * sizeof(void *) - 4, '0') + "1234";
    EXPECT_EQ(std::string(Format(64, "%p", p).c_str()), digits);
    EXPECT_EQ(std::string(Format(64, "%12p", p).c_str()), digits) << "the width is always every digit";
    EXPECT_EQ(std::string(Format(64, "%-12p|", p).c_str()), "1234" + std::string(digits.size() - 4, ' ') + "|");
    EXPECT_STREQ(Format(64, "%I64d", static_cast<int64_t>(-5000000000LL)).c_str(), "-5000000000");
    EXPECT_STREQ(Format(64, "%I64u", static_cast<int64_t>(-1)).c_str(), "18446744073709551615");
    EXPECT_STREQ(Format(64, "%#I64X", static_cast<int64_t>(0xABCDEF0123LL)).c_str(), "0XABCDEF0123");
    EXPECT_STREQ(Format(64, "%Id", static_cast<intptr_t>(-5)).c_str(), "-5"); // a pointer-sized number
    EXPECT_STREQ(Format(64, "%I64d %d", static_cast<int64_t>(1) << 40, 9).c_str(), "1099511627776 9");
}

TEST(Format, TextsTakeWidthAndPrecisionAndNullPrintsAsNull) {
    EXPECT_STREQ(Format(64, "[%s]", "abc").c_str(), "[abc]");
    EXPECT_STREQ(Format(64, "[%6s]", "abc").c_str(), "[   abc]");
    EXPECT_STREQ(Format(64, "[%-6s]", "abc").c_str(), "[abc   ]");
    EXPECT_STREQ(Format(64, "[%.2s]", "abc").c_str(), "[ab]");
    EXPECT_STREQ(Format(64, "[%.0s]", "abc").c_str(), "[abc]"); // precision 0 is none
    EXPECT_STREQ(Format(64, "[%05s]", "ab").c_str(), "[   ab]");
    EXPECT_STREQ(Format(64, "[%ls|%S|%hs|%hS]", L"wide", L"too", "narrow", "also").c_str(), "[wide|too|narrow|also]");
    EXPECT_STREQ(Format(64, "[%lc%C%hC%wc]", L'W', L'Q', 'q', 'a').c_str(), "[WQqa]");
    EXPECT_STREQ(Format(64, "[%.2s]", static_cast<const char *>(nullptr)).c_str(), "[(n]");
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
    EXPECT_STREQ(Format(6, "%999d", 1).c_str(), "     ");
    EXPECT_STREQ(Format(8, "%.999999999999d|", 1).c_str(), "0000000");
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
    // A null element reads as an empty text.
    texts.Insert(1);
    EXPECT_STREQ(Join(texts, ", ").c_str(), "a,  ,  b,  c");
}

} // namespace
