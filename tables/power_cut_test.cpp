// Power cuts: the table and index files as a cut may leave them (what was flushed, and any subset of the writes
// since) open, check or mend, and hold every change made durable before the cut, never a half-moved table.
#include "appframe/vtfile/fileexceptions.h"
#include "platform/os/power_cut.h"
#include "tables/dtable.h"
#include "tables/dtable_index.h"
#include "tables/dtable_indexes.h"
#include "tables/row_journal.h"
#include "tables/table_testing.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using table_testing::ReadBytes;
using table_testing::WriteBytes;

std::vector<std::string> Keys(Table &table) {
    std::vector<std::string> keys;
    for (iref<Table::Record> r = table.Records()->First(); r; r = r->Next())
        keys.push_back(table_testing::Text(*r, 1));
    return keys;
}

// The index is sound and holds every row once, after at most one rebuild (the mend a check's finding asks for).
bool IndexMended(Table &table) {
    auto sound = [&] {
        try {
            table.Indexes()->Check();
            iref<Table::Index> index = table.Indexes()->Item(1);
            return index && index->Records()->Count() == table.Records()->Count();
        } catch (const IndexCorrupted &) {
            return false;
        }
    };
    return sound() || (table.Indexes()->Rebuild() && sound());
}

TEST(PowerCut, AnInsertBeforeTheLastRowIsWholeOrNotThereWhereverTheCutFalls) {
    table_testing::TempPath temp;
    const std::string index = temp.path + ".KX", journal = row_journal::PathFor(temp.path.c_str());
    const std::vector<std::string> before = {"10", "20", "30", "40", "50", "60"},
                                   after = {"10", "20", "25", "30", "40", "50", "60"};
    std::vector<uint8_t> baseTable, baseIndex;
    std::vector<os::LoggedWrite> tableLog, indexLog, journalLog;
    {
        iref<Table> table = table_testing::CreateIndexedTable(temp.path);
        ASSERT_TRUE(table);
        for (const std::string &k : before) {
            iref<Table::Record> r = table->Records()->Append();
            ASSERT_TRUE(table_testing::Set(*r, 1, k) && r->Store());
        }
        DTable &d = static_cast<DTable &>(*table);
        DFile &indexFile = d.IndexesOfTable().FileObject()->File();
        ASSERT_TRUE(d.File().Flush() && indexFile.Flush());
        baseTable = ReadBytes(temp.path);
        baseIndex = ReadBytes(index);
        std::vector<os::LoggedWrite> all;
        {
            os::WriteLog log;
            iref<Table::Record> r = table->Records()->Insert(3);
            ASSERT_TRUE(table_testing::Set(*r, 1, "25") && r->Store());
            all = log.Entries();
        }
        tableLog = power_cut::OfFile(all, d.File().Handle().Get());
        indexLog = power_cut::OfFile(all, indexFile.Handle().Get());
        for (const os::LoggedWrite &e : all)
            if (!(e.volume == tableLog[0].volume && e.index == tableLog[0].index) &&
                !(e.volume == indexLog[0].volume && e.index == indexLog[0].index))
                journalLog.push_back(e);
    }
    // The journal is whole on the disk (flushed) before the first row moves; the table is flushed before the
    // journal goes.
    ASSERT_FALSE(journalLog.empty());
    EXPECT_EQ(journalLog.back().kind, os::LoggedWrite::Flush);
    const std::vector<uint8_t> journalBytes =
        power_cut::Apply({}, journalLog, 0, journalLog.size(), std::vector<bool>(journalLog.size(), true));
    const long flush = power_cut::LastFlush(tableLog);
    ASSERT_GE(flush, 1);
    const size_t moves = static_cast<size_t>(flush), rest = tableLog.size() - moves - 1;

    std::vector<std::vector<bool>> indexCuts = power_cut::Subsets(indexLog.size(), 4, 7);
    int tried = 0;
    // Before the table's flush: any of the moves, the journal there. After it: every move, any later write, the
    // journal gone.
    for (bool flushed : {false, true}) {
        size_t n = flushed ? rest : moves;
        for (const std::vector<bool> &cut : power_cut::Subsets(n, 24, flushed ? 11u : 5u)) {
            std::vector<uint8_t> image = flushed
                                             ? power_cut::Apply(power_cut::Apply(baseTable, tableLog, 0, moves + 1,
                                                                                 std::vector<bool>(moves + 1, true)),
                                                                tableLog, moves + 1, tableLog.size(), cut)
                                             : power_cut::Apply(baseTable, tableLog, 0, moves, cut);
            WriteBytes(temp.path, image);
            const std::vector<bool> &indexCut = indexCuts[static_cast<size_t>(tried) % indexCuts.size()];
            WriteBytes(index, power_cut::Apply(baseIndex, indexLog, 0, indexLog.size(), indexCut));
            if (!flushed)
                WriteBytes(journal, journalBytes);
            else
                os::RemoveFile(journal.c_str());
            ++tried;
            iref<Table> table = OpenTable(nullptr, temp.path.c_str(), ktbl::kNoUser);
            ASSERT_TRUE(table) << "cut " << tried;
            EXPECT_EQ(Keys(*table), flushed ? after : before) << "cut " << tried;
            EXPECT_TRUE(IndexMended(*table)) << "cut " << tried;
            EXPECT_FALSE(row_journal::Exists(temp.path.c_str()));
        }
    }
    EXPECT_GT(tried, 20);
    os::RemoveFile(index.c_str());
}

} // namespace
