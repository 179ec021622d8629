#include "tables/index_walk.h"

#include "tables/dtable_index.h"
#include "tables/indexing/items_array_frame.h"

#include <cstring>

using Index = DTable::IndexesCollection::Index;

namespace {
// One child of a directory for the length of a scope, released unchanged (also when a check raises).
class HeldChild {
  public:
    HeldChild(DirectoryFrame &parent, uint32_t i) : parent(parent), child(parent.Child(i)) {}
    ~HeldChild() { parent.ReleaseChild(child, false, false); }
    HeldChild(const HeldChild &) = delete;
    HeldChild &operator=(const HeldChild &) = delete;
    DataPageFrame *Get() const { return child; }

  private:
    DirectoryFrame &parent;
    DataPageFrame *child;
};
} // namespace

void IndexWalk::Restart() {
    leaves.clear();
    stepAt = -1;
    rowAt = -1;
}

void IndexWalk::CheckPage(uint32_t page) {
    auto *file = static_cast<DTable::IndexesCollection::IndexFile *>(index->File());
    const KX_Params &params = file->Params();
    bool header =
        page < kx::HeaderPages(params.pageSize, params.size) || page - params.firstIndexPage < params.indexCount;
    bool free = params.freeListHead < params.pageCount && page == params.freeListHead;
    if (header || free)
        file->Corrupted();
}

uint32_t IndexWalk::Descend(DirectoryFrame &dir, uint64_t p, uint64_t base, Leaf *leaf, std::vector<uint32_t> *more,
                            uint32_t most) {
    const KX_PageDesc &d = dir.Desc();
    if (!dir.Sound() || p >= d.itemCount)
        return kx::kNoItem;
    IndexFile *file = index->File();
    CheckPage(dir.Page());
    if (d.lastOrEntries > dir.Capacity())
        file->Corrupted();
    uint32_t n = dir.Count();
    uint64_t sum = 0, before = 0;
    int64_t at = -1;
    for (uint32_t i = 0; i < n; ++i) {
        if (at < 0 && p < sum + dir.Entry(i).itemCount) {
            at = i;
            before = sum;
        }
        sum += dir.Entry(i).itemCount;
    }
    if (sum != d.itemCount || at < 0 || dir.Entry(0).firstItem != d.firstItem)
        file->Corrupted();
    HeldChild child(dir, static_cast<uint32_t>(at));
    if (dir.Depth() > 1)
        return Descend(*static_cast<DirectoryFrame *>(child.Get()), p - before, base + before, leaf, more, most);
    auto *items = static_cast<ItemsArrayFrame *>(child.Get());
    const KX_PageDesc &e = items->Desc();
    CheckPage(items->Page());
    if (e.itemCount > items->Capacity() || items->Item(0) != e.firstItem ||
        items->Item(e.itemCount - 1) != e.lastOrEntries)
        file->Corrupted();
    leaf->page = items->Page();
    leaf->start = base + before;
    uint32_t k = static_cast<uint32_t>(p - before);
    for (uint32_t j = k; more && j < e.itemCount && j - k < most; ++j)
        more->push_back(items->Item(j));
    return items->Item(k);
}

uint32_t IndexWalk::ItemAt(DirectoryFrame &root, uint64_t p) {
    // A step of the record-by-record walk: no vector made for each.
    one.clear();
    return ItemsAt(root, p, 1, one) ? one[0] : kx::kNoItem;
}

uint32_t IndexWalk::ItemsAt(DirectoryFrame &root, uint64_t p, uint32_t most, std::vector<uint32_t> &out) {
    Leaf leaf{};
    size_t had = out.size();
    if (most == 0 || Descend(root, p, 0, &leaf, &out, most) == kx::kNoItem) {
        out.resize(had);
        return 0;
    }
    uint32_t got = static_cast<uint32_t>(out.size() - had);
    // A walk goes one position at a time; anything else starts a new one.
    if (stepAt < 0 || (uint64_t(stepAt) + 1 != p && uint64_t(stepAt) != p + 1 && uint64_t(stepAt) != p))
        Restart();
    stepAt = static_cast<int64_t>(p + got - 1);
    auto met = leaves.find(leaf.page);
    if (met == leaves.end()) {
        leaves.emplace(leaf.page, leaf.start);
    } else if (met->second != leaf.start) {
        // Met before at other positions: in one tree (under this lock) a leaf named by two entries; otherwise the
        // tree changed between the steps, and the walk starts again here.
        Leaf earlier{};
        if (Descend(root, met->second, 0, &earlier) != kx::kNoItem && earlier.page == leaf.page &&
            earlier.start == met->second)
            index->File()->Corrupted();
        Restart();
        stepAt = static_cast<int64_t>(p + got - 1);
        leaves.emplace(leaf.page, leaf.start);
    }
    return got;
}

int IndexWalk::Order(uint32_t a, const uint8_t *x, uint32_t b, const uint8_t *y) {
    int c = index->CompareRows(x, y, Index::kToTheEnd);
    // Record numbers make every item of a non-unique index distinct.
    if (c == 0 && !index->IsUnique())
        c = a < b ? -1 : a > b ? 1 : 0;
    return c;
}

void IndexWalk::Row(uint64_t p, uint32_t item, const uint8_t *bytes) {
    size_t length = index->Owner()->RecordLength();
    bool forward = rowAt >= 0 && uint64_t(rowAt) + 1 == p;
    bool back = rowAt >= 0 && uint64_t(rowAt) == p + 1;
    if (forward || back) {
        int c = forward ? Order(rowItem, row.data(), item, bytes) : Order(item, bytes, rowItem, row.data());
        if (c >= 0) {
            // Out of order (or the same item twice): looked at again under one lock, where neither the tree nor
            // the rows can change (every store holds that lock).
            Index::RootRef ref(index, false);
            if (ref.Root()) {
                uint64_t first = forward ? p - 1 : p;
                uint32_t a = ref.Root()->ItemAt(first), b = ref.Root()->ItemAt(first + 1);
                if (a != kx::kNoItem && b != kx::kNoItem) {
                    // The whole key, also for a range (whose own comparison may count fewer fields).
                    iref<Table::Record> x = index->RecordOf(a), y = index->RecordOf(b);
                    if (Order(a, static_cast<DTable::Record *>(x.Get())->Buffer().Data(), b,
                              static_cast<DTable::Record *>(y.Get())->Buffer().Data()) >= 0)
                        index->File()->Corrupted();
                }
            }
            // The tree changed between the steps: the walk goes on from here.
            leaves.clear();
        }
    }
    rowAt = static_cast<int64_t>(p);
    rowItem = item;
    row.assign(bytes, bytes + length);
}
