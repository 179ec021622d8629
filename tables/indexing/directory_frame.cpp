/*
 * Inner node of an index tree: a page of 16-byte entries, each describing one child page. Searches
 * pick a child by its entry, pass on a position relative to that child and shift the result back
 * by the items before it. Child and ReleaseChild bracket the use of a child; its last release
 * copies a changed descriptor into the entry, so this page's totals are right only after that.
 * When an insert splits a child, AddChild places the new piece or hands a sibling up to the
 * caller. A child emptied by a removal loses its slot, and Compact then closes up the others.
 */
#include "tables/indexing/directory_frame.h"

#include "tables/indexing/items_array_frame.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>

namespace {
// Holds one child for the length of a scope, releasing it unchanged on the way out (also when a check raises).
class ChildUse {
  public:
    ChildUse(DirectoryFrame *parent, uint32_t i) : parent(parent), child(parent->Child(i)) {}
    ~ChildUse() { parent->ReleaseChild(child, false, false); }
    // A copy would release the same use twice.
    ChildUse(const ChildUse &) = delete;
    ChildUse &operator=(const ChildUse &) = delete;
    DataPageFrame *operator->() const { return child; }
    DataPageFrame *Get() const { return child; }

  private:
    DirectoryFrame *parent;
    DataPageFrame *child;
};
} // namespace

// Frames still cached at this point are deleted without passing through ReleaseChild, so their
// changes do not reach the entries here.
DirectoryFrame::~DirectoryFrame() {
    for (int i = 0; i < children.Count(); ++i)
        delete children[i]->value.frame;
}

// The stored number is capped at what a page can hold, so loops over the entries stay inside the
// page even if the number is damaged.
uint32_t DirectoryFrame::Count() { return std::min(desc.lastOrEntries, Capacity()); }

DirectoryFrame::ChildInfo *DirectoryFrame::Cached(uint32_t page) { return children.Find(page); }

// Drops only the cache record; the frame itself stays alive and is the caller's to delete.
void DirectoryFrame::Uncache(uint32_t page) {
    for (int i = 0; i < children.Count(); ++i)
        if (children[i]->key == page) {
            children.Delete(i, 1);
            return;
        }
}

// Each call counts one use and needs one ReleaseChild. The cache goes by page number, not by slot,
// so a child in use is still found after slots have moved. The copy of the entry kept with it
// shows at release whether the child's descriptor changed.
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
    children.Add(entry.page, ChildInfo{1, entry, frame, false});
    return frame;
}

// With nested set, the caller (AddChild or Compact) is moving items between children and removes
// the slot of an emptied child itself. Without it, an emptied child loses its slot here and the
// remaining children are compacted. A frame that is not the cached one for its page is ignored.
void DirectoryFrame::ReleaseChild(DataPageFrame *child, bool freePage, bool nested) {
    uint32_t page = child->Page();
    ChildInfo *info = Cached(page);
    if (!info || info->frame != child)
        return;
    // Insert still holds the child that split while AddChild may empty it, so a request to free
    // the page waits for the last use to end.
    if (--info->uses > 0) {
        if (freePage)
            info->freeLater = true;
        return;
    }
    if (info->freeLater)
        freePage = true;
    if (std::memcmp(&child->Desc(), &info->loaded, sizeof(KX_PageDesc)) != 0) {
        uint32_t count = Count();
        // The slot is looked up by page because inserts and removals may have moved it since the
        // child was loaded.
        for (uint32_t i = 0; i < count; ++i) {
            if (Entry(i).page != page)
                continue;
            if (child->Desc().itemCount > 0) {
                // Only the difference is applied: with 100 items in all, an entry saying 10 and a
                // child now holding 7, the total becomes 97.
                desc.itemCount += child->Desc().itemCount - Entry(i).itemCount;
                if (i == 0)
                    desc.firstItem = child->Desc().firstItem;
                Entry(i) = child->Desc();
                MarkChanged();
            } else if (!nested) {
                freePage = true;
                // The entry still holds the count from before the change, which is what
                // RemoveSlots has to take off the total.
                RemoveSlots(i, 1);
                if (Count() > 0)
                    Compact(child->Capacity());
            }
            break;
        }
    }
    Uncache(page);
    // Out of the cache, the frame is dropped here even when the write or the free raises the I/O failure.
    std::unique_ptr<DataPageFrame> drop(child);
    if (freePage) {
        // The page is being given back, so its pending changes are dropped instead of written.
        child->ClearChanged();
        file->FreePage(page);
    } else {
        child->Flush();
    }
}

uint64_t DirectoryFrame::ItemsBefore(uint32_t i) {
    uint64_t sum = 0;
    for (uint32_t k = 0; k < i && k < Count(); ++k)
        sum += Entry(k).itemCount;
    return sum;
}

// For children of 10, 7 and 5 items, position 9 is in child 0 and position 10 in child 1, since
// the running sum must exceed p. Children without items are passed over, and a position at or past
// the end gives -1.
int64_t DirectoryFrame::ChildAtPosition(uint64_t p) {
    uint64_t sum = 0;
    uint32_t count = Count();
    for (uint32_t i = 0; i < count; ++i) {
        sum += Entry(i).itemCount;
        if (sum > p)
            return i;
    }
    return -1;
}

// Binary search for the last child whose first item is not after x. With first items ordered 10,
// 20, 30 and x at 25, the middle moves lo to 1, then the comparison with 30 settles on child 1. An
// equal first item moves the search left only when leftmost is set without firstMatch.
int64_t DirectoryFrame::ChildForFind(uint32_t x, bool firstMatch, bool leftmost) {
    int64_t lo = 0, hi = int64_t(Count()) - 1, result = -1;
    while (result == -1) {
        if (hi < lo)
            break;
        // A lone candidate is taken without comparing, so x may still come before all its items;
        // the child's own search settles that.
        if (hi == lo) {
            result = lo;
            break;
        }
        int64_t mid = lo + (hi - lo) / 2;
        int c = index->Compare(x, Entry(uint32_t(mid)).firstItem);
        if (c < 0) {
            hi = mid - 1;
        } else if (mid == lo) {
            // Two candidates are left here (hi is lo + 1). Setting lo to mid would change nothing
            // and loop forever, so comparing with the upper one decides.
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
    // Reached when the entries' counts add up to less than the directory's own item count.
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

// The source must lie outside this page's slots: they are shifted before it is read.
void DirectoryFrame::InsertSlots(const void *source, uint32_t at, uint32_t n) {
    if (n == 0)
        return;
    uint32_t count = Count();
    // Count never exceeds Capacity, so the subtraction cannot wrap.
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
    // Testing at first keeps count - at from wrapping.
    if (at >= count || n > count - at)
        file->Corrupted();
    // The counts must come off before the move below overwrites these entries.
    for (uint32_t i = at; i < at + n; ++i)
        desc.itemCount -= Entry(i).itemCount;
    std::memmove(SlotAt(at), SlotAt(at + n), 16 * size_t(count - at - n));
    desc.lastOrEntries = count - n;
    // A directory left without entries keeps its old first item, as there is none to take over.
    if (at == 0 && desc.lastOrEntries > 0)
        desc.firstItem = Entry(0).firstItem;
    MarkChanged();
}

void DirectoryFrame::CheckIn(CheckWalk &walk) {
    walk.Visit(Page());
    CheckPage();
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
            // The inner scope gives the child back before the next one is loaded, so each level
            // holds one child at a time.
            ChildUse child(this, i);
            child->CheckIn(walk);
        }
        // First items must rise strictly; two equal ones count as corruption too.
        if (i >= 1 && index->Compare(Entry(i).firstItem, Entry(i - 1).firstItem) <= 0)
            file->Corrupted();
    }
    if (total != desc.itemCount)
        file->Corrupted();
}

void DirectoryFrame::Dump(std::ostream &out) {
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
    // The same field has two meanings: the number of entries when the child is a directory, the
    // last item when it is a leaf.
    if (depth >= 2) {
        out << ", entry count:" << e.lastOrEntries;
    } else {
        out << ", last:";
        index->PrintItem(out, e.lastOrEntries);
    }
    out << ", page #" << e.page << "\n";
}

// --- updates ---

DataPageFrame *DirectoryFrame::MakeFrame(IndexFrame *index, uint32_t depth) {
    if (depth == 0)
        return new ItemsArrayFrame(index);
    return new DirectoryFrame(index, depth);
}

// Unlike ChildForFind, an x before every first item goes to child 0, where it becomes the new
// first item. -1 means that a unique index already has x's key as a first item; duplicates deeper
// down are left to the child's insert.
int64_t DirectoryFrame::ChildForInsert(uint32_t x, bool unique) {
    uint32_t n = Count();
    if (n == 0)
        return 0;
    int64_t lo = 0, hi = int64_t(n) - 1;
    for (;;) {
        int64_t mid = lo + (hi - lo) / 2;
        int c = index->Compare(x, Entry(uint32_t(mid)).firstItem);
        if (c < 0) {
            // lo rises only past first items not after x, so this happens only at child 0.
            if (mid == lo)
                return mid;
            hi = mid - 1;
            continue;
        }
        if (c == 0 && unique)
            return -1;
        if (mid == lo) {
            int64_t result = mid;
            if (mid + 1 < int64_t(n)) {
                // On equality without unique, x stays with the earlier child and goes in at its
                // end.
                int c2 = index->Compare(x, Entry(uint32_t(mid + 1)).firstItem);
                if (c2 == 0 && unique)
                    return -1;
                if (c2 > 0)
                    result = mid + 1;
            }
            return result;
        }
        lo = mid;
    }
}

// Takes over the child and ends its frame. The page is allocated first because the entry copied
// from the descriptor must name it.
void DirectoryFrame::Place(std::unique_ptr<DataPageFrame> &child, uint32_t at) {
    file->AllocatePage(child.get());
    InsertSlots(&child->Desc(), at, 1);
    child->Write();
    child.reset();
}

// Returns x's position counted over this directory and, if one is set, the sibling after it, or -1
// when x is refused. A sibling comes back when this directory was full and its children lacked
// room; the caller must place it right after this one.
int64_t DirectoryFrame::Insert(uint32_t x, bool unique, std::unique_ptr<DataPageFrame> &sibling) {
    sibling.reset();
    if (!Sound())
        file->Corrupted();
    if (Count() == 0) {
        std::unique_ptr<DataPageFrame> child(MakeFrame(index, depth - 1));
        std::unique_ptr<DataPageFrame> none;
        int64_t r = child->Insert(x, unique, none);
        Place(child, 0);
        return r;
    }
    int64_t i = ChildForInsert(x, unique);
    if (i < 0)
        return -1;
    // Taken before the insert and still right afterwards: AddChild shifts items between children
    // but keeps their order.
    uint64_t g = ItemsBefore(uint32_t(i));
    DataPageFrame *child = Child(uint32_t(i));
    std::unique_ptr<DataPageFrame> t;
    int64_t e = child->Insert(x, unique, t);
    if (t)
        AddChild(uint32_t(i) + 1, t, sibling);
    // Released only after AddChild, so the entry receives the count left after the split and all
    // the shifting.
    ReleaseChild(child, false, false);
    Flush();
    return e < 0 ? -1 : int64_t(g) + e;
}

uint32_t DirectoryFrame::Room(uint32_t i, DataPageFrame &like) {
    uint32_t cap = like.Capacity();
    // A child in use (the one that just split) may hold fewer than its entry still says.
    const ChildInfo *used = Cached(Entry(i).page);
    const KX_PageDesc &d = used ? used->frame->Desc() : Entry(i);
    // Fullness is counted in items for a leaf and in entries for a directory.
    uint32_t fill = like.Depth() == 0 ? d.itemCount : d.lastOrEntries;
    return cap - std::min(fill, cap);
}

// Puts t at slot a, directly after the child that split, so a is at least 1. A free slot is used
// at once; otherwise t's items are spread over neighbours, and only if those lack room does the
// directory split.
void DirectoryFrame::AddChild(uint32_t a, std::unique_ptr<DataPageFrame> &t, std::unique_ptr<DataPageFrame> &sibling) {
    uint32_t n = Count();
    if (n < Capacity()) {
        Place(t, a);
        return;
    }
    // Only the few children beside the new one may take its items, so that placing it touches a bounded number
    // of pages however many children the directory has. The window starts at its first child with room (the
    // children before it would only be read and written back unchanged).
    uint32_t cap = t->Capacity();
    uint64_t need = t->Count(), room = 0;
    uint32_t lo = a - 1;
    for (uint32_t k = a > kPlacementReach ? a - kPlacementReach : 0; k < a; ++k)
        if (Room(k, *t) > 0) {
            lo = k;
            break;
        }
    for (uint32_t k = lo; k < a; ++k)
        room += Room(k, *t);
    for (uint32_t k = a; k < n && k < a + kPlacementReach && room < need; ++k)
        room += Room(k, *t);
    if (room < need) {
        // The children cannot take the new one's items: a new sibling directory gets exactly one entry.
        std::unique_ptr<DirectoryFrame> s(new DirectoryFrame(index, depth));
        // The last entry moves out to make a slot for t; its child page stays where it is. If t
        // itself belongs at the end, t becomes the sibling's entry instead.
        if (a < n) {
            s->InsertSlots(SlotAt(n - 1), 0, 1);
            RemoveSlots(n - 1, 1);
            Place(t, a);
        } else {
            file->AllocatePage(t.get());
            s->InsertSlots(&t->Desc(), 0, 1);
            t->Write();
            t.reset();
        }
        sibling = std::move(s);
        return;
    }
    // Left pass: each of children lo..a-1 fills up from the next one; an emptied child gives its entry to t.
    DataPageFrame *left = Child(lo);
    uint32_t k = lo;
    for (;;) {
        if (left->Count() == 0) {
            ReleaseChild(left, true, true);
            RemoveSlots(k, 1);
            // The removed slot moved the later entries down by one, so t's place is a - 1.
            Place(t, a - 1);
            return;
        }
        if (k + 1 >= a)
            break;
        DataPageFrame *right = Child(k + 1);
        left->TakeFront(right, std::min(cap - left->Count(), right->Count()));
        ReleaseChild(left, false, true);
        left = right;
        ++k;
    }
    // Right pass: t's items go into child k and then push the overflow on through the children after it.
    left->TakeFront(t.get(), std::min(cap - left->Count(), t->Count()));
    ReleaseChild(left, false, true);
    for (uint32_t next = k + 1; t->Count() > 0; ++next) {
        // The room was counted beforehand, so running out of children means the entries disagree
        // with the pages.
        if (next >= Count())
            file->Corrupted();
        DataPageFrame *c = Child(next);
        uint32_t tn = t->Count(), cn = c->Count();
        if (tn + cn <= cap) {
            c->InsertSlots(t->SlotAt(0), 0, tn);
            t->RemoveSlots(0, tn);
            ReleaseChild(c, false, true);
            break;
        }
        // With room for 100, a t of 30 and a c of 90, o is 20. The last 20 of c wait in scratch, c
        // drops to 70 and takes t's 30 in front, and t carries the 20 on to the next child. c must
        // shrink first, or InsertSlots would find it too full.
        uint32_t o = tn + cn - cap;
        std::unique_ptr<DataPageFrame> scratch(MakeFrame(index, t->Depth()));
        scratch->InsertSlots(c->SlotAt(cn - o), 0, o);
        c->RemoveSlots(cn - o, o);
        c->InsertSlots(t->SlotAt(0), 0, tn);
        t->RemoveSlots(0, tn);
        t->InsertSlots(scratch->SlotAt(0), 0, o);
        ReleaseChild(c, false, true);
    }
    t->ClearChanged();
    t.reset();
}

// Frees as many pages as the children's free room adds up to. With a cap of 100 and fills of 40,
// 50 and 30, the room is 180, so one page can go: the first child takes all 50 of the second,
// which is freed, leaving 90 and 30.
void DirectoryFrame::Compact(uint32_t cap) {
    uint64_t room = 0;
    uint32_t n = Count();
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t fill = depth == 1 ? Entry(i).itemCount : Entry(i).lastOrEntries;
        room += cap - std::min(fill, cap);
    }
    uint64_t pages = room / cap;
    // Without a whole page to gain, no child is even loaded.
    if (pages == 0)
        return;
    DataPageFrame *left = Child(0);
    uint32_t k = 0;
    while (pages > 0 && k + 1 < Count()) {
        DataPageFrame *right = Child(k + 1);
        uint32_t former = right->Count();
        uint32_t m = std::min(cap - left->Count(), former);
        left->TakeFront(right, m);
        if (m == former) {
            ReleaseChild(right, true, true);
            // The slot still holds the count from before the transfer. Taking it off here balances
            // what the left child's release adds later. k stays put, so the same child goes on
            // filling.
            RemoveSlots(k + 1, 1);
            --pages;
        } else {
            ReleaseChild(left, false, true);
            left = right;
            ++k;
        }
    }
    ReleaseChild(left, false, true);
}

bool DirectoryFrame::RemoveItemAt(int64_t p, int64_t i) {
    if (p < 0 || i < 0)
        return false;
    DataPageFrame *child = Child(uint32_t(i));
    // The offset is worked out before the release, which may drop this slot or merge children.
    bool r = child->RemoveAt(uint64_t(p) - ItemsBefore(uint32_t(i)));
    ReleaseChild(child, false, false);
    return r;
}

bool DirectoryFrame::RemoveAt(uint64_t p) {
    if (!Sound())
        return false;
    int64_t i = ChildAtPosition(p);
    return RemoveItemAt(i < 0 ? -1 : int64_t(p), i);
}

bool DirectoryFrame::Remove(uint32_t x) {
    if (!Sound())
        return false;
    int64_t i = ChildForFind(x, true, true);
    if (i < 0)
        return false;
    DataPageFrame *child = Child(uint32_t(i));
    bool r = child->Remove(x);
    ReleaseChild(child, false, false);
    return r;
}

int64_t DirectoryFrame::Update(uint64_t p, uint32_t x, bool unique, std::unique_ptr<DataPageFrame> &sibling) {
    sibling.reset();
    if (!Sound() || p >= desc.itemCount)
        return -1;
    int64_t e = ChildAtPosition(p);
    if (e < 0)
        return -1;
    // When x is the first item of its child, the entries' first items still show x at its old place and the
    // child search could keep it there out of order: it is taken out first and placed again.
    bool stale = Count() >= 2 && Entry(uint32_t(e)).firstItem == x;
    // -1 differs from every valid slot, so a stale item always takes the remove-and-insert path.
    int64_t d = stale ? -1 : ChildForInsert(x, false);
    bool moved = d != e;
    if (moved) {
        if (!RemoveItemAt(int64_t(p), e))
            return -1;
        // The removal may have emptied child e and moved the entries after it.
        if (Count() == 0)
            return Insert(x, unique, sibling);
        d = ChildForInsert(x, false);
    }
    DataPageFrame *child = Child(uint32_t(d));
    // Computed after the removal, which may have changed the counts and slots before d. If nothing
    // moved, d is the child holding p, and p - g is the place in it.
    uint64_t g = ItemsBefore(uint32_t(d));
    std::unique_ptr<DataPageFrame> t;
    int64_t r = moved ? child->Insert(x, unique, t) : child->Update(p - g, x, unique, t);
    if (t)
        AddChild(uint32_t(d) + 1, t, sibling);
    ReleaseChild(child, false, false);
    return r < 0 ? -1 : int64_t(g) + r;
}

// Children are renumbered first; ReleaseChild then copies each changed descriptor into its entry,
// so the item numbers kept in the entries follow without being adjusted here.
void DirectoryFrame::RenumberItems(uint32_t from, int64_t delta, CheckWalk &walk) {
    walk.Visit(Page());
    if (!Sound())
        file->Corrupted();
    for (uint32_t i = 0; i < Count(); ++i) {
        DataPageFrame *child = Child(i);
        child->RenumberItems(from, delta, walk);
        ReleaseChild(child, false, false);
    }
    if (Count() > 0 && desc.firstItem != Entry(0).firstItem) {
        desc.firstItem = Entry(0).firstItem;
        MarkChanged();
    }
}
