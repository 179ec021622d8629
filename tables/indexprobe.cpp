// A second process for the index file's lock tests.
//   indexprobe alloc TABLE COUNT OUT
//       opens the table, takes the index file's nested lock COUNT times, allocating one page each time, and
//       writes the pages it got to OUT, one per line. Exit code 0, or 1xx when the table or its lock failed (106:
//       the engine's I/O failure).
#include "tables/dtable.h"
#include "tables/dtable_indexes.h"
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

} // namespace

int main(int argc, char **argv) {
    if (argc < 5 || std::string(argv[1]) != "alloc")
        return 100;
    int result = 0;
    // The engine's I/O failure: exit code 106.
    return WithoutIOFailure([&]() { return (result = Alloc(argv)), true; }) ? result : 106;
}
