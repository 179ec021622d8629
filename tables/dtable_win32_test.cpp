/*
 * Checks that a table creation whose parent handle is no window fails with its own error code and
 * leaves no file.
 */
#include "tables/table_testing.h"

#include "appframe/vtfile/paths.h"

#include <gtest/gtest.h>

namespace {

TEST(CreateTableWin32, ParentThatIsNotAWindowIsRefused) {
    table_testing::TempPath temp;
    KTBL_FieldDesc f = ktbl_testing::Field(201, "X", ktbl::kNumber, 8);
    const KTBL_FieldDesc *fields[1] = {&f};
    WindowHandle bogus = reinterpret_cast<WindowHandle>(static_cast<uintptr_t>(0x7FFF1234));
    // The path and field are valid, so only the parent can cause the refusal.
    EXPECT_FALSE(CreateTable(bogus, temp.path.c_str(), 0, fields, 1, nullptr, 0, nullptr, 0));
    EXPECT_EQ(os::LastError(), os::error::InvalidWindowHandle);
    EXPECT_FALSE(FileExists(temp.path.c_str()));
}

} // namespace
