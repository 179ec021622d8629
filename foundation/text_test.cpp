#include "foundation/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(Text, ANullTextReadsAsEmpty) {
    aref<char> none;
    EXPECT_TRUE(none.IsNull());
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_STREQ(none.c_str(), "");
    EXPECT_EQ(none.Length(), 0);
    EXPECT_TRUE(none == "");
    string s;
    EXPECT_TRUE(s.IsNull());
}

TEST(Text, ConstructionCopies) {
    struct Case {
        const char *source;
        int length; // -2: the C string constructor
        const char *expected;
    } cases[] = {
        {nullptr, -2, ""}, {"", -2, ""},   {"abc", -2, "abc"}, {"abcdef", 3, "abc"}, {"ab", 5, "ab"},
        {nullptr, 3, ""},  {"abc", 0, ""}, {"abc", -1, ""},    {"a\0b", 3, "a"},
    };
    for (const Case &c : cases) {
        aref<char> t = c.length == -2 ? aref<char>(c.source) : aref<char>(c.source, c.length);
        EXPECT_FALSE(t.IsNull()) << c.expected;
        EXPECT_STREQ(t.c_str(), c.expected);
        EXPECT_EQ(t.Length(), static_cast<int>(std::strlen(c.expected)));
        if (c.source) {
            EXPECT_NE(t.Get(), c.source) << "a copy, not the caller's buffer";
        }
    }
}

TEST(Text, AdoptTakesTheBufferOver) {
    char *buffer = new char[4];
    std::strcpy(buffer, "xyz");
    string s = string::Adopt(buffer);
    EXPECT_EQ(s.Get(), buffer);
    aref<char> shared = s;
    EXPECT_EQ(shared.Shares(), 2u);
}

TEST(Text, Concatenation) {
    aref<char> a("ab");
    aref<char> same = a + static_cast<const char *>(nullptr);
    EXPECT_STREQ(same.c_str(), "ab");
    EXPECT_NE(same.Get(), a.Get()) << "a copy of the text";
    EXPECT_STREQ((aref<char>() + "cd").c_str(), "cd");
    EXPECT_STREQ((a + aref<char>("cd")).c_str(), "abcd");
    EXPECT_STREQ(("<" + a).c_str(), "<ab");
    string s = string("x") + "y" + "z";
    EXPECT_STREQ(s.c_str(), "xyz");
}

TEST(Text, AppendingLeavesOtherHandlesOnTheOldText) {
    string s("ab");
    string other = s;
    s += "cd";
    s += aref<char>("ef");
    EXPECT_STREQ(s.c_str(), "abcdef");
    EXPECT_STREQ(other.c_str(), "ab");
    s += static_cast<const char *>(nullptr);
    EXPECT_STREQ(s.c_str(), "abcdef");
}

TEST(Text, CompareOrder) {
    struct Case {
        const char *a;
        const char *b;
        int expected;
    } cases[] = {
        {"abc", "abc", 0}, {"a", "b", -1},     {"b", "a", 1},     {"a", "A", -1},   {"A", "a", 1},
        {"B", "a", 1},     {"abc", "ABD", -1}, {"ab", "abc", -1}, {"", nullptr, 0}, {nullptr, "a", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextCompare(c.a, c.b), c.expected) << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
}

// Sort keys order texts as the comparisons do (on Windows LCMapStringA against lstrcmpA / lstrcmpiA) on the
// cases where word sort, case and accents make the order particular.
TEST(Text, SortKeysOrderAsTheComparisons) {
    const std::vector<std::string> texts = {
        "",       "a",      "A",   "aa",    "aA",   "Aa",    "ab", "b",  "B",    "co-op", "coop",
        "co op",  "coo",    "cop", "can't", "cant", "ca'nt", "-",  "--", "'",    "1",     "10",
        "2",      "a1",     "a10", "a2",    "1a",   "\xe9",  "e",  "E",  "\xc9", "f",     "r\xe9sum\xe9",
        "resume", "Resume", "zz",  "Z",     "_",    "!",     "~"};
    for (bool ignoreCase : {false, true}) {
        SCOPED_TRACE(ignoreCase ? "ignoring case" : "with case");
        std::vector<std::string> keys;
        for (const std::string &t : texts) {
            std::string key;
            ASSERT_TRUE(AppendTextSortKey(t.data(), t.size(), ignoreCase, key)) << t;
            keys.push_back(key);
        }
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = 0; j < texts.size(); ++j) {
                int expected = ignoreCase ? TextCompareIgnoringCase(texts[i].c_str(), texts[j].c_str())
                                          : TextCompare(texts[i].c_str(), texts[j].c_str());
                int c = keys[i].compare(keys[j]);
                EXPECT_EQ(c < 0 ? -1 : c > 0 ? 1 : 0, expected) << "\"" << texts[i] << "\" vs \"" << texts[j] << "\"";
            }
    }
    // Appended to what the string holds, and only the text's own bytes count.
    std::string key = "x", alone;
    ASSERT_TRUE(AppendTextSortKey("abc", 2, false, key));
    ASSERT_TRUE(AppendTextSortKey("ab", 2, false, alone));
    EXPECT_EQ(key, "x" + alone);
}

TEST(Text, OperatorsCompareTheTexts) {
    aref<char> a("apple"), b("banana"), a2("apple");
    EXPECT_TRUE(a == a2);
    EXPECT_FALSE(a != a2);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(a <= a2);
    EXPECT_TRUE(a >= a2);
    EXPECT_TRUE(a == "apple");
    EXPECT_TRUE("apple" == a);
    EXPECT_TRUE(a != "Apple");
    EXPECT_TRUE("banana" > a);
    EXPECT_TRUE(a < "banana");
    string s("apple");
    EXPECT_TRUE(s == a);
}

TEST(Text, TextListsCompareByTheirFirstDifference) {
    auto make = [](std::initializer_list<const char *> texts) {
        list<aref<char>> l;
        for (const char *t : texts)
            l.Add(t ? new aref<char>(t) : nullptr);
        return l;
    };
    struct Case {
        std::initializer_list<const char *> a, b;
        int expected;
    } cases[] = {
        {{"a", "b"}, {"a", "b"}, 0},
        {{"a", "z"}, {"b", "a"}, -1},
        {{"a", "c"}, {"a", "b"}, 1},
        {{"a"}, {"a", "b"}, -1},
        {{"a", "b"}, {"a"}, 1},
        {{}, {}, 0},
        {{}, {"a"}, -1},
        {{nullptr}, {""}, 0},
    };
    for (const Case &c : cases) {
        list<aref<char>> a = make(c.a), b = make(c.b);
        EXPECT_EQ(CompareTextLists(a, b), c.expected);
        EXPECT_EQ(a.Compare(b), c.expected);
    }
}

TEST(Text, OwnedTextBuffer) {
    RString none;
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_STREQ(none.c_str(), "");
    const char *source = "field";
    RString r(source);
    EXPECT_STREQ(r.c_str(), "field");
    EXPECT_NE(r.Get(), source);
    r = "other";
    EXPECT_STREQ(r.c_str(), "other");
    RString moved(std::move(r));
    EXPECT_STREQ(moved.c_str(), "other");
    EXPECT_EQ(r.Get(), nullptr);
}
