// Index speed, run by hand (not a test):
//   index_speed [RECORDS [LOOKUPS]]  (default 1000000 natively, 100000 under Wine; 2000 lookups)
// prints the time of a rebuild of RECORDS records with one Number index, of a keyed lookup (the position of a
// record's key in a Unique index) at RECORDS records, and of a store of a new record into a table of RECORDS
// records with two indexes against the same store without indexes, each with the file system calls it makes;
// natively, with SQLite's CREATE INDEX, keyed lookup and indexed insert at the same sizes beside them, and the
// ratios.
#include "platform/os/os.h"
#include "tables/dtable.h"
#include "tables/dtable_index.h"
#include "tables/dtable_indexes.h"
#include "tables/dtable_records.h"
#include "tables/ktbl.h"
#include "tables/ktbl_testing.h"

#ifdef SKYGLASS_SQLITE_ANCHOR
#include <sqlite3.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct Path {
    Path() : held(os::TempFileName(os::TempDirectory().c_str(), "KXS")), path(held + ".t") {}
    ~Path() {
        os::RemoveFile(path.c_str());
        os::RemoveFile((path + ".KX").c_str());
        os::RemoveFile(held.c_str());
    }
    std::string held, path;
};

// A table of two Numbers (N, M) with `indexes` of: 0 none, 1 a Unique index on N, 2 that and one on M.
iref<Table> MakeTable(const std::string &path, int indexes) {
    KTBL_FieldDesc f[2] = {ktbl_testing::Field(1, "N", ktbl::kNumber, 8),
                           ktbl_testing::Field(2, "M", ktbl::kNumber, 8)};
    const KTBL_FieldDesc *fields[2] = {&f[0], &f[1]};
    std::string name = path.substr(path.find_last_of("/\\") + 1) + ".KX";
    KTBL_LinkFileDesc link = ktbl_testing::Link(ktbl::kLinkIndexFile, name.c_str());
    const KTBL_LinkFileDesc *links[1] = {&link};
    ktbl_testing::Index byN(1, "ByN", 0, {0}, ktbl::kIndexUnique), byM(2, "ByM", 0, {1});
    const KTBL_IndexDesc *x[2] = {&byN.Desc(), &byM.Desc()};
    if (indexes == 0)
        return CreateTable(nullptr, path.c_str(), 0, fields, 2, nullptr, 0, nullptr, 0);
    return CreateTable(nullptr, path.c_str(), 0, fields, 2, links, 1, x, static_cast<uint32_t>(indexes));
}

// Rows N = a scrambled 0..n-1, M = N mod 1000, written past the indexes.
void FillRows(Table &table, uint32_t n) {
    auto &d = static_cast<DTable &>(table);
    std::vector<uint8_t> rows(size_t(n) * d.RecordLength());
    for (uint32_t i = 0; i < n; ++i) {
        double v = double((uint64_t(i) * 2654435761u) % n), m = double(uint64_t(v) % 1000);
        std::memcpy(&rows[size_t(i) * d.RecordLength()], &v, 8);
        std::memcpy(&rows[size_t(i) * d.RecordLength() + 8], &m, 8);
    }
    d.File().Seek(static_cast<int64_t>(d.RecordPosition(1)));
    d.File().Write(rows.data(), static_cast<uint32_t>(rows.size()));
}

bool SetValues(Table::Record &r, double n, double m) {
    return r.Fields()->ItemById(1)->SetText(std::to_string(n).c_str()) &&
           r.Fields()->ItemById(2)->SetText(std::to_string(m).c_str());
}

#ifdef SKYGLASS_SQLITE_ANCHOR
struct Sqlite {
    double createIndex = 0, lookup = 0, insert = 0;
};
Sqlite SqliteAnchor(uint32_t n, uint32_t lookups, uint32_t inserts) {
    Sqlite s;
    Path p;
    sqlite3 *db = nullptr;
    sqlite3_open(p.path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE t(n REAL, m REAL)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &ins, nullptr);
    for (uint32_t i = 0; i < n; ++i) {
        double v = double((uint64_t(i) * 2654435761u) % n);
        sqlite3_bind_double(ins, 1, v);
        sqlite3_bind_double(ins, 2, double(uint64_t(v) % 1000));
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    double t0 = Now();
    sqlite3_exec(db, "CREATE INDEX byn ON t(n)", nullptr, nullptr, nullptr);
    s.createIndex = Now() - t0;
    sqlite3_stmt *find = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM t WHERE n = ?", -1, &find, nullptr);
    t0 = Now();
    for (uint32_t i = 0; i < lookups; ++i) {
        sqlite3_bind_double(find, 1, double((uint64_t(i) * 7919) % n));
        sqlite3_step(find);
        sqlite3_reset(find);
    }
    s.lookup = (Now() - t0) / lookups;
    sqlite3_exec(db, "CREATE INDEX bym ON t(m)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    t0 = Now();
    for (uint32_t i = 0; i < inserts; ++i) {
        sqlite3_bind_double(ins, 1, double(n + i));
        sqlite3_bind_double(ins, 2, double(i % 1000));
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    s.insert = (Now() - t0) / inserts;
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(ins);
    sqlite3_finalize(find);
    sqlite3_close(db);
    return s;
}
#endif

// File system calls of every kind the OS layer counts, so far.
uint64_t Calls() {
    uint64_t n = 0;
    for (int k = 0; k < static_cast<int>(os::FileCall::Count); ++k)
        n += os::FileCalls(static_cast<os::FileCall>(k));
    return n;
}

struct Timing {
    double seconds; // per operation
    double calls;   // per operation
};

// The store of `count` new records into a table of `base` records with `indexes`, the second key spread over
// the first's range so that stores land all over the second tree.
Timing StoreTime(int indexes, uint32_t base, uint32_t count) {
    Path p;
    iref<Table> table = MakeTable(p.path, indexes);
    if (!table)
        return {-1, 0};
    FillRows(*table, base);
    if (indexes)
        table->Indexes()->Rebuild();
    double t0 = Now();
    uint64_t c0 = Calls();
    for (uint32_t i = 0; i < count; ++i) {
        iref<Table::Record> r = table->Records()->Append();
        if (!SetValues(*r, double(base + i), double(i % 1000)) || !r->Store())
            return {-1, 0};
    }
    return {(Now() - t0) / count, double(Calls() - c0) / count};
}

} // namespace

int main(int argc, char **argv) {
#ifdef _WIN32
    uint32_t n = 100000;
#else
    uint32_t n = 1000000;
#endif
    if (argc > 1)
        n = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const uint32_t lookups = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 2000,
                   inserts = 2000;

    Path p;
    iref<Table> table = MakeTable(p.path, 1);
    if (!table) {
        std::printf("could not create the table\n");
        return 1;
    }
    FillRows(*table, n);
    double t0 = Now();
    bool rebuilt = table->Indexes()->Rebuild();
    double rebuild = Now() - t0;
    auto &index = static_cast<DTable &>(*table).IndexesOfTable().IndexAt(0);
    iref<Table::Record> key = table->Records()->Blank();
    t0 = Now();
    uint64_t c0 = Calls();
    int64_t found = 0;
    for (uint32_t i = 0; i < lookups; ++i) {
        double v = double((uint64_t(i) * 7919) % n);
        std::memcpy(static_cast<DTable::Record *>(key.Get())->Buffer().Data(), &v, 8);
        found += index.PositionOfRecord(key.Get()) > 0;
    }
    double lookup = (Now() - t0) / lookups, lookupCalls = double(Calls() - c0) / lookups;
    table = iref<Table>();
    Timing store2 = StoreTime(2, n, inserts), store0 = StoreTime(0, n, inserts);

    std::printf("records: %u\n", n);
    std::printf("rebuild, one Number index:      %10.3f s%s\n", rebuild, rebuilt ? "" : " (failed)");
    std::printf("keyed lookup:                   %10.2f us, %.1f file calls (%lld of %u found)\n", lookup * 1e6,
                lookupCalls, (long long)found, lookups);
    std::printf("store, two indexes:             %10.2f us, %.1f file calls\n", store2.seconds * 1e6, store2.calls);
    std::printf("store, no index:                %10.2f us, %.1f file calls (ratio %.1f)\n", store0.seconds * 1e6,
                store0.calls, store2.seconds / store0.seconds);
#ifdef SKYGLASS_SQLITE_ANCHOR
    Sqlite s = SqliteAnchor(n, lookups, inserts);
    std::printf("SQLite CREATE INDEX:            %10.3f s   rebuild ratio %.1f (target at most 2)\n", s.createIndex,
                rebuild / s.createIndex);
    std::printf("SQLite keyed lookup:            %10.2f us  lookup ratio %.2f (target at most 1.5)\n", s.lookup * 1e6,
                lookup / s.lookup);
    std::printf("SQLite insert, two indexes:     %10.2f us  store ratio %.1f (one transaction; target at most 10)\n",
                s.insert * 1e6, store2.seconds / s.insert);
#endif
    return 0;
}
