// Fuzzing the index file with whole file images beside a fixed table: the opener validates the file and either
// leaves the table without its index file or opens it; then the check, searches and positional access run over
// every index. A damaged file may only end in IndexCorrupted, -1 or an empty result.
#include "appframe/vtfile/fileexceptions.h"
#include "tables/fuzz/kx_fuzz_table.h"

#include <cstdlib>

namespace {

index_testing::KeyedTable *Fixed() {
    static std::unique_ptr<index_testing::KeyedTable> table = [] {
        std::unique_ptr<index_testing::KeyedTable> t = kx_fuzz::MakeTable();
        if (!t)
            std::abort();
        t->table = iref<Table>(); // reopened for every input
        return t;
    }();
    return table.get();
}

void Walk(DTable &table) {
    DTable::IndexesCollection &indexes = table.IndexesOfTable();
    try {
        indexes.Check();
    } catch (const IndexCorrupted &) {
    }
    for (uint32_t i = 0; i < indexes.IndexCount(); ++i) {
        DTable::IndexesCollection::Index &index = indexes.IndexAt(i);
        try {
            uint32_t n = index.ItemCount();
            (void)index.ItemAt(1);
            (void)index.ItemAt(n);
            (void)index.ItemAt(n + 1);
            for (uint32_t r = 1; r <= 11; ++r)
                (void)index.PositionOfItem(r);
            if (iref<Table::Record> record = table.Records()->Item(3))
                (void)index.PositionOfRecord(record.Get());
        } catch (const IndexCorrupted &) {
        }
        try {
            // Reading in index order, forwards and back: a damaged walk may only end in IndexCorrupted.
            Table::RecordsCollection *ordered = index.Records();
            uint32_t steps = 0;
            for (iref<Table::Record> r = ordered->First(); r && steps < 64; r = r->Next())
                ++steps;
            for (iref<Table::Record> r = ordered->Last(); r && steps < 128; r = r->Prev())
                ++steps;
        } catch (const IndexCorrupted &) {
        }
        try {
            // A write gives an index without a tree its root: allocation over a damaged parameter block.
            DTable::IndexesCollection::Index::RootRef ref(&index, true);
        } catch (const IndexCorrupted &) {
        }
        // Tree updates over the damaged tree: inserts, re-placing, removals and renumbering.
        try {
            for (uint32_t r = 1; r <= 10; ++r)
                (void)index.InsertItem(r);
            if (iref<Table::Record> record = table.Records()->Item(2))
                (void)index.Update(1, record.Get());
            for (uint32_t r : {10u, 7u, 4u, 1u})
                (void)index.RemoveItem(r);
            index.Renumber(5, 1);
            index.Renumber(6, -1);
        } catch (const IndexCorrupted &) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    index_testing::KeyedTable *fixed = Fixed();
    if (!kx_fuzz::WriteFile(fixed->IndexPath(), data, size))
        std::abort();
    iref<Table> table = OpenTable(nullptr, fixed->temp.path.c_str(), ktbl::kNoUser);
    if (!table)
        std::abort(); // the table itself is sound: only its index file may be refused
    Walk(*static_cast<DTable *>(table.Get()));
    return 0;
}
