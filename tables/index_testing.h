#pragma once
// Helpers for the index engine's tests: a table with an index file beside it, records written byte by byte, and
// trees written page by page into the index file (so that searches and checks can be tried on exact shapes).
#include "tables/dtable.h"
#include "tables/dtable_index.h"
#include "tables/dtable_indexes.h"
#include "tables/dtable_records.h"
#include "tables/index_files.h"
#include "tables/ktbl.h"
#include "tables/table_testing.h"

#include <cstring>
#include <string>
#include <vector>

namespace index_testing {

// A table with the given fields and indexes whose index file is the table's path followed by ".KX".
struct KeyedTable {
    KeyedTable(const std::vector<KTBL_FieldDesc> &fields, std::vector<ktbl_testing::Index> indexes,
               uint32_t flags = 0) {
        std::vector<const KTBL_FieldDesc *> f;
        for (const KTBL_FieldDesc &d : fields)
            f.push_back(&d);
        std::string name = temp.path.substr(temp.path.find_last_of("/\\") + 1) + ".KX";
        link = ktbl_testing::Link(ktbl::kLinkIndexFile, name.c_str());
        const KTBL_LinkFileDesc *links[1] = {&link};
        std::vector<const KTBL_IndexDesc *> x;
        for (ktbl_testing::Index &i : indexes)
            x.push_back(&i.Desc());
        table = CreateTable(nullptr, temp.path.c_str(), flags, f.data(), static_cast<uint32_t>(f.size()), links, 1,
                            x.data(), static_cast<uint32_t>(x.size()));
    }
    ~KeyedTable() {
        table = iref<Table>();
        os::RemoveFile(IndexPath().c_str());
    }
    std::string IndexPath() const { return temp.path + ".KX"; }
    // Closes the table, gives it a fresh (empty) index file of `pageSize` and opens it again.
    bool Repage(uint32_t pageSize) {
        TableStructure s = D().Structure();
        table = iref<Table>();
        KX_Params params = {32, 1, 1, pageSize, 0, 0, 0, 0};
        delete CreateIndexFile(nullptr, temp.path.c_str(), ktbl::kNewIndexFile, s.links, s.indexes, &params);
        table = OpenTable(nullptr, temp.path.c_str(), ktbl::kNoUser);
        return table && File().PageSize() == pageSize;
    }
    DTable &D() const { return *static_cast<DTable *>(table.Get()); }
    DTable::IndexesCollection &Indexes() const { return D().IndexesOfTable(); }
    DTable::IndexesCollection::Index &Index(uint32_t i = 0) const { return Indexes().IndexAt(i); }
    DTable::IndexesCollection::IndexFile &File() const { return *Indexes().FileObject(); }

    // Appends a record whose field `ordinal` (1-based) holds `bytes` (the rest zeros); its number.
    uint32_t Append(uint32_t ordinal, const void *bytes, size_t n) { return Append({{ordinal, Bytes(bytes, n)}}); }
    uint32_t Append(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> &values) {
        iref<Table::Record> r = table->Records()->Append();
        auto *record = static_cast<DTable::Record *>(r.Get());
        for (const auto &v : values)
            std::memcpy(record->Buffer().Data() + D().Layout().Offset(v.first - 1), v.second.data(), v.second.size());
        if (!indexing) {
            // The row alone, past the indexes (for tests that write the trees themselves).
            uint32_t n = table->Records()->Count() + 1;
            D().File().Seek(static_cast<int64_t>(D().RecordPosition(n)));
            return D().File().Write(record->Buffer().Data(), D().RecordLength()) == D().RecordLength() ? n : 0;
        }
        if (!r->Store())
            return 0;
        return record->Number();
    }
    template <class T> uint32_t AppendValue(uint32_t ordinal, T value) { return Append(ordinal, &value, sizeof value); }
    static std::vector<uint8_t> Bytes(const void *p, size_t n) {
        const auto *b = static_cast<const uint8_t *>(p);
        return std::vector<uint8_t>(b, b + n);
    }

    table_testing::TempPath temp;
    // Cleared: Append writes rows without touching the indexes.
    bool indexing = true;
    KTBL_LinkFileDesc link;
    iref<Table> table;
};

// Fields A and B (Integer); "ByAB" (Unique, A then B) and "ByB" (B only, many equal keys), on pages of `pageSize`.
struct PairTable : KeyedTable {
    explicit PairTable(uint32_t pageSize = 2048)
        : KeyedTable({ktbl_testing::Field(1, "A", ktbl::kNumber, 4, ktbl::kNumberInteger),
                      ktbl_testing::Field(2, "B", ktbl::kNumber, 4, ktbl::kNumberInteger)},
                     {{1, "ByAB", 0, {0, 1}, ktbl::kIndexUnique}, {2, "ByB", 0, {1}}}) {
        if (table && pageSize != 2048)
            Repage(pageSize);
    }
};

// A record's A and B (a PairTable's).
inline bool SetPair(Table::Record &r, int a, int b) {
    return table_testing::Set(r, 1, std::to_string(a)) && table_testing::Set(r, 2, std::to_string(b));
}

// Writes pages straight into an index file, inside its write lock.
struct TreeWriter {
    explicit TreeWriter(DTable::IndexesCollection::IndexFile &file) : file(file), locked(file.Lock(true)) {}
    ~TreeWriter() {
        if (locked)
            file.Unlock();
    }

    // A leaf holding `items`; its descriptor (page allocated).
    KX_PageDesc Leaf(const std::vector<uint32_t> &items) {
        std::vector<uint8_t> page(file.PageSize(), 0);
        std::memcpy(page.data(), items.data(), 4 * items.size());
        KX_PageDesc d = {items.empty() ? 0 : items.front(), static_cast<uint32_t>(items.size()),
                         items.empty() ? 0 : items.back(), file.AllocatePage(nullptr)};
        file.WritePage(d.page, page.data());
        return d;
    }
    // A directory over `entries`; its descriptor.
    KX_PageDesc Directory(const std::vector<KX_PageDesc> &entries) {
        std::vector<uint8_t> page(file.PageSize(), 0);
        std::memcpy(page.data(), entries.data(), 16 * entries.size());
        uint32_t count = 0;
        for (const KX_PageDesc &e : entries)
            count += e.itemCount;
        KX_PageDesc d = {entries.empty() ? 0 : entries.front().firstItem, count, static_cast<uint32_t>(entries.size()),
                         file.AllocatePage(nullptr)};
        file.WritePage(d.page, page.data());
        return d;
    }
    // Makes `root` (of `depth`) the root of the index whose header page is `headerPage`.
    void SetRoot(uint32_t headerPage, const KX_PageDesc &root, uint32_t depth) {
        std::vector<uint8_t> page(file.PageSize(), 0);
        file.ReadPage(headerPage, page.data());
        auto *h = reinterpret_cast<KX_IndexHeader *>(page.data());
        h->root = root;
        h->depth = depth;
        file.WritePage(headerPage, page.data());
    }
    // Overwrites one u32 of a page.
    void Poke(uint32_t page, uint32_t offset, uint32_t value) {
        std::vector<uint8_t> bytes(file.PageSize(), 0);
        file.ReadPage(page, bytes.data());
        std::memcpy(bytes.data() + offset, &value, 4);
        file.WritePage(page, bytes.data());
    }

    DTable::IndexesCollection::IndexFile &file;
    bool locked;
};

} // namespace index_testing
