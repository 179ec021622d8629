// The rollback journal: what a killed change leaves is put back by the next opener, never while its writer lives;
// a change that fails in the process is undone at once.
#include "platform/os/fault_loop.h"
#include "tables/dtable.h"
#include "tables/dtable_records.h"
#include "tables/row_journal.h"
#include "tables/table_testing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using table_testing::ReadBytes;
using table_testing::WriteBytes;

// Number of rows in the fixture table, unrelated to row_journal::kRows, which is a journal kind.
// kKeys lists one key per row, so the two change together.
constexpr int kRows = 6;

// Simulates a killed writer without a second process: the constructor captures three byte images
// while a real table and journal exist, and Leave() later writes a chosen pair of them to disk
// with the table closed. Opening the table after that, as Keys() does, is what triggers recovery.
struct KilledChange {
    table_testing::TempPath temp;
    // The table before the change, the table with its rows partly moved, and the journal a writer
    // would have had on disk at that moment.
    std::vector<uint8_t> before, halfMoved, journal;
    uint64_t recordsStart = 0;
    uint32_t r = 0;

    // A table of kRows keys 10, 20, ... and what a kill in the middle of an insert at row 3 left: the journal of
    // rows 3..6 and row 5 moved to 6 and row 6 to 7 (row 5 twice).
    KilledChange() {
        iref<Table> table = table_testing::CreateIndexedTable(temp.path);
        for (int k = 1; k <= kRows; ++k) {
            iref<Table::Record> rec = table->Records()->Append();
            table_testing::Set(*rec, 1, std::to_string(k * 10));
            rec->Store();
        }
        auto *d = static_cast<DTable *>(table.Get());
        // Copied out because Row() is still used after the table is closed.
        recordsStart = d->RecordsStart();
        r = d->RecordLength();
        {
            ScopedFileLock lock;
            // Declared after the lock, so it is destroyed first and its rollback runs with the
            // lock still held.
            row_journal::Journal j;
            EXPECT_TRUE(row_journal::LockJournal(d->File(), &lock));
            // Row(7) - Row(3) saves four records, rows 3 to 6.
            EXPECT_TRUE(j.BeginRows(d->File(), Row(3), Row(kRows + 1) - Row(3)));
            // The bytes must be read while j is alive. Finish is never called, so the destructor
            // writes the same rows back, which changes nothing, and removes the journal file.
            journal = ReadBytes(row_journal::PathFor(temp.path.c_str()));
        }
        table = iref<Table>();
        before = ReadBytes(temp.path);
        halfMoved = before;
        // Old row 6 is appended as row 7, then row 5 is copied over row 6, giving keys 10, 20, 30,
        // 40, 50, 50, 60. Rolling back therefore has to both restore rows and cut the file.
        halfMoved.insert(halfMoved.end(), before.begin() + Row(kRows), before.begin() + Row(kRows + 1));
        std::memcpy(halfMoved.data() + Row(kRows), before.data() + Row(kRows - 1), r);
    }
    ~KilledChange() {
        os::RemoveFile(JournalPath().c_str());
        os::RemoveFile((temp.path + ".KX").c_str());
    }
    // File offset of the 1-based row n: Row(1) is recordsStart, and Row(kRows + 1) is the end of
    // the last row.
    size_t Row(int n) const { return static_cast<size_t>(recordsStart + uint64_t(n - 1) * r); }
    std::string JournalPath() const { return row_journal::PathFor(temp.path.c_str()); }
    void Leave(const std::vector<uint8_t> &journalBytes) {
        WriteBytes(temp.path, halfMoved);
        WriteBytes(JournalPath(), journalBytes);
    }
    std::vector<std::string> Keys(uint32_t flags) {
        std::vector<std::string> keys;
        iref<Table> table = OpenTable(nullptr, temp.path.c_str(), flags);
        // A failed open comes back as a single odd key, so the comparison in the test fails and
        // prints the error code.
        if (!table)
            return {"open failed " + std::to_string(os::LastError())};
        for (iref<Table::Record> rec = table->Records()->First(); rec; rec = rec->Next())
            keys.push_back(table_testing::Text(*rec, 1));
        return keys;
    }
};

const std::vector<std::string> kKeys = {"10", "20", "30", "40", "50", "60"};

TEST(RowJournal, AnyOpenerRollsBackWhatAKilledChangeLeftAndRemovesTheJournal) {
    // A read-only open must recover too, although rolling back needs a table file open for
    // writing.
    for (uint32_t flags : {ktbl::kNoUser, ktbl::kNoUser | ktbl::kReadOnly}) {
        KilledChange k;
        ASSERT_FALSE(k.journal.empty());
        k.Leave(k.journal);
        EXPECT_EQ(k.Keys(flags), kKeys) << "flags " << flags;
        EXPECT_EQ(ReadBytes(k.temp.path), k.before);
        EXPECT_FALSE(row_journal::Exists(k.temp.path.c_str()));
    }
}

TEST(RowJournal, AnIncompleteJournalIsRemovedAndTheRowsLeftAlone) {
    KilledChange k;
    // Three ways to be incomplete: one byte short, so the size is not 40 plus the payload length;
    // last payload byte altered, so the check differs; and empty, shorter than the head.
    std::vector<uint8_t> cut(k.journal.begin(), k.journal.end() - 1), wrong = k.journal;
    wrong.back() ^= 1;
    for (const auto &bytes : {cut, wrong, std::vector<uint8_t>()}) {
        k.Leave(bytes);
        iref<Table> table = OpenTable(nullptr, k.temp.path.c_str(), ktbl::kNoUser);
        ASSERT_TRUE(table);
        table = iref<Table>();
        // The half-moved rows stay, which shows that nothing from a rejected journal was applied.
        EXPECT_EQ(ReadBytes(k.temp.path), k.halfMoved);
        EXPECT_FALSE(row_journal::Exists(k.temp.path.c_str()));
    }
}

TEST(RowJournal, AJournalItsWriterStillHoldsIsNotRolledBack) {
    KilledChange k;
    k.Leave(k.journal);
    // A handle separate from the opener's plays the live writer; the test relies on its lock
    // making OpenTable wait.
    std::unique_ptr<DFile> writer(DFile::Open(k.temp.path.c_str(), os::kGenericRead | os::kGenericWrite,
                                              os::kShareRead | os::kShareWrite, os::kOpenExisting));
    ASSERT_TRUE(writer);
    auto lock = std::make_unique<ScopedFileLock>();
    ASSERT_TRUE(row_journal::LockJournal(*writer, lock.get()));
    // The writer finishes its change (the rows stay as they are now) while the opener waits.
    std::thread finishing([&] {
        // Gives the opener time to reach the lock. If it arrives later, it finds no journal and
        // the test still passes, without having waited.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // The journal must go before the lock does. In the other order the opener could take the
        // lock, find the journal and undo a finished change.
        os::RemoveFile(k.JournalPath().c_str());
        lock.reset();
    });
    iref<Table> table = OpenTable(nullptr, k.temp.path.c_str(), ktbl::kNoUser);
    finishing.join();
    EXPECT_TRUE(table);
    table = iref<Table>();
    writer.reset();
    EXPECT_EQ(ReadBytes(k.temp.path), k.halfMoved);
}

#ifndef _WIN32
TEST(RowJournal, AReadOnlyOpenThatCannotRollBackSaysSo) {
    KilledChange k;
    k.Leave(k.journal);
    ASSERT_EQ(::chmod(k.temp.path.c_str(), 0444), 0);
    // A privileged user can write despite the mode bits, so recovery would succeed and there would
    // be no refusal to test.
    if (::access(k.temp.path.c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with rights that write a read-only file";
    EXPECT_FALSE(OpenTable(nullptr, k.temp.path.c_str(), ktbl::kNoUser | ktbl::kReadOnly));
    EXPECT_EQ(os::LastError(), ktbl::kErrorRecoveryNeeded);
    ::chmod(k.temp.path.c_str(), 0644);
    EXPECT_EQ(ReadBytes(k.temp.path), k.halfMoved);
    // The refused open left the journal in place, so the first open with write access still
    // recovers the table.
    EXPECT_EQ(k.Keys(ktbl::kNoUser), kKeys);
}
#endif

TEST(RowJournal, ANewTableWhoseWriterDiedGoesWithItsIndexFile) {
    table_testing::TempPath temp;
    std::string index = temp.path + ".KX";
    std::vector<uint8_t> journal;
    {
        iref<Table> table = table_testing::CreateIndexedTable(temp.path);
        ASSERT_TRUE(table);
        row_journal::Journal j;
        ASSERT_TRUE(j.BeginNewTable(static_cast<DTable &>(*table).File(), index));
        // Kept in memory because the destructor of an unfinished new-table journal removes only
        // the journal, leaving table and index for the open below to clean up.
        journal = table_testing::ReadBytes(row_journal::PathFor(temp.path.c_str()));
    }
    WriteBytes(row_journal::PathFor(temp.path.c_str()), journal);
    EXPECT_FALSE(OpenTable(nullptr, temp.path.c_str(), ktbl::kNoUser));
    EXPECT_EQ(os::LastError(), os::error::FileNotFound);
    EXPECT_FALSE(row_journal::Exists(temp.path.c_str()));
    EXPECT_TRUE(ReadBytes(temp.path).empty());
    EXPECT_TRUE(ReadBytes(index).empty());
    // A journal that outlived its table never removes another table given the name later (even one on the
    // same file number: its structure-change time differs; the pause makes it so at any clock resolution).
    os::Sleep(20);
    ASSERT_TRUE(table_testing::CreateIndexedTable(temp.path));
    WriteBytes(row_journal::PathFor(temp.path.c_str()), journal);
    // The stored identity does not match this table's, so recovery discards the journal and the
    // open succeeds.
    EXPECT_TRUE(OpenTable(nullptr, temp.path.c_str(), ktbl::kNoUser));
    EXPECT_FALSE(row_journal::Exists(temp.path.c_str()));
    os::RemoveFile(index.c_str());
}

// In the process a change that fails part-way is whole or not at all: never a row twice or missing.
TEST(RowJournal, AFailedInsertOrEraseLeavesTheTableAsItWas) {
    struct Case {
        const char *name;
        bool insert;
    };
    for (const Case &c : {Case{"insert before the last row", true}, Case{"erase", false}}) {
        KilledChange k;
        iref<Table> table;
        fault_loop::Counts counts = fault_loop::Run(
            c.name, os::Fault::Write, os::error::DiskFull,
            [&] {
                // The table of the previous attempt is closed before its file is overwritten with
                // the starting bytes.
                table = iref<Table>();
                WriteBytes(k.temp.path, k.before);
                table = OpenTable(nullptr, k.temp.path.c_str(), ktbl::kNoUser);
            },
            [&] {
                if (c.insert) {
                    iref<Table::Record> rec = table->Records()->Insert(2);
                    return table_testing::Set(*rec, 1, "15") && rec->Store();
                }
                iref<Table::Record> rec = table->Records()->Item(2);
                return rec && rec->Remove();
            },
            [&](const fault_loop::Outcome &o) {
                // Read through a second open, so the verdict rests on the file and not on what the
                // changed table object holds.
                std::vector<std::string> keys = k.Keys(ktbl::kNoUser);
                // Insert(2) should give 10, 15, 20 and so on, seven keys; removing Item(2) drops
                // 20 and leaves five.
                std::vector<std::string> done = kKeys;
                if (c.insert)
                    done.insert(done.begin() + 1, "15");
                else
                    done.erase(done.begin() + 1);
                // A failure after the rows are whole (the stamp, the indexes) reports the change as failed.
                bool whole = keys == done || (!o.ok && keys == kKeys);
                // A reported success must show the finished change; a reported failure may show
                // either complete state, but never a mixture such as 50 twice.
                EXPECT_TRUE(whole) << c.name << ": " << keys.size() << " rows";
                EXPECT_FALSE(row_journal::Exists(k.temp.path.c_str()));
                return whole;
            });
        EXPECT_EQ(counts.clean, counts.tried);
        // Requires more than two attempts, so a run that barely exercised the change does not
        // pass.
        EXPECT_GT(counts.tried, 2u);
        table = iref<Table>();
    }
}

} // namespace
