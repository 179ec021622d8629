#include "foundation/text.h"

#include <gtest/gtest.h>

TEST(Text, NullCStringIsEmpty) {
    aref<char> t(static_cast<const char*>(nullptr));
    EXPECT_STREQ(t.c_str(), "");
    EXPECT_FALSE(t.IsNull());
    string s = string("ab") + "cd";
    EXPECT_STREQ(s.c_str(), "abcd");
    EXPECT_TRUE(aref<char>().IsNull());
}
