// Every fault point of the table engine's operations: each OS call of a kind fails in turn, and after every run
// the error has reached the caller and the files still open with every record stored before the fault, whole,
// or are refused with their code and left as they are.
#include "appframe/vtapp/boxrecorder.h"
#include "appframe/vtfile/paths.h"
#include "platform/os/fault_loop.h"
#include "tables/dtable.h"
#include "tables/dtable_records.h"
#include "tables/row_journal.h"
#include "tables/structure_dialog.h"
#include "tables/table_testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace table_testing;

struct Kind {
    os::Fault kind;
    uint32_t code;
};

// The kinds every operation meets, with the errors a user's machine gives: a full disk, a denied access, a lock
// held by another process (retried), a write cut at a file-size limit.
std::vector<Kind> Kinds() {
    std::vector<Kind> kinds = {
        {os::Fault::Open, os::error::AccessDenied},   {os::Fault::Read, os::error::AccessDenied},
        {os::Fault::Write, os::error::DiskFull},      {os::Fault::ShortWrite, 0},
        {os::Fault::SetEnd, os::error::DiskFull},     {os::Fault::Lock, os::error::AccessDenied},
        {os::Fault::Lock, os::error::LockViolation},  {os::Fault::Delete, os::error::AccessDenied},
        {os::Fault::Rename, os::error::AccessDenied}, {os::Fault::Flush, os::error::AccessDenied}};
    // A range whose unlock failed stays locked; the handle's next overlapping lock unlocks it first instead of
    // waiting for itself.
    kinds.push_back({os::Fault::Unlock, os::error::NotLocked});
    return kinds;
}

// Row i (1-based) holds (i, 2i, 3i); a whole row keeps that shape.
bool Whole(double x, double y, double z) { return y == 2 * x && z == 3 * x; }

// What a table file holds when it is opened again, with no fault planned.
struct Reopened {
    bool opened = false;
    uint32_t error = 0;
    std::vector<double> rows; // first fields; NaN-free only when every row was whole
    bool whole = true;
    uint32_t counter = 0;
};

Reopened Reopen(const std::string &path) {
    Reopened r;
    iref<Table> table = OpenTable(nullptr, path.c_str(), ktbl::kReadOnly | ktbl::kNoUser);
    if (!table) {
        r.error = os::LastError();
        return r;
    }
    r.opened = true;
    r.counter = static_cast<DTable *>(table.Get())->Info().changeCount;
    uint32_t n = table->Records()->Count();
    for (uint32_t i = 1; i <= n; ++i) {
        iref<Table::Record> row = table->Records()->Item(i);
        if (!row) {
            r.whole = false;
            break;
        }
        double x = std::atof(Text(*row, 201).c_str()), y = std::atof(Text(*row, 202).c_str()),
               z = std::atof(Text(*row, 203).c_str());
        r.whole = r.whole && Whole(x, y, z);
        r.rows.push_back(x);
    }
    return r;
}

// Rows 1..n in order.
bool Prefix(const std::vector<double> &rows, size_t n) {
    if (rows.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (rows[i] != double(i + 1))
            return false;
    return true;
}

void Fill(Table &table, int from, int to) {
    for (int i = from; i <= to; ++i)
        ASSERT_TRUE(AppendRow(table, i, 2 * i, 3 * i));
}

// The error reached the caller of a failed run: the exception, a result with its code, or a box.
bool Reported(const fault_loop::Outcome &o, const BoxRecorder &boxes) {
    return o.ok || o.raised || o.lastError != 0 || !boxes.boxes.empty();
}

class FaultLoops : public ::testing::Test {
  public:
    void Expect(const char *operation, const fault_loop::Counts &c, const Kind &k) {
        EXPECT_EQ(c.clean, c.tried) << operation << ", " << fault_loop::KindName(k.kind) << " " << k.code;
    }
    BoxRecorder boxes; // the debug boxes of failed locks, and the engine's own
};

TEST_F(FaultLoops, CreatingATable) {
    TempPath temp;
    for (const Kind &k : Kinds()) {
        auto setup = [&]() {
            os::RemoveFile(temp.path.c_str());
            boxes.boxes.clear();
        };
        auto run = [&]() { return bool(CreateThreeNumbers(temp.path, 0)); };
        auto check = [&](const fault_loop::Outcome &o) {
            Reopened r = Reopen(temp.path);
            if (o.ok)
                return r.opened && r.rows.empty();
            // A failed creation leaves no file, or none that passes for a table.
            return Reported(o, boxes) && (!FileExists(temp.path.c_str()) || !r.opened || r.rows.empty());
        };
        Expect("creating a table", fault_loop::Run("creating a table", k.kind, k.code, setup, run, check), k);
    }
}

// Storing 200 records one by one, at every fault point of the given kinds. The kinds are shared out over several
// tests, which run side by side: under Wine every call of a run is a wineserver round trip, and the runs of all
// kinds in one test came near ctest's time limit on an idle machine.
template <class Takes> void Store200RecordsOneByOneAtEveryFault(FaultLoops &f, Takes takes) {
    TempPath temp;
    int stored = 0;
    iref<Table> table;
    BoxRecorder &boxes = f.boxes;
    for (const Kind &k : Kinds()) {
        if (!takes(k))
            continue;
        auto setup = [&]() {
            table = iref<Table>();
            os::RemoveFile(temp.path.c_str());
            table = CreateThreeNumbers(temp.path, 0);
            ASSERT_TRUE(table);
            stored = 0;
            boxes.boxes.clear();
        };
        auto run = [&]() {
            for (int i = 1; i <= 200; ++i, ++stored)
                if (!AppendRow(*table, i, 2 * i, 3 * i))
                    return false;
            return true;
        };
        auto check = [&](const fault_loop::Outcome &o) {
            uint32_t recordError = LastRecordError();
            table = iref<Table>();
            Reopened r = Reopen(temp.path);
            size_t k = static_cast<size_t>(stored);
            // The store that failed may have written its row before its stamp; no row is torn or missing, and
            // the counter never counts a row that is not there.
            bool clean = r.opened && r.whole && (r.rows.size() == k || r.rows.size() == k + 1) &&
                         Prefix(r.rows, r.rows.size()) && r.counter - 1 >= k && r.counter - 1 <= r.rows.size();
            if (o.ok)
                return clean && k == 200;
            return clean && (o.raised || recordError != 0 || !boxes.boxes.empty());
        };
        f.Expect("storing 200 records", fault_loop::Run("storing 200 records", k.kind, k.code, setup, run, check), k);
    }
}

// Between them the five take every kind: the second takes whatever the other four leave (short writes, ends of
// file, deletions, renames, flushes; any kind added later).
bool OpenReadOrWrite(const Kind &k) {
    return k.kind == os::Fault::Open || k.kind == os::Fault::Read || k.kind == os::Fault::Write;
}
bool LockOrUnlock(const Kind &k) {
    return k.kind == os::Fault::Unlock ||
           (k.kind == os::Fault::Lock && (k.code == os::error::AccessDenied || k.code == os::error::LockViolation));
}

TEST_F(FaultLoops, Storing200RecordsOneByOneAtOpensReadsAndWrites) {
    Store200RecordsOneByOneAtEveryFault(*this, OpenReadOrWrite);
}

TEST_F(FaultLoops, Storing200RecordsOneByOneAtShortWritesAndTheOtherCalls) {
    Store200RecordsOneByOneAtEveryFault(*this, [](const Kind &k) { return !OpenReadOrWrite(k) && !LockOrUnlock(k); });
}

TEST_F(FaultLoops, Storing200RecordsOneByOneAtRefusedLocks) {
    Store200RecordsOneByOneAtEveryFault(
        *this, [](const Kind &k) { return k.kind == os::Fault::Lock && k.code == os::error::AccessDenied; });
}

TEST_F(FaultLoops, Storing200RecordsOneByOneAtLocksHeldElsewhere) {
    Store200RecordsOneByOneAtEveryFault(
        *this, [](const Kind &k) { return k.kind == os::Fault::Lock && k.code == os::error::LockViolation; });
}

TEST_F(FaultLoops, Storing200RecordsOneByOneAtUnlocks) {
    Store200RecordsOneByOneAtEveryFault(*this, [](const Kind &k) { return k.kind == os::Fault::Unlock; });
}

TEST_F(FaultLoops, StoringAnUpdate) {
    TempPath temp;
    uint32_t counter = 0;
    iref<Table> table;
    for (const Kind &k : Kinds()) {
        auto setup = [&]() {
            table = iref<Table>();
            os::RemoveFile(temp.path.c_str());
            table = CreateThreeNumbers(temp.path, 0);
            ASSERT_TRUE(table);
            Fill(*table, 1, 20);
            counter = static_cast<DTable *>(table.Get())->Info().changeCount;
            boxes.boxes.clear();
        };
        auto run = [&]() {
            iref<Table::Record> r = table->Records()->Item(10);
            return r && Set(*r, 201, "-10") && Set(*r, 202, "-20") && Set(*r, 203, "-30") && r->Store();
        };
        auto check = [&](const fault_loop::Outcome &o) {
            table = iref<Table>();
            Reopened r = Reopen(temp.path);
            if (!r.opened || !r.whole || r.rows.size() != 20)
                return false;
            bool updated = r.rows[9] == -10;
            for (size_t i = 0; i < 20; ++i)
                if (i != 9 && r.rows[i] != double(i + 1))
                    return false;
            if (r.rows[9] != 10 && !updated)
                return false;
            // The counter moves on only with the row.
            if (r.counter != counter && (r.counter != counter + 1 || !updated))
                return false;
            return o.ok ? updated && r.counter == counter + 1 : Reported(o, boxes);
        };
        Expect("storing an update", fault_loop::Run("storing an update", k.kind, k.code, setup, run, check), k);
    }
}

// Answers the structure dialog with the same three fields for a copy at `copyPath`.
class CopyDialog : public StructureDialog {
  public:
    // `indexed`: the copy gets an index on X in an index file of its own (its path followed by ".KX").
    explicit CopyDialog(const std::string &copyPath, bool indexed = false)
        : copyPath(copyPath), indexed(indexed), previous(SetStructureDialog(this)) {}
    ~CopyDialog() override { SetStructureDialog(previous); }
    bool Run(EditStructParams &params) override {
        params.fileName = string(copyPath.c_str());
        params.fields.clear();
        for (uint32_t id : {201u, 202u, 203u}) {
            KTBL_FieldDesc f = ktbl_testing::Field(id, id == 201 ? "X" : id == 202 ? "Y" : "Z", ktbl::kNumber, 8);
            params.fields.emplace_back(&f, f.size, ktbl::kFieldDescSize);
        }
        params.links.clear();
        params.indexes.clear();
        if (indexed) {
            std::string name = copyPath.substr(copyPath.find_last_of("/\\") + 1) + ".KX";
            params.links.push_back(ktbl_testing::Link(ktbl::kLinkIndexFile, name.c_str()));
            ktbl_testing::Index byX(7, "byx", 0, {0});
            params.indexes.emplace_back(byX.bytes.data(), byX.Desc().size, byX.Desc().size);
        }
        params.fieldMap = {0, 1, 2};
        return true;
    }

  private:
    std::string copyPath;
    bool indexed;
    StructureDialog *previous;
};

TEST_F(FaultLoops, CopyingATableByEditingItsStructure) {
    TempPath source, target;
    {
        iref<Table> t = CreateThreeNumbers(source.path, 0);
        ASSERT_TRUE(t);
        Fill(*t, 1, 50);
    }
    CopyDialog dialog(target.path);
    iref<Table> table;
    for (const Kind &k : Kinds()) {
        auto setup = [&]() {
            table = iref<Table>();
            os::RemoveFile(target.path.c_str());
            table = OpenTable(nullptr, source.path.c_str(), 0);
            ASSERT_TRUE(table);
            boxes.boxes.clear();
        };
        auto run = [&]() {
            iref<Table> copy;
            // Confirmed: true whatever came of the copy; the copy is given only when it is whole.
            return table->EditStructure(nullptr, &copy, table->Records(), false) && copy;
        };
        auto check = [&](const fault_loop::Outcome &o) {
            table = iref<Table>();
            Reopened s = Reopen(source.path);
            if (!s.opened || !s.whole || !Prefix(s.rows, 50) || s.rows.size() != 50)
                return false;
            // The copy's journal goes with the copy, whole or not.
            if (row_journal::Exists(target.path.c_str()))
                return false;
            Reopened c = Reopen(target.path);
            if (o.ok)
                return c.opened && c.whole && c.rows.size() == 50 && Prefix(c.rows, 50);
            bool told = o.raised || (!boxes.boxes.empty() && boxes.boxes.back().text == "Unable to create copy table");
            // A copy that failed is removed, not left to pass for the whole table.
            return told && !FileExists(target.path.c_str());
        };
        Expect("copy behind EditStructure",
               fault_loop::Run("copy behind EditStructure", k.kind, k.code, setup, run, check), k);
    }
}

// A copy with an index file that fails part-way goes with its index file and its journal.
TEST_F(FaultLoops, AFailedCopyWithAnIndexFileLeavesNoFileBehind) {
    TempPath source, target;
    const std::string index = target.path + ".KX";
    {
        iref<Table> t = CreateThreeNumbers(source.path, 0);
        ASSERT_TRUE(t);
        Fill(*t, 1, 10);
    }
    CopyDialog dialog(target.path, true);
    iref<Table> table;
    for (os::Fault kind : {os::Fault::Write, os::Fault::SetEnd, os::Fault::Flush}) {
        fault_loop::Counts counts = fault_loop::Run(
            "indexed copy behind EditStructure", kind, os::error::DiskFull,
            [&] {
                table = iref<Table>();
                os::RemoveFile(target.path.c_str());
                os::RemoveFile(index.c_str());
                table = OpenTable(nullptr, source.path.c_str(), 0);
                boxes.boxes.clear();
            },
            [&] {
                iref<Table> copy;
                return table->EditStructure(nullptr, &copy, table->Records(), false) && copy;
            },
            [&](const fault_loop::Outcome &o) {
                table = iref<Table>();
                bool journal = row_journal::Exists(target.path.c_str());
                if (o.ok)
                    return !journal && FileExists(target.path.c_str()) && FileExists(index.c_str());
                return !journal && !FileExists(target.path.c_str()) && !FileExists(index.c_str());
            });
        EXPECT_EQ(counts.clean, counts.tried) << fault_loop::KindName(kind);
        EXPECT_GT(counts.tried, 0u) << fault_loop::KindName(kind);
    }
    os::RemoveFile(index.c_str());
}

TEST_F(FaultLoops, CopyingATableFile) {
    TempPath source, target;
    {
        iref<Table> t = CreateThreeNumbers(source.path, 0);
        ASSERT_TRUE(t);
        Fill(*t, 1, 50);
    }
    std::unique_ptr<DFile> from, to;
    std::vector<uint8_t> old;
    for (const Kind &k : Kinds()) {
        auto setup = [&]() {
            from.reset();
            to.reset();
            os::RemoveFile(target.path.c_str());
            {
                iref<Table> t = CreateThreeNumbers(target.path, 0);
                ASSERT_TRUE(t);
                Fill(*t, 1, 5);
            }
            constexpr uint32_t rw = os::kGenericRead | os::kGenericWrite;
            from.reset(DFile::Open(source.path.c_str(), rw, 3, os::kOpenExisting));
            to.reset(DFile::Open(target.path.c_str(), rw, 3, os::kOpenExisting));
            ASSERT_TRUE(from && to);
            boxes.boxes.clear();
        };
        auto run = [&]() { return CopyFileContents(*from, *to); };
        auto check = [&](const fault_loop::Outcome &o) {
            from.reset();
            to.reset();
            Reopened s = Reopen(source.path);
            if (!s.opened || !s.whole || s.rows.size() != 50 || !Prefix(s.rows, 50))
                return false;
            // The copy's journal goes with the copy, whole or not.
            if (row_journal::Exists(target.path.c_str()))
                return false;
            Reopened c = Reopen(target.path);
            if (o.ok)
                return c.opened && c.whole && c.rows.size() == 50 && Prefix(c.rows, 50);
            // Part-way: the target is refused with the format code, or holds whole rows of the source.
            bool whole = c.opened ? c.whole && Prefix(c.rows, c.rows.size())
                                  : c.error == ktbl::kErrorTableFormat || c.error == os::error::FileNotFound;
            return Reported(o, boxes) && whole;
        };
        Expect("copying a table file", fault_loop::Run("copying a table file", k.kind, k.code, setup, run, check), k);
    }
}

} // namespace
