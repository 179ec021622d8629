/*
 * Keeps a leaf's record numbers in the order given by the index's Compare. Searches and updates
 * find a slot by binary search, which relies on that order. Every change of the slot count goes
 * through InsertSlots or RemoveSlots, which keep the descriptor's item count and end items in step
 * with the buffer and mark the frame changed. Only Insert can split the leaf, and it leaves the
 * new one to the caller.
 */
#include "tables/indexing/items_array_frame.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <ostream>

uint32_t ItemsArrayFrame::Item(uint32_t i) {
    uint32_t v;
    std::memcpy(&v, SlotAt(i), 4);
    return v;
}

void ItemsArrayFrame::SetItem(uint32_t i, uint32_t value) { std::memcpy(SlotAt(i), &value, 4); }

uint32_t ItemsArrayFrame::Count() { return std::min(desc.itemCount, Capacity()); }

uint32_t ItemsArrayFrame::ItemAt(uint64_t position) {
    return position < Count() ? Item(uint32_t(position)) : kx::kNoItem;
}

// A match is kept in result while the search goes on for more equal items, so a later miss cannot
// lose it. With keys 10, 20, 20, 20, 30 and a search for 20, slot 2 matches first; leftmost then
// narrows to slots 0..1 and ends at 1, rightmost takes slots 3..4 and ends at 3.
int64_t ItemsArrayFrame::Find(uint32_t x, uint32_t from, uint32_t to, bool firstMatch, bool leftmost) {
    uint32_t count = Count();
    int64_t hi = to < count ? int64_t(to) : int64_t(count) - 1;
    int64_t lo = from;
    int64_t result = -1;
    while (hi >= lo) {
        if (hi == lo) {
            if (index->Compare(x, Item(uint32_t(lo))) == 0)
                result = lo;
            break;
        }
        int64_t mid = lo + (hi - lo) / 2;
        int c = index->Compare(x, Item(uint32_t(mid)));
        if (c == 0) {
            result = mid;
            if (firstMatch)
                break;
            if (leftmost)
                hi = mid - 1;
            else
                lo = mid + 1;
        } else if (c > 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return result;
}

uint32_t ItemsArrayFrame::Next(uint32_t x) {
    int64_t b = Find(x, 0, 0xFFFFFFFFu, true, true);
    return b < 0 ? kx::kNoItem : ItemAt(uint64_t(b) + 1);
}

void ItemsArrayFrame::InsertSlots(const void *source, uint32_t at, uint32_t n) {
    if (n == 0)
        return;
    uint32_t count = Count();
    // Count() never exceeds Capacity(), so the subtraction cannot wrap, and count + n is not
    // formed before it is known to fit.
    if (at > count || n > Capacity() - count)
        file->Corrupted();
    std::memmove(SlotAt(at + n), SlotAt(at), 4 * size_t(count - at));
    std::memcpy(SlotAt(at), source, 4 * size_t(n));
    desc.itemCount = count + n;
    if (at == 0)
        desc.firstItem = Item(0);
    if (at >= count)
        desc.lastOrEntries = Item(desc.itemCount - 1);
    MarkChanged();
}

void ItemsArrayFrame::RemoveSlots(uint32_t at, uint32_t n) {
    if (n == 0)
        return;
    uint32_t count = Count();
    if (at >= count || n > count - at)
        file->Corrupted();
    std::memmove(SlotAt(at), SlotAt(at + n), 4 * size_t(count - at - n));
    desc.itemCount = count - n;
    // An emptied leaf keeps its old end items, as no slot is left to take them from; CheckIn does
    // not compare them when the count is 0.
    if (at == 0 && desc.itemCount > 0)
        desc.firstItem = Item(0);
    if (at + n == count && desc.itemCount > 0)
        desc.lastOrEntries = Item(desc.itemCount - 1);
    MarkChanged();
}

void ItemsArrayFrame::CheckIn(CheckWalk &walk) {
    walk.Visit(Page());
    CheckPage();
    if (depth != 0)
        file->Corrupted();
    uint32_t count = Count();
    if (count == 0)
        return;
    if (Item(0) != desc.firstItem || Item(count - 1) != desc.lastOrEntries)
        file->Corrupted();
    for (uint32_t i = 1; i < count; ++i)
        if (index->Compare(Item(i), Item(i - 1)) <= 0)
            file->Corrupted();
}

void ItemsArrayFrame::Dump(std::ostream &out) {
    out << "ItemsArrayFrame Page #" << Page() << " (contains " << desc.itemCount << " items)\n";
    out << "First item: ";
    index->PrintItem(out, desc.firstItem);
    out << "\nLast  item: ";
    index->PrintItem(out, desc.lastOrEntries);
    out << "\nItems:\n";
    for (uint32_t i = 0; i < Count(); ++i) {
        DumpSlot(out, i);
        out << "\n";
    }
}

void ItemsArrayFrame::DumpSlot(std::ostream &out, uint32_t i) {
    uint32_t item = Item(i);
    out << std::setw(3) << i << "[" << std::setw(10) << item << "]:";
    index->PrintItem(out, item);
}

// Gives 0 for an empty leaf and Count() when x goes behind all. With keys 10, 20, 30, 40 and key
// 25 for x, slot 1 is smaller, so lo becomes 2; slot 2 is greater and is lo itself, so the result
// is 2.
int64_t ItemsArrayFrame::InsertionPoint(uint32_t x, bool unique) {
    int64_t lo = 0, hi = int64_t(Count()) - 1;
    for (;;) {
        if (hi < lo)
            return lo;
        if (hi == lo) {
            int c = index->Compare(x, Item(uint32_t(lo)));
            if (unique && c == 0)
                return -1;
            return c >= 0 ? hi + 1 : lo;
        }
        int64_t mid = lo + (hi - lo) / 2;
        int c = index->Compare(x, Item(uint32_t(mid)));
        if (c == 0) {
            if (unique)
                return -1;
            return mid;
        }
        if (c > 0)
            lo = mid + 1;
        else if (mid == lo)
            return lo;
        else
            hi = mid - 1;
    }
}

int64_t ItemsArrayFrame::Insert(uint32_t x, bool unique, std::unique_ptr<DataPageFrame> &sibling) {
    sibling.reset();
    int64_t k = InsertionPoint(x, unique);
    if (k < 0)
        return -1;
    uint32_t count = Count();
    if (count < Capacity()) {
        InsertSlots(&x, uint32_t(k), 1);
        return k;
    }
    // A full leaf splits at the insertion point: what lies behind it goes to the new leaf.
    std::unique_ptr<ItemsArrayFrame> s(new ItemsArrayFrame(index));
    uint32_t d = count - uint32_t(k);
    // x belongs behind every item: this leaf stays full, and the returned count is the position
    // just past it, slot 0 of the sibling.
    if (d == 0) {
        s->InsertSlots(&x, 0, 1);
        sibling = std::move(s);
        return count;
    }
    // The tail must be copied before RemoveSlots drops it. With 32 slots and k = 10, the new leaf
    // gets 22 items and this one ends with 11, x included.
    s->InsertSlots(SlotAt(uint32_t(k)), 0, d);
    RemoveSlots(uint32_t(k), d);
    InsertSlots(&x, uint32_t(k), 1);
    sibling = std::move(s);
    return k;
}

int64_t ItemsArrayFrame::Update(uint64_t p, uint32_t x, bool unique, std::unique_ptr<DataPageFrame> &sibling) {
    sibling.reset();
    uint32_t count = Count();
    if (p >= count)
        return -1;
    if (count == 1)
        return int64_t(p);
    // x goes out first, so that the search sees only slots still in order and x is not refused as
    // its own duplicate. The freed slot also makes a split needless.
    RemoveSlots(uint32_t(p), 1);
    int64_t k = InsertionPoint(x, unique);
    // A refused place keeps the item where it was.
    if (k < 0) {
        InsertSlots(&x, uint32_t(p), 1);
        return -1;
    }
    InsertSlots(&x, uint32_t(k), 1);
    return k;
}

bool ItemsArrayFrame::RemoveAt(uint64_t p) {
    if (p >= Count())
        return false;
    RemoveSlots(uint32_t(p), 1);
    return true;
}

bool ItemsArrayFrame::Remove(uint32_t x) {
    int64_t p = Find(x, 0, 0xFFFFFFFFu, true, true);
    // In a unique index an item the tree does not hold can find another one with the same key.
    if (p < 0 || Item(uint32_t(p)) != x)
        return false;
    RemoveSlots(uint32_t(p), 1);
    return true;
}

void ItemsArrayFrame::RenumberItems(uint32_t from, int64_t delta, CheckWalk &walk) {
    walk.Visit(Page());
    uint32_t count = Count();
    bool any = false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v = Item(i);
        if (v >= from && v != kx::kNoItem) {
            SetItem(i, static_cast<uint32_t>(int64_t(v) + delta));
            any = true;
        }
    }
    if (!any)
        return;
    // SetItem touches neither the descriptor nor the changed mark, so both follow here; a changed
    // item implies count > 0.
    desc.firstItem = Item(0);
    desc.lastOrEntries = Item(count - 1);
    MarkChanged();
}
