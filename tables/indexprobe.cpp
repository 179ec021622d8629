// A second process for the index file's lock tests.
//   indexprobe alloc TABLE COUNT OUT
//       opens the table, takes the index file's nested lock COUNT times, allocating one page each time, and
//       writes the pages it got to OUT, one per line. Exit code 0, or 1xx when the table or its lock failed (106:
//       the engine's I/O failure).
//   indexprobe store TABLE WRITER COUNT
//       on a table with Integer fields 1 (A, in a Unique index) and 2 (B): appends COUNT records with
//       A = WRITER * 1000000 + i, and after each append stores one of its own earlier records again with a new
//       A (+ 500000) and B. Exit code 0, or 2xx at the first failed store (206: the engine's I/O failure).
#include "tables/dtable.h"
#include "tables/dtable_indexes.h"
#include "tables/dtable_records.h"
#include "tables/ktbl.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Alloc(char **argv) {
    iref<Table> table = OpenTable(nullptr, argv[2], ktbl::kNoUser);
    if (!table)
        return 101;
    DTable::IndexesCollection::IndexFile *file = static_cast<DTable *>(table.Get())->IndexesOfTable().FileObject();
    if (!file)
        return 102;
    int count = std::atoi(argv[3]);
    std::vector<uint32_t> pages;
    for (int i = 0; i < count; ++i) {
        if (!file->Lock(true))
            return 103;
        pages.push_back(file->AllocatePage(nullptr));
        if (!file->Unlock())
            return 104;
    }
    FILE *out = std::fopen(argv[4], "w");
    if (!out)
        return 105;
    for (uint32_t p : pages)
        std::fprintf(out, "%u\n", p);
    std::fclose(out);
    return 0;
}

bool SetKey(Table::Record &r, long a, long b) {
    return r.Fields()->ItemById(1)->SetText(std::to_string(a).c_str()) &&
           r.Fields()->ItemById(2)->SetText(std::to_string(b).c_str());
}

int Store(char **argv) {
    iref<Table> table = OpenTable(nullptr, argv[2], ktbl::kNoUser);
    if (!table)
        return 201;
    long writer = std::atol(argv[3]);
    int count = std::atoi(argv[4]);
    std::vector<uint32_t> mine;
    std::vector<bool> moved;
    uint32_t seed = static_cast<uint32_t>(writer) * 2654435761u;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int i = 0; i < count; ++i) {
        iref<Table::Record> r = table->Records()->Append();
        if (!SetKey(*r, writer * 1000000 + i, long(next() % 13)) || !r->Store())
            return 202;
        mine.push_back(static_cast<DTable::Record *>(r.Get())->Number());
        moved.push_back(false);
        size_t k = next() % mine.size();
        iref<Table::Record> old = table->Records()->Item(mine[k]);
        if (!old)
            return 203;
        long a = writer * 1000000 + long(k) + (moved[k] ? 0 : 500000);
        moved[k] = !moved[k];
        if (!SetKey(*old, a, long(next() % 13)) || !old->Store())
            return 204;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    int result = 0;
    if (argc >= 5 && std::string(argv[1]) == "store")
        return WithoutIOFailure([&]() { return (result = Store(argv)), true; }) ? result : 206;
    if (argc < 5 || std::string(argv[1]) != "alloc")
        return 100;
    // The engine's I/O failure: exit code 106.
    return WithoutIOFailure([&]() { return (result = Alloc(argv)), true; }) ? result : 106;
}
