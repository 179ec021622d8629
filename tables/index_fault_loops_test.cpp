// Every fault point of index maintenance: each OS call of a kind fails in turn during stores into an indexed
// table (appends, a key change, an insert before a stored row, an erase), a rebuild and the opener's rebuild. After
// every run the table opens and its index passes the check and holds exactly the first record of each key in key
// order, or the index file is refused with its code and a rebuild makes it so.
#include "appframe/vtapp/boxrecorder.h"
#include "appframe/vtfile/paths.h"
#include "platform/os/fault_loop.h"
#include "tables/dtable.h"
#include "tables/dtable_index.h"
#include "tables/dtable_indexes.h"
#include "tables/index_testing.h"
#include "tables/ktbl.h"
#include "tables/kx_audit_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using index_testing::KeyedTable;

// A file that cannot be opened gives an empty vector, which the tests take as a template that was
// not built.
std::vector<uint8_t> FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Kind {
    os::Fault kind;
    uint32_t code;
};

// Lock is listed twice so that the same calls fail once as denied and once as a violation. A short
// write carries no error code, hence the 0.
std::vector<Kind> Kinds() {
    return {{os::Fault::Read, os::error::AccessDenied},
            {os::Fault::Write, os::error::DiskFull},
            {os::Fault::ShortWrite, 0},
            {os::Fault::SetEnd, os::error::DiskFull},
            {os::Fault::Lock, os::error::AccessDenied},
            {os::Fault::Lock, os::error::LockViolation},
            {os::Fault::Unlock, os::error::NotLocked},
            {os::Fault::Open, os::error::AccessDenied}};
}

// A table with one Integer key under a Unique index, on 128-byte pages; `rows` keys 1..rows; kept as bytes so
// that every run starts from the same files.
struct Template {
    // An early return leaves `table` empty; the tests assert on that before they use the template.
    explicit Template(int rows)
        : t({ktbl_testing::Field(1, "Key", ktbl::kNumber, 4, ktbl::kNumberInteger)},
            {{3, "ByKey", 0, {0}, ktbl::kIndexUnique}}) {
        if (!t.table || !t.Repage(128))
            return;
        for (int32_t k = 1; k <= rows; ++k)
            t.AppendValue(1, k);
        // The reference is dropped before the files are copied, so that the bytes are not taken
        // from under a table still in use.
        t.table = iref<Table>();
        table = FileBytes(t.temp.path);
        index = FileBytes(t.IndexPath());
    }
    // The caller must drop `t.table` first, since both files are overwritten in place. An index
    // file that a run has removed is created again.
    void Restore() {
        WriteBytes(t.temp.path, table);
        WriteBytes(t.IndexPath(), index);
    }
    KeyedTable t;
    std::vector<uint8_t> table, index;
};

// The first record of each key, in key order: what a sound index of the table's rows holds.
std::vector<uint32_t> Expected(Table &table) {
    // emplace keeps the entry already there, so a repeated key stays with its lowest record
    // number, and the map yields the keys in ascending order. Rows with keys 7, 3, 7 give {3: 2,
    // 7: 1} and so the items 2, 1. A table without rows gives an empty list.
    std::map<long, uint32_t> first;
    uint32_t n = table.Records()->Count();
    for (uint32_t i = 1; i <= n; ++i) {
        iref<Table::Record> r = table.Records()->Item(i);
        // An unreadable record gives a list that cannot match: these tables hold a few dozen rows
        // at most, far below that record number.
        if (!r)
            return {0xDEAD};
        long key = std::atol(r->Fields()->ItemById(1)->Text().c_str());
        first.emplace(key, i);
    }
    std::vector<uint32_t> items;
    for (const auto &k : first)
        items.push_back(k.second);
    return items;
}

// The table opens and its index is exact, or the index file is refused (with its code) and the opener's rebuild
// makes it exact.
bool Sound(KeyedTable &t, std::string *why) {
    // The test's own reference goes first, so that what is judged is what the files hold on a
    // fresh opening.
    t.table = iref<Table>();
    iref<Table> table = OpenTable(nullptr, t.temp.path.c_str(), ktbl::kNoUser);
    if (!table) {
        *why = "the table does not open";
        return false;
    }
    // The table has one index, so a count of 0 means that its file was refused. The error is read
    // at once, before the calls below can change it.
    if (table->Indexes()->Count() == 0) {
        uint32_t error = os::LastError();
        table = iref<Table>();
        table = OpenTable(nullptr, t.temp.path.c_str(), ktbl::kNewIndexFile);
        if (!table || table->Indexes()->Count() != 1) {
            *why = "the refused index file (" + std::to_string(error) + ") is not rebuilt";
            return false;
        }
    }
    try {
        table->Indexes()->Check();
    } catch (...) {
        *why = "the check fails";
        return false;
    }
    // The audit works on the bytes of the file, not through the open table. The lists are compared
    // in order, so a missing, extra or misplaced item fails; the size test must precede items[0].
    kx_audit::Audit audit = kx_audit::Check(FileBytes(t.IndexPath()));
    if (!audit.error.empty() || audit.items.size() != 1 || audit.items[0] != Expected(*table)) {
        *why = "the index is not exact: " + audit.error;
        return false;
    }
    return true;
}

class IndexFaultLoops : public ::testing::Test {
  protected:
    // Runs `run` under every fault kind in turn, each time from the template's files. With
    // `reopenInSetup` false the table stays closed, so that `run` does the opening itself and the
    // faults reach it.
    template <class Run> void Loop(const char *operation, Template &tpl, Run run, bool reopenInSetup = true) {
        ASSERT_FALSE(tpl.table.empty());
        for (const Kind &k : Kinds()) {
            auto setup = [&]() {
                tpl.t.table = iref<Table>();
                tpl.Restore();
                if (reopenInSetup) {
                    tpl.t.table = OpenTable(nullptr, tpl.t.temp.path.c_str(), ktbl::kNoUser);
                    ASSERT_TRUE(tpl.t.table);
                }
                // Cleared last, so that a box recorded while opening the table is not taken for
                // the run's report of its failure.
                boxes.boxes.clear();
            };
            // Sound() fills this on each path that returns false, and it is printed only then, so
            // text from an earlier run does not show.
            std::string why;
            auto check = [&](const fault_loop::Outcome &o) {
                // A run may fail, but not silently: it must throw, leave an error code or show a
                // box. This is settled before Sound() reopens the table, whose own boxes must not
                // count.
                bool reported = o.ok || o.raised || o.lastError != 0 || !boxes.boxes.empty();
                bool sound = Sound(tpl.t, &why);
                if (!sound || !reported)
                    ADD_FAILURE() << operation << ", " << fault_loop::KindName(k.kind) << " " << k.code << ": "
                                  << (sound ? "the failure was not reported" : why) << " ok " << o.ok << " raised "
                                  << o.raised << " error " << o.lastError << " met " << o.met;
                return sound && reported;
            };
            fault_loop::Counts c = fault_loop::Run(operation, k.kind, k.code, setup, run, check);
            EXPECT_EQ(c.clean, c.tried) << operation << ", " << fault_loop::KindName(k.kind);
            if (HasFailure())
                return;
        }
    }
    BoxRecorder boxes;
};

// A key that cannot be set leaves the record unstored.
bool StoreKey(Table::Record &r, int32_t key) {
    return r.Fields()->ItemById(1)->SetText(std::to_string(key).c_str()) && r.Store();
}

TEST_F(IndexFaultLoops, StoresIntoAnIndexedTable) {
    Template tpl(12);
    Loop("stores into an indexed table", tpl, [&]() {
        Table &table = *tpl.t.table;
        bool ok = true;
        // Each step stands to the left of `&& ok`, so it runs even after an earlier one failed,
        // and later stores meet whatever state the fault left.
        for (int32_t k = 100; k < 103; ++k)
            ok = StoreKey(*table.Records()->Append(), k) && ok;
        if (iref<Table::Record> r = table.Records()->Item(5))
            ok = StoreKey(*r, 500) && ok;
        // Inserting at 3 moves the stored rows from 3 on up by one, so the index must renumber its
        // items. In a run without faults the keys then begin 1, 2, 300, 3, 4, 500, 6, 7, and the
        // removal below takes key 7.
        ok = StoreKey(*table.Records()->Insert(3), 300) && ok;
        if (iref<Table::Record> r = table.Records()->Item(8))
            ok = r->Remove() && ok;
        return ok;
    });
}

TEST_F(IndexFaultLoops, Rebuilding) {
    Template tpl(40);
    Loop("rebuilding the index", tpl, [&]() { return tpl.t.table->Indexes()->Rebuild(); });
}

TEST_F(IndexFaultLoops, TheOpenersRebuild) {
    Template tpl(30);
    Loop(
        "the opener's rebuild", tpl,
        [&]() {
            // Setup has just put the index file back, so it is removed here to make the opener
            // build a new one.
            os::RemoveFile(tpl.t.IndexPath().c_str());
            tpl.t.table = OpenTable(nullptr, tpl.t.temp.path.c_str(), ktbl::kNewIndexFile);
            return static_cast<bool>(tpl.t.table);
        },
        false);
}

} // namespace

namespace {

// Creation starts from no files at all, so this test has its own setup and uses the template only
// for its structure and paths.
TEST_F(IndexFaultLoops, CreatingAnIndexedTable) {
    Template tpl(0);
    ASSERT_FALSE(tpl.table.empty());
    const std::string path = tpl.t.temp.path;
    TableStructure s;
    {
        iref<Table> table = OpenTable(nullptr, path.c_str(), ktbl::kNoUser);
        ASSERT_TRUE(table);
        // The structure is copied out because the table closes with this block; the pointer arrays
        // below refer into `s`, which must stay unchanged through all the runs.
        s = static_cast<DTable *>(table.Get())->Structure();
    }
    std::vector<const KTBL_FieldDesc *> fields;
    for (const DescriptorBytes &f : s.fields)
        fields.push_back(&f.Field());
    std::vector<const KTBL_LinkFileDesc *> links;
    for (const KTBL_LinkFileDesc &l : s.links)
        links.push_back(&l);
    std::vector<const KTBL_IndexDesc *> indexes;
    for (const DescriptorBytes &x : s.indexes)
        indexes.push_back(&x.Index());
    for (const Kind &k : Kinds()) {
        auto setup = [&]() {
            tpl.t.table = iref<Table>();
            os::RemoveFile(path.c_str());
            os::RemoveFile(tpl.t.IndexPath().c_str());
            boxes.boxes.clear();
        };
        auto run = [&]() {
            tpl.t.table =
                CreateTable(nullptr, path.c_str(), 0, fields.data(), static_cast<uint32_t>(fields.size()), links.data(),
                            static_cast<uint32_t>(links.size()), indexes.data(), static_cast<uint32_t>(indexes.size()));
            return static_cast<bool>(tpl.t.table);
        };
        std::string why;
        auto check = [&](const fault_loop::Outcome &o) {
            bool reported = o.ok || o.raised || o.lastError != 0 || !boxes.boxes.empty();
            // Released before the files are looked at, since the check concerns what the creation
            // left behind.
            tpl.t.table = iref<Table>();
            // A failed creation leaves no table, or one that opens with a sound (or rebuildable) index.
            bool sound = !FileExists(path.c_str()) || Sound(tpl.t, &why);
            // A creation that claims success must have left a file; without this, the missing file
            // would pass as a failed creation that cleaned up.
            if (o.ok && !FileExists(path.c_str()))
                sound = false;
            if (!sound || !reported)
                ADD_FAILURE() << fault_loop::KindName(k.kind) << " " << k.code << ": "
                              << (sound ? "the failure was not reported" : why);
            return sound && reported;
        };
        fault_loop::Counts c = fault_loop::Run("creating an indexed table", k.kind, k.code, setup, run, check);
        EXPECT_EQ(c.clean, c.tried) << fault_loop::KindName(k.kind);
        // Stops at the first kind that fails, so that later kinds do not bury its message.
        if (HasFailure())
            return;
    }
}

} // namespace
