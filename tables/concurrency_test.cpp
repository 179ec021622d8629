/*
 * Runs separate processes that append to and read one table file at the same time, then reopens
 * the table here and checks what was stored. Both tests create an empty table, start the reader,
 * wait for its ready file, run the appenders to their end, and create a stop file for the reader.
 * The processes get only paths and numbers on their command lines and report back through exit
 * codes. The final checks rely on all the appenders having ended.
 */
#include "appframe/vtfile/paths.h"
#include "tables/dtable.h"
#include "tables/table_testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace table_testing;

// Replaces the file name in this program's own path and keeps its .exe ending if it has one.
// Without a separator, npos + 1 wraps to 0 and the bare name is left.
std::string StressProgram() {
    std::string self = os::ModulePath(nullptr);
    size_t cut = self.find_last_of("/\\");
    bool exe = self.size() > 4 && self.compare(self.size() - 4, 4, ".exe") == 0;
    return self.substr(0, cut + 1) + "tables_stressprobe" + (exe ? ".exe" : "");
}

uint32_t WaitFor(os::Handle p) {
    // Nonzero from the start, so a code that is never filled in cannot pass for success.
    uint32_t code = 0xDEAD;
    if (!os::WaitProcess(p, 600000, &code)) {
        os::KillProcess(p);
        ADD_FAILURE() << "a process did not end";
    }
    return code;
}

TEST(TableConcurrency, AppendersAndAReaderShareOneTable) {
#ifdef _WIN32
    const int writers = 2, perWriter = 500; // each lock is a round trip to the Wine server
#else
    const int writers = 4, perWriter = 2000;
#endif
    TempPath temp, ready, stop;
    ASSERT_TRUE(CreateThreeNumbers(temp.path, 0));
    os::Handle reader = os::StartProcess({StressProgram(), "read", temp.path, ready.path, stop.path});
    ASSERT_NE(reader, os::kInvalidHandle);
    // Appending waits for the reader's signal, so that the reader is already running when the
    // first row arrives; the count of tries bounds the wait.
    for (int i = 0; i < 6000 && !FileExists(ready.path.c_str()); ++i)
        os::Sleep(10);
    ASSERT_TRUE(FileExists(ready.path.c_str()));

    std::vector<os::Handle> appenders;
    for (int w = 1; w <= writers; ++w)
        appenders.push_back(
            os::StartProcess({StressProgram(), "append", temp.path, std::to_string(w), std::to_string(perWriter)}));
    // Waiting begins only after every appender has been started, so that they compete for the
    // file.
    for (os::Handle p : appenders) {
        ASSERT_NE(p, os::kInvalidHandle);
        EXPECT_EQ(WaitFor(p), 0u);
    }
    // The file's existence is the signal, so the handle is closed at once.
    os::CloseHandle(os::OpenFile(stop.path.c_str(), os::kGenericWrite, 3, os::kCreateAlways, os::kAttributeNormal));
    EXPECT_EQ(WaitFor(reader), 0u) << "1: a torn row, 2: no change noticed";

    iref<Table> table = OpenTable(nullptr, temp.path.c_str(), ktbl::kReadOnly);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->Records()->Count(), uint32_t(writers * perWriter));
    std::set<std::pair<int, int>> rows;
    for (iref<Table::Record> r = table->Records()->First(); r; r = r->Next()) {
        int x = std::atoi(Text(*r, 201).c_str()), y = std::atoi(Text(*r, 202).c_str());
        // The third number ties the other two together: x = 2 and y = 17 need 200017, so a row
        // mixed from two writes fails.
        ASSERT_EQ(std::atof(Text(*r, 203).c_str()), x * 100000.0 + y);
        rows.insert({x, y});
    }
    // The set drops duplicates, so a row stored twice in place of another shows here though the
    // count above is right.
    EXPECT_EQ(rows.size(), size_t(writers * perWriter));
    // The new table accounts for 1 and each row adds 1: 4 writers of 2000 rows give 8001.
    EXPECT_EQ(static_cast<DTable *>(table.Get())->Info().changeCount, uint32_t(1 + writers * perWriter));
}

// A chunked scan while a chunked appender and a record-by-record appender add rows: the scan sees whole rows
// only, and both appenders get through.
TEST(TableConcurrency, AChunkedScanWhileChunkedAndSingleAppendsGoOn) {
#ifdef _WIN32
    const int bulkRows = 6000, singleRows = 300;
#else
    const int bulkRows = 20000, singleRows = 2000;
#endif
    TempPath temp, ready, stop;
    ASSERT_TRUE(CreateThreeNumbers(temp.path, 0));
    os::Handle reader = os::StartProcess({StressProgram(), "scan", temp.path, ready.path, stop.path});
    ASSERT_NE(reader, os::kInvalidHandle);
    for (int i = 0; i < 6000 && !FileExists(ready.path.c_str()); ++i)
        os::Sleep(10);
    ASSERT_TRUE(FileExists(ready.path.c_str()));
    // The two appenders get different numbers, 1 and 2, so that their rows can be told apart in
    // the set below.
    os::Handle bulk = os::StartProcess({StressProgram(), "bulkappend", temp.path, "1", std::to_string(bulkRows)});
    os::Handle single = os::StartProcess({StressProgram(), "append", temp.path, "2", std::to_string(singleRows)});
    ASSERT_NE(bulk, os::kInvalidHandle);
    ASSERT_NE(single, os::kInvalidHandle);
    EXPECT_EQ(WaitFor(bulk), 0u);
    EXPECT_EQ(WaitFor(single), 0u);
    os::CloseHandle(os::OpenFile(stop.path.c_str(), os::kGenericWrite, 3, os::kCreateAlways, os::kAttributeNormal));
    EXPECT_EQ(WaitFor(reader), 0u) << "1: a torn row, 2: no change noticed";

    iref<Table> table = OpenTable(nullptr, temp.path.c_str(), ktbl::kReadOnly);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->Records()->Count(), uint32_t(bulkRows + singleRows));
    std::set<std::pair<int, int>> rows;
    for (iref<Table::Record> r = table->Records()->First(); r; r = r->Next()) {
        int x = std::atoi(Text(*r, 201).c_str()), y = std::atoi(Text(*r, 202).c_str());
        ASSERT_EQ(std::atof(Text(*r, 203).c_str()), x * 100000.0 + y);
        rows.insert({x, y});
    }
    EXPECT_EQ(rows.size(), size_t(bulkRows + singleRows));
    // One count per row stored, whichever way it was stored.
    EXPECT_EQ(static_cast<DTable *>(table.Get())->Info().changeCount, uint32_t(1 + bulkRows + singleRows));
}

} // namespace
