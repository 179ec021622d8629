/*
 * Searches, edits and checks a directory page, which holds one descriptor per child of an index
 * tree. A search picks a child by comparing first items, loads it through ChildUse and lets it
 * search its own subtree; positions are then shifted by the item counts of the entries before it.
 * A child frame works on a copy of its entry, and a changed copy is carried back when the last use
 * is released, which keeps item totals and first items in step up the tree.
 */
#include "tables/indexing/directory_frame.h"

#include "tables/indexing/items_array_frame.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace {
// Holds one child for the length of a scope, releasing it unchanged on the way out (also when a check raises).
class ChildUse {
  public:
    ChildUse(DirectoryFrame *parent, uint32_t i) : parent(parent), child(parent->Child(i)) {}
    ~ChildUse() { parent->ReleaseChild(child, false, false); }
    ChildUse(const ChildUse &) = delete;
    ChildUse &operator=(const ChildUse &) = delete;
    DataPageFrame *operator->() const { return child; }
    DataPageFrame *Get() const { return child; }

  private:
    DirectoryFrame *parent;
    DataPageFrame *child;
};
} // namespace

DirectoryFrame::~DirectoryFrame() {
    // Frames still here are deleted without a flush, so their unsaved changes are lost.
    for (int i = 0; i < children.Count(); ++i)
        delete children[i]->value.frame;
}

uint32_t DirectoryFrame::Count() { return std::min(desc.lastOrEntries, Capacity()); }

DirectoryFrame::ChildInfo *DirectoryFrame::Cached(uint32_t page) { return children.Find(page); }

void DirectoryFrame::Uncache(uint32_t page) {
    for (int i = 0; i < children.Count(); ++i)
        if (children[i]->key == page) {
            children.Delete(i, 1);
            return;
        }
}

// The cache is keyed by page number, not by slot, so a loaded child is still found after its entry
// has moved.
DataPageFrame *DirectoryFrame::Child(uint32_t i) {
    KX_PageDesc &entry = Entry(i);
    if (ChildInfo *info = Cached(entry.page)) {
        ++info->uses;
        return info->frame;
    }
    DataPageFrame *frame;
    if (depth == 1)
        frame = new ItemsArrayFrame(index, &entry);
    else
        frame = new DirectoryFrame(index, depth - 1, &entry);
    // The entry is copied as it is now, so that ReleaseChild can tell whether the child's
    // descriptor has changed since.
    children.Add(entry.page, ChildInfo{1, entry, frame});
    return frame;
}

void DirectoryFrame::ReleaseChild(DataPageFrame *child, bool freePage, bool nested) {
    uint32_t page = child->Page();
    ChildInfo *info = Cached(page);
    if (!info || info->frame != child)
        return;
    if (--info->uses > 0)
        return;
    if (std::memcmp(&child->Desc(), &info->loaded, sizeof(KX_PageDesc)) != 0) {
        uint32_t count = Count();
        // The slot is looked up again by page number, since entries may have moved while the child
        // was in use.
        for (uint32_t i = 0; i < count; ++i) {
            if (Entry(i).page != page)
                continue;
            if (child->Desc().itemCount > 0) {
                // Needs the old count, so it comes before the entry is overwritten. Unsigned
                // wrapping gives the right total when a child shrinks: from 5 items to 3 it adds 3
                // - 5, which lowers the total by 2.
                desc.itemCount += child->Desc().itemCount - Entry(i).itemCount;
                if (i == 0)
                    desc.firstItem = child->Desc().firstItem;
                Entry(i) = child->Desc();
                MarkChanged();
            } else if (!nested) {
                // RemoveSlots takes the entry's old count off the total, so no adjustment is made
                // here. With nested set, the entry of an emptied child is left as it stands.
                freePage = true;
                RemoveSlots(i, 1);
            }
            break;
        }
    }
    Uncache(page);
    if (freePage) {
        child->ClearChanged();
        file->FreePage(page);
    } else {
        child->Flush();
    }
    delete child;
}

uint64_t DirectoryFrame::ItemsBefore(uint32_t i) {
    uint64_t sum = 0;
    for (uint32_t k = 0; k < i && k < Count(); ++k)
        sum += Entry(k).itemCount;
    return sum;
}

int64_t DirectoryFrame::ChildAtPosition(uint64_t p) {
    uint64_t sum = 0;
    uint32_t count = Count();
    for (uint32_t i = 0; i < count; ++i) {
        // With counts 3 and 2, position 3 is not below 3 but is below 5, so entry 1 is chosen;
        // entries without items are passed over.
        sum += Entry(i).itemCount;
        if (sum > p)
            return i;
    }
    return -1;
}

// Narrows lo..hi towards the nearest entry whose first item is not above x. The result is a
// candidate, since that child may turn out not to hold x.
int64_t DirectoryFrame::ChildForFind(uint32_t x, bool firstMatch, bool leftmost) {
    int64_t lo = 0, hi = int64_t(Count()) - 1, result = -1;
    while (result == -1) {
        if (hi < lo)
            break;
        // The last entry left is taken without a comparison, so an x below the first item can
        // still yield entry 0.
        if (hi == lo) {
            result = lo;
            break;
        }
        int64_t mid = lo + (hi - lo) / 2;
        int c = index->Compare(x, Entry(uint32_t(mid)).firstItem);
        if (c < 0) {
            hi = mid - 1;
        } else if (mid == lo) {
            // Here two entries are left, and lo = mid would loop forever, so the upper entry's
            // first item decides between them.
            result = index->Compare(x, Entry(uint32_t(hi)).firstItem) < 0 ? lo : hi;
        } else if (firstMatch || c > 0) {
            lo = mid;
        } else if (leftmost) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return result;
}

int64_t DirectoryFrame::Find(uint32_t x, uint32_t from, uint32_t to, bool firstMatch, bool leftmost) {
    if (!Sound())
        return -1;
    int64_t i = ChildForFind(x, firstMatch, leftmost);
    if (i < 0)
        return -1;
    ChildUse child(this, uint32_t(i));
    // g converts between positions of this subtree and of the child: with g = 3 the range 0..4
    // becomes 0..1, and a hit at 1 is returned as 4.
    uint64_t g = ItemsBefore(uint32_t(i));
    // The whole range (0 to 0xFFFFFFFF) always reaches the child: for an empty first child the last slot wraps.
    uint64_t last = g + child->Count() - 1;
    int64_t h = -1;
    if (last >= from && to >= g)
        h = child->Find(x, from < g ? 0 : uint32_t(from - g), uint32_t(to - g), firstMatch, leftmost);
    return h < 0 ? -1 : int64_t(g) + h;
}

uint32_t DirectoryFrame::ItemAt(uint64_t p) {
    if (!Sound() || p >= desc.itemCount)
        return kx::kNoItem;
    uint64_t s = 0;
    uint32_t count = Count();
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t n = Entry(i).itemCount;
        if (p < s + n) {
            ChildUse child(this, i);
            return child->ItemAt(p - s);
        }
        s += n;
    }
    // Reached when the entries add up to fewer items than the directory's own count claims.
    return kx::kNoItem;
}

uint32_t DirectoryFrame::Next(uint32_t x) {
    if (!Sound())
        return kx::kNoItem;
    int64_t i = ChildForFind(x, false, true);
    if (i < 0)
        return kx::kNoItem;
    ChildUse child(this, uint32_t(i));
    return child->Next(x);
}

void DirectoryFrame::InsertSlots(const void *source, uint32_t at, uint32_t n) {
    if (n == 0)
        return;
    uint32_t count = Count();
    // Comparing n with the free slots avoids an overflow in at + n.
    if (at > count || n > Capacity() - count)
        file->Corrupted();
    std::memmove(SlotAt(at + n), SlotAt(at), 16 * size_t(count - at));
    std::memcpy(SlotAt(at), source, 16 * size_t(n));
    desc.lastOrEntries = count + n;
    for (uint32_t i = at; i < at + n; ++i)
        desc.itemCount += Entry(i).itemCount;
    if (at == 0)
        desc.firstItem = Entry(0).firstItem;
    MarkChanged();
}

void DirectoryFrame::RemoveSlots(uint32_t at, uint32_t n) {
    if (n == 0)
        return;
    uint32_t count = Count();
    if (at >= count || n > count - at)
        file->Corrupted();
    // The counts come off first, because the move below overwrites the entries.
    for (uint32_t i = at; i < at + n; ++i)
        desc.itemCount -= Entry(i).itemCount;
    std::memmove(SlotAt(at), SlotAt(at + n), 16 * size_t(count - at - n));
    desc.lastOrEntries = count - n;
    // An emptied directory keeps its old first item, having no entry to take one from.
    if (at == 0 && desc.lastOrEntries > 0)
        desc.firstItem = Entry(0).firstItem;
    MarkChanged();
}

void DirectoryFrame::CheckIn(CheckWalk &walk) {
    // The page is recorded before going down, so a descendant that names it again raises instead
    // of recursing.
    walk.Visit(Page());
    CheckPage();
    // Must precede Child, where a depth of 0 would wrap around for the next level.
    if (!Sound())
        file->Corrupted();
    uint32_t count = Count();
    if (count == 0)
        return;
    if (Entry(0).firstItem != desc.firstItem)
        file->Corrupted();
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        total += Entry(i).itemCount;
        {
            ChildUse child(this, i);
            child->CheckIn(walk);
        }
        if (i >= 1 && index->Compare(Entry(i).firstItem, Entry(i - 1).firstItem) < 0)
            file->Corrupted();
    }
    if (total != desc.itemCount)
        file->Corrupted();
}

void DirectoryFrame::Dump(std::ostream &out) {
    // The entry count is printed as stored, while the loop below stops at the clamped Count.
    out << "DirectoryFrame Page #" << Page() << " (depth " << depth << ","
        << " contains " << desc.lastOrEntries << " entries,"
        << " root for " << desc.itemCount << " items)\n";
    out << "First item: ";
    index->PrintItem(out, desc.firstItem);
    for (uint32_t i = 0; i < Count(); ++i) {
        out << "\n";
        DumpSlot(out, i);
    }
    out << "\n";
}

void DirectoryFrame::DumpSlot(std::ostream &out, uint32_t i) {
    const KX_PageDesc &e = Entry(i);
    out << "Entry #" << i << ", first:";
    index->PrintItem(out, e.firstItem);
    out << ", item count:" << e.itemCount;
    if (depth >= 2) {
        out << ", entry count:" << e.lastOrEntries;
    } else {
        out << ", last:";
        index->PrintItem(out, e.lastOrEntries);
    }
    out << ", page #" << e.page << "\n";
}
