#include "tools/ktbl/commands.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(Ktbl, HelpListsTheCommands) {
    std::ostringstream out, err;
    const char *argv[] = {"ktbl", "--help"};
    EXPECT_EQ(ktbltool::RunKtbl(2, argv, out, err), 0);
    EXPECT_NE(out.str().find("import"), std::string::npos);
}

} // namespace
