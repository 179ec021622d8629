// A seeded random run of stores, inserts, erases, removals from the indexes and rebuilds on a table with a Unique
// index over two fields and a non-unique one over a field with many equal values, on small pages (P = 128) so
// that splits, redistribution, compaction and root growth all happen. After every step the engine's check
// passes, the independent reader accounts for every page of the index file, and each index lists exactly the
// records a sorted reference lists, in the same order.
#include "appframe/vtfile/fileexceptions.h"
#include "appframe/vtfile/paths.h"
#include "tables/dtable.h"
#include "tables/dtable_index.h"
#include "tables/dtable_indexes.h"
#include "tables/index_files.h"
#include "tables/index_testing.h"
#include "tables/ktbl.h"
#include "tables/kx_audit_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using index_testing::PairTable;
using table_testing::ReadBytes;

struct Row {
    int a, b;
    bool indexed;
};

// The table as the test believes it is: rows in physical order and which of them the indexes hold.
class Model {
  public:
    std::vector<Row> rows;

    bool KeyTaken(int a, int b, size_t except = SIZE_MAX) const {
        for (size_t i = 0; i < rows.size(); ++i)
            if (i != except && rows[i].indexed && rows[i].a == a && rows[i].b == b)
                return true;
        return false;
    }
    // Record numbers in the order of ByAB (unique: no ties) and of ByB (ties by record number).
    std::vector<uint32_t> ByAB() const {
        std::vector<uint32_t> v = Indexed();
        std::stable_sort(v.begin(), v.end(), [this](uint32_t x, uint32_t y) {
            const Row &p = rows[x - 1], &q = rows[y - 1];
            return p.a != q.a ? p.a < q.a : p.b < q.b;
        });
        return v;
    }
    std::vector<uint32_t> ByB() const {
        std::vector<uint32_t> v = Indexed();
        std::stable_sort(v.begin(), v.end(), [this](uint32_t x, uint32_t y) { return rows[x - 1].b < rows[y - 1].b; });
        return v;
    }
    // What a rebuild leaves: the first record of each key.
    void Rebuild() {
        for (Row &r : rows)
            r.indexed = false;
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i].indexed = !KeyTaken(rows[i].a, rows[i].b);
    }

  private:
    std::vector<uint32_t> Indexed() const {
        std::vector<uint32_t> v;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].indexed)
                v.push_back(static_cast<uint32_t>(i + 1));
        return v;
    }
};

// Runs `steps` random steps; stops at the first disagreement (the caller's trace names the seed).
void RunModel(uint32_t seed, int steps) {
    PairTable t(128);
    ASSERT_TRUE(t.table);
    ASSERT_EQ(t.File().PageSize(), 128u);
    Table::RecordsCollection *records = t.table->Records();
    Model model;
    std::mt19937 random(seed);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    const int kMaxRows = 300;
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Quarters of growing, churning and draining, so that the trees also empty out completely.
        int phase = (step / 400) % 4;
        int n = static_cast<int>(model.rows.size());
        int op = pick(100);
        if (phase == 3)
            op = op < 70 ? 80 : op; // mostly erases
        if (n >= kMaxRows && op < 50)
            op = 80;
        int a = pick(120), b = pick(12);
        std::string what = "op " + std::to_string(op) + " key " + std::to_string(a) + "," + std::to_string(b);
        if (op < 40 || n == 0) { // append
            iref<Table::Record> r = records->Append();
            ASSERT_TRUE(index_testing::SetPair(*r, a, b));
            bool expected = !model.KeyTaken(a, b);
            ASSERT_EQ(r->Store(), expected) << "append " << a << "," << b;
            if (expected)
                model.rows.push_back({a, b, true});
            else
                ASSERT_EQ(LastRecordError(), ktbl::kErrorDuplicateKey);
        } else if (op < 50) { // insert before a stored row
            int at = 1 + pick(n);
            iref<Table::Record> r = records->Insert(static_cast<uint32_t>(at));
            ASSERT_TRUE(index_testing::SetPair(*r, a, b));
            bool expected = !model.KeyTaken(a, b);
            ASSERT_EQ(r->Store(), expected) << "insert at " << at;
            if (expected)
                model.rows.insert(model.rows.begin() + (at - 1), Row{a, b, true});
        } else if (op < 75) { // change a stored row's key
            int at = pick(n);
            what += " row " + std::to_string(at + 1);
            iref<Table::Record> r = records->Item(static_cast<uint32_t>(at + 1));
            ASSERT_TRUE(r);
            if (pick(4) == 0)
                a = model.rows[at].a; // only B changes: a small move in ByB
            ASSERT_TRUE(index_testing::SetPair(*r, a, b));
            bool expected = !model.KeyTaken(a, b, static_cast<size_t>(at));
            ASSERT_EQ(r->Store(), expected) << "store row " << at + 1;
            if (expected) {
                model.rows[at].a = a;
                model.rows[at].b = b;
            }
        } else if (op < 80) { // removal from the indexes only (the row stays)
            int at = pick(n);
            iref<Table::Record> r = records->Item(static_cast<uint32_t>(at + 1));
            ASSERT_TRUE(r);
            bool expected = model.rows[at].indexed;
            ASSERT_EQ(t.Indexes().RemoveAll(static_cast<DTable::Record *>(r.Get())), expected);
            model.rows[at].indexed = false;
        } else if (op < 99) { // physical erase
            int at = pick(n);
            what += " row " + std::to_string(at + 1);
            ASSERT_TRUE(records->Item(static_cast<uint32_t>(at + 1))->Remove()) << "erase row " << at + 1;
            model.rows.erase(model.rows.begin() + at);
        } else {
            ASSERT_TRUE(t.table->Indexes()->Rebuild());
            model.Rebuild();
        }

        SCOPED_TRACE(what);
        ASSERT_NO_THROW(t.table->Indexes()->Check());
        ASSERT_EQ(records->Count(), model.rows.size());
        kx_audit::Audit audit = kx_audit::Check(ReadBytes(t.IndexPath()));
        ASSERT_EQ(audit.error, "");
        ASSERT_EQ(audit.items.size(), 2u);
        ASSERT_EQ(audit.items[0], model.ByAB());
        ASSERT_EQ(audit.items[1], model.ByB());
        ASSERT_EQ(t.Index(0).ItemCount(), audit.items[0].size());
    }
}

TEST(IndexModel, RandomStepsKeepEveryIndexExact) {
#ifdef _WIN32
    const int steps = 800; // every lock is a round trip to the Wine server
    const std::vector<uint32_t> seeds = {1};
#else
    const int steps = 1600;
    const std::vector<uint32_t> seeds = {1, 2, 3};
#endif
    std::vector<uint32_t> run = seeds;
    if (const char *s = std::getenv("KX_MODEL_SEED"))
        run = {static_cast<uint32_t>(std::strtoul(s, nullptr, 10))};
    for (uint32_t seed : run) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (rerun with KX_MODEL_SEED=" + std::to_string(seed) + ")");
        RunModel(seed, steps);
        if (HasFatalFailure())
            return;
    }
}

// Many stores in scrambled, rising and falling key order make wide directories whose children are placed over
// and over; every shape they leave is a sound tree the independent reader reads in key order. By hand, larger:
// KX_STORES=1000000 KX_STORES_PAGE=2048.
TEST(IndexModel, TreesBuiltByManyStoresAreSoundAndInOrder) {
#ifdef _WIN32
    uint32_t stores = 3000; // every lock is a round trip to the Wine server
#else
    uint32_t stores = 20000;
#endif
    uint32_t page = 128;
    if (const char *s = std::getenv("KX_STORES"))
        stores = static_cast<uint32_t>(std::strtoul(s, nullptr, 10));
    if (const char *s = std::getenv("KX_STORES_PAGE"))
        page = static_cast<uint32_t>(std::strtoul(s, nullptr, 10));
    PairTable t(page);
    ASSERT_TRUE(t.table);
    Table::RecordsCollection *records = t.table->Records();
    Model model;
    int n = static_cast<int>(stores);
    for (int i = 0; i < n; ++i) {
        int a;
        if (i < n / 2)
            a = static_cast<int>((int64_t(i) * 7919) % n); // scrambled
        else if (i < 3 * n / 4)
            a = n + i; // rising past every key
        else
            a = -i; // falling below every key
        int b = (a % 97 + 97) % 97;
        iref<Table::Record> r = records->Append();
        ASSERT_TRUE(index_testing::SetPair(*r, a, b));
        ASSERT_TRUE(r->Store()) << "row " << i;
        model.rows.push_back({a, b, true});
    }
    ASSERT_NO_THROW(t.table->Indexes()->Check());
    kx_audit::Audit audit = kx_audit::Check(ReadBytes(t.IndexPath()));
    ASSERT_EQ(audit.error, "");
    ASSERT_EQ(audit.items.size(), 2u);
    EXPECT_EQ(audit.items[0], model.ByAB());
    EXPECT_EQ(audit.items[1], model.ByB());
    EXPECT_EQ(audit.freePages, 0u) << "stores alone give no page back";
}

// Two opens of one table take turns changing it, as two processes would: what each keeps of the index file and
// the rows between its locks (pages, blocks of rows) must never outlive the other's change. After every step both
// list exactly the model's records in each index's order, find a record by its key, and pass the check.
TEST(IndexModel, TwoOpensTakingTurnsEachSeeTheOthersChanges) {
#ifdef _WIN32
    const int steps = 150; // every lock is a round trip to the Wine server
#else
    const int steps = 1200;
#endif
    PairTable t(128);
    ASSERT_TRUE(t.table);
    iref<Table> opens[2] = {t.table, OpenTable(nullptr, t.temp.path.c_str(), ktbl::kNoUser)};
    ASSERT_TRUE(opens[1]);
    Model model;
    std::mt19937 random(7);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    auto listed = [](Table &table, uint32_t ordinal) {
        std::vector<uint32_t> v;
        iref<Table::Index> index = table.Indexes()->Item(ordinal);
        for (iref<Table::Record> r = index->Records()->First(); r; r = r->Next())
            v.push_back(static_cast<DTable::Record *>(r.Get())->Number());
        return v;
    };
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        Table &table = *opens[step % 2 == 0 ? 0 : 1];
        Table::RecordsCollection *records = table.Records();
        int n = static_cast<int>(model.rows.size());
        int op = n >= 200 ? 40 + pick(60) : pick(100);
        if ((step / 300) % 2 == 1)
            op = op < 40 ? 85 : op; // draining
        int a = pick(120), b = pick(12);
        if (op < 40 || n == 0) { // append
            iref<Table::Record> r = records->Append();
            ASSERT_TRUE(index_testing::SetPair(*r, a, b));
            bool expected = !model.KeyTaken(a, b);
            ASSERT_EQ(r->Store(), expected);
            if (expected)
                model.rows.push_back({a, b, true});
        } else if (op < 45) { // insert before a stored row: the rows behind it renumber
            int at = 1 + pick(n);
            iref<Table::Record> r = records->Insert(static_cast<uint32_t>(at));
            ASSERT_TRUE(index_testing::SetPair(*r, a, b));
            bool expected = !model.KeyTaken(a, b);
            ASSERT_EQ(r->Store(), expected);
            if (expected)
                model.rows.insert(model.rows.begin() + (at - 1), Row{a, b, true});
        } else if (op < 75) { // a key changes: the size and the parameters may stay the same
            int at = pick(n);
            iref<Table::Record> r = records->Item(static_cast<uint32_t>(at + 1));
            ASSERT_TRUE(r);
            if (pick(2) == 0)
                a = model.rows[at].a;
            ASSERT_TRUE(index_testing::SetPair(*r, a, b));
            bool expected = !model.KeyTaken(a, b, static_cast<size_t>(at));
            ASSERT_EQ(r->Store(), expected);
            if (expected) {
                model.rows[at].a = a;
                model.rows[at].b = b;
            }
        } else if (op < 82) { // removal through an index's records: the row stays
            std::vector<uint32_t> order = model.ByB();
            if (order.empty())
                continue;
            size_t k = static_cast<size_t>(pick(static_cast<int>(order.size())));
            uint32_t number = order[k];
            iref<Table::Index> index = table.Indexes()->Item(2);
            iref<Table::Record> r = index->Records()->Item(static_cast<uint32_t>(k + 1));
            ASSERT_TRUE(r);
            ASSERT_TRUE(r->Remove());
            model.rows[number - 1].indexed = false;
        } else if (op < 98) { // physical erase
            int at = pick(n);
            ASSERT_TRUE(records->Item(static_cast<uint32_t>(at + 1))->Remove());
            model.rows.erase(model.rows.begin() + at);
        } else {
            ASSERT_TRUE(table.Indexes()->Rebuild());
            model.Rebuild();
        }
        for (int o = 0; o < 2; ++o) {
            SCOPED_TRACE("open " + std::to_string(o));
            Table &seen = *opens[o];
            ASSERT_NO_THROW(seen.Indexes()->Check());
            ASSERT_EQ(listed(seen, 1), model.ByAB());
            ASSERT_EQ(listed(seen, 2), model.ByB());
            std::vector<uint32_t> byAB = model.ByAB();
            if (byAB.empty())
                continue;
            size_t k = static_cast<size_t>(pick(static_cast<int>(byAB.size())));
            const Row &row = model.rows[byAB[k] - 1];
            iref<Table::Record> key = seen.Records()->Blank();
            ASSERT_TRUE(index_testing::SetPair(*key, row.a, row.b));
            auto &byKey = static_cast<DTable &>(seen).IndexesOfTable().IndexAt(0);
            ASSERT_EQ(byKey.PositionOfRecord(key.Get()), static_cast<int64_t>(k + 1));
        }
    }
}

std::string IndexProbe() {
    std::string self = os::ModulePath(nullptr);
    size_t cut = self.find_last_of("/\\");
    bool exe = self.size() > 4 && self.compare(self.size() - 4, 4, ".exe") == 0;
    return self.substr(0, cut + 1) + "tables_indexprobe" + (exe ? ".exe" : "");
}

// `writers` index probes, each storing `each` records into the table at `path` (kInvalidHandle for one that
// did not start).
std::vector<os::Handle> StartStoreProbes(const std::string &path, int writers, int each) {
    std::vector<os::Handle> probes;
    for (int w = 1; w <= writers; ++w)
        probes.push_back(os::StartProcess({IndexProbe(), "store", path, std::to_string(w), std::to_string(each)}));
    return probes;
}

// Several processes store into one indexed table at once, each store changing a key: afterwards every index holds
// every record once, in key order.
TEST(IndexModel, ProcessesStoringAtOnceKeepEveryIndexExact) {
#ifdef _WIN32
    const int writers = 2, each = 200; // every lock is a round trip to the Wine server
#else
    const int writers = 4, each = 1000;
#endif
    PairTable t(128);
    ASSERT_TRUE(t.table);
    std::vector<os::Handle> probes = StartStoreProbes(t.temp.path, writers, each);
    for (os::Handle p : probes) {
        ASSERT_NE(p, os::kInvalidHandle);
        uint32_t code = 0xDEAD;
        if (!os::WaitProcess(p, 600000, &code)) {
            os::KillProcess(p);
            ADD_FAILURE() << "a process did not end";
        }
        EXPECT_EQ(code, 0u) << "201: open, 202: append, 203: read, 204: store";
    }
    ASSERT_NO_THROW(t.table->Indexes()->Check());
    Model model;
    for (iref<Table::Record> r = t.table->Records()->First(); r; r = r->Next())
        model.rows.push_back(
            {std::atoi(table_testing::Text(*r, 1).c_str()), std::atoi(table_testing::Text(*r, 2).c_str()), true});
    ASSERT_EQ(model.rows.size(), size_t(writers * each));
    kx_audit::Audit audit = kx_audit::Check(ReadBytes(t.IndexPath()));
    ASSERT_EQ(audit.error, "");
    ASSERT_EQ(audit.items.size(), 2u);
    EXPECT_EQ(audit.items[0], model.ByAB());
    EXPECT_EQ(audit.items[1], model.ByB());
}

// Reading in index order while other processes store: what a walk sees change between its steps is looked at
// again under one lock and is no damage.
TEST(IndexModel, WalksInIndexOrderWhileProcessesStoreSeeNoDamage) {
#ifdef _WIN32
    const int writers = 2, each = 150;
#else
    const int writers = 3, each = 1500;
#endif
    PairTable t(128);
    ASSERT_TRUE(t.table);
    std::vector<os::Handle> probes = StartStoreProbes(t.temp.path, writers, each);
    for (os::Handle p : probes)
        ASSERT_NE(p, os::kInvalidHandle);
    std::vector<bool> ended(probes.size(), false);
    size_t left = probes.size();
    uint32_t walks = 0;
    while (left > 0) {
        for (uint32_t ordinal : {1u, 2u}) {
            iref<Table::Index> index = t.table->Indexes()->Item(ordinal);
            try {
                for (iref<Table::Record> r = index->Records()->First(); r; r = r->Next()) {
                }
            } catch (const IndexCorrupted &) {
                ADD_FAILURE() << "a walk of index " << ordinal << " took stores for damage";
            }
        }
        ++walks;
        for (size_t i = 0; i < probes.size(); ++i) {
            uint32_t code = 0xDEAD;
            if (ended[i])
                continue;
            bool last = walks > 20000; // then wait for it, as long as any other waits
            if (os::WaitProcess(probes[i], last ? 600000 : 0, &code)) {
                EXPECT_EQ(code, 0u);
            } else if (last) {
                os::KillProcess(probes[i]);
                ADD_FAILURE() << "a process did not end";
            } else {
                continue;
            }
            ended[i] = true;
            --left;
        }
    }
    ASSERT_NO_THROW(t.table->Indexes()->Check());
}

} // namespace
