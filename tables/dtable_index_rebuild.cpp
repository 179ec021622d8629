// The rebuild in one pass: the rows are read once into memory (the index file's write lock keeps every store out
// meanwhile), each index's record numbers are sorted there by their keys, and the trees are written bottom-up
// from full leaves. The result is the record-by-record rebuild's: the same records in the same order, the first
// record of a Unique key winning.
#include "tables/dtable_index.h"
#include "tables/dtable_indexes.h"
#include "tables/dtable_records.h"
#include "tables/index_fields.h"
#include "tables/indexing/items_array_frame.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

void DTable::IndexesCollection::Index::BuildTree(const std::vector<uint32_t> &items) {
    // An empty index keeps no tree, as after a record-by-record rebuild of no records.
    if (items.empty())
        return;
    RootRef ref(this, true);
    if (!ref.Root())
        return;
    const uint32_t leafCap = file->PageSize() / 4, dirCap = file->PageSize() / 16;
    std::vector<KX_PageDesc> level;
    for (size_t at = 0; at < items.size(); at += leafCap) {
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(leafCap, items.size() - at));
        ItemsArrayFrame leaf(this);
        leaf.InsertSlots(&items[at], 0, n);
        file->AllocatePage(&leaf);
        leaf.Write();
        level.push_back(leaf.Desc());
    }
    uint32_t depth = 1;
    while (level.size() > dirCap) {
        std::vector<KX_PageDesc> up;
        for (size_t at = 0; at < level.size(); at += dirCap) {
            uint32_t n = static_cast<uint32_t>(std::min<size_t>(dirCap, level.size() - at));
            DirectoryFrame dir(this, depth);
            dir.InsertSlots(&level[at], 0, n);
            file->AllocatePage(&dir);
            dir.Write();
            up.push_back(dir.Desc());
        }
        level.swap(up);
        ++depth;
    }
    if (depth == 1) {
        ref.Root()->InsertSlots(level.data(), 0, static_cast<uint32_t>(level.size()));
    } else {
        // The empty root the reference made cannot change its depth: a new one takes its place.
        uint32_t old = ref.Root()->Page();
        iref<DirectoryFrame> root(new DirectoryFrame(this, depth));
        root->InsertSlots(level.data(), 0, static_cast<uint32_t>(level.size()));
        file->AllocatePage(root.Get());
        root->Write();
        ref.SetRoot(root);
        file->FreePage(old);
    }
    ref.Finish();
}

bool DTable::IndexesCollection::RebuildInMemory() {
    uint32_t uniques = 0;
    for (uint32_t i = 0; i < IndexCount(); ++i)
        uniques += IndexAt(i).IsUnique() ? 1 : 0;
    // With two Unique indexes a record left out by one is missing from the other too: kept record by record.
    if (uniques > 1)
        return false;
    std::vector<uint8_t> rows;
    if (!ReadRows(rows, 0))
        return false;
    uint32_t n = static_cast<uint32_t>(rows.size() / table->RecordLength());
    SortedRows sorted = SortRows(rows.data(), n);
    BuildTrees(sorted, n + 1);
    return true;
}

using Index = DTable::IndexesCollection::Index;

namespace {

// The sort keys of one text key field for rows 1..n, made once per row: comparing two keys' bytes costs less
// than comparing the texts (on Windows each comparison is a locale-aware call).
class TextKeys {
  public:
    // Empty (Usable() false) when some row's key could not be made.
    TextKeys(Index::TextIndexField &field, const uint8_t *rows, uint32_t n, uint32_t r)
        : descending(field.Descending()) {
        spans.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            size_t at = bytes.size();
            if (!field.AppendSortKey(rows + size_t(i) * r + field.Offset(), bytes)) {
                spans.clear();
                bytes.clear();
                return;
            }
            spans.push_back({at, bytes.size() - at});
        }
        usable = true;
    }
    bool Usable() const { return usable; }
    // The order of rows a and b (1-based) on this field.
    int Compare(uint32_t a, uint32_t b) const {
        const Span &x = spans[a - 1], &y = spans[b - 1];
        int c = std::memcmp(bytes.data() + x.at, bytes.data() + y.at, std::min(x.length, y.length));
        if (c == 0)
            c = x.length < y.length ? -1 : x.length > y.length ? 1 : 0;
        else
            c = c < 0 ? -1 : 1;
        return descending ? -c : c;
    }

  private:
    struct Span {
        size_t at, length;
    };
    std::string bytes;
    std::vector<Span> spans;
    bool descending;
    bool usable = false;
};

} // namespace

DTable::IndexesCollection::SortedRows DTable::IndexesCollection::SortRows(const uint8_t *rows, uint32_t n) {
    const uint32_t r = table->RecordLength();
    SortedRows s;
    std::vector<uint32_t> all(n);
    for (uint32_t i = 0; i < n; ++i)
        all[i] = i + 1;
    s.items.assign(IndexCount(), all);
    s.left.assign(size_t(n) + 1, false);
    for (uint32_t i = 0; i < IndexCount(); ++i) {
        Index &index = IndexAt(i);
        std::vector<std::unique_ptr<TextKeys>> keys(index.KeyFieldCount());
        for (uint32_t k = 0; k < index.KeyFieldCount(); ++k)
            if (auto *text = dynamic_cast<Index::TextIndexField *>(&index.KeyField(k))) {
                keys[k].reset(new TextKeys(*text, rows, n, r));
                if (!keys[k]->Usable())
                    keys[k].reset();
            }
        auto compare = [rows, r, &index, &keys](uint32_t a, uint32_t b) {
            const uint8_t *x = rows + size_t(a - 1) * r, *y = rows + size_t(b - 1) * r;
            for (uint32_t k = 0; k < index.KeyFieldCount(); ++k) {
                Index::IndexField &f = index.KeyField(k);
                int c = keys[k] ? keys[k]->Compare(a, b) : f.Compare(x + f.Offset(), y + f.Offset());
                if (c != 0)
                    return c;
            }
            return 0;
        };
        // Stable: equal keys keep the record-number order that breaks their ties.
        std::stable_sort(s.items[i].begin(), s.items[i].end(),
                         [&compare](uint32_t a, uint32_t b) { return compare(a, b) < 0; });
        if (index.IsUnique())
            for (size_t k = 1; k < s.items[i].size(); ++k)
                if (compare(s.items[i][k - 1], s.items[i][k]) == 0)
                    s.left[s.items[i][k]] = true;
    }
    return s;
}

void DTable::IndexesCollection::BuildTrees(SortedRows &sorted, uint32_t limit) {
    for (uint32_t i = 0; i < IndexCount(); ++i) {
        std::vector<uint32_t> &items = sorted.items[i];
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&sorted, limit](uint32_t x) { return x >= limit || sorted.left[x]; }),
                    items.end());
        IndexAt(i).BuildTree(items);
    }
}

bool DTable::IndexesCollection::ReadRows(std::vector<uint8_t> &rows, uint64_t more) {
    uint32_t n = table->Records()->Count();
    const uint32_t r = table->RecordLength();
    if ((uint64_t(n) + more) * r > kMaxBulkBytes)
        return false;
    rows.assign(size_t(n) * r, 0);
    if (n == 0)
        return true;
    iref<FileLocker> lock = table->LockRecords(1, DFile::kToTheEnd);
    if (!table->LockHeld(lock))
        return false;
    int64_t at = static_cast<int64_t>(table->RecordPosition(1));
    if (table->File().Seek(at) != at)
        return false;
    // A file that shrank meanwhile: the rows read are the table.
    uint32_t got = table->File().Read(rows.data(), static_cast<uint32_t>(rows.size()));
    rows.resize(size_t(got / r) * r);
    return true;
}
