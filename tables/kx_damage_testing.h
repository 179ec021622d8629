#pragma once
// Damage done to the bytes of a sound index file, for tests: each kind a small change of the kinds a kill, a disk
// or another program can leave (a bad free list, a count or size that disagree, trees that name pages wrongly or
// hold items out of order). The file must have two indexes whose first has a directory of at least three leaves,
// and whose second has one of at least two.
#include "tables/indexing/kx_format.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kx_damage {

enum class Damage {
    FreeHeadOnLeaf,
    FreeHeadOnRoot,
    FreeHeadOnIndexHeader,
    FreeLoop,
    FreeSelfLoop,
    CountAboveSize,
    CutByOneByte,
    PagePastCount,
    SameLeafTwice,
    SameLeafTwiceWhole,
    SwappedLeafItems,
    PageOfTwoTrees,
    SwappedEntries,
    DuplicateLeafItem,
};

struct Case {
    Damage damage;
    const char *name;
    // False for the one state that is no damage: a page past the count, which the next allocation reuses.
    bool damaged;
    // The file's shape or free list is damaged: a writer refuses it before it writes anything.
    bool shape;
    // A walk in index order (of the first or second index) meets the damage.
    bool walk;
};

inline std::vector<Case> Cases() {
    return {
        {Damage::FreeHeadOnLeaf, "free-list head on a live leaf", true, true, true},
        {Damage::FreeHeadOnRoot, "free-list head on a root", true, true, true},
        {Damage::FreeHeadOnIndexHeader, "free-list head on an index header page", true, true, false},
        {Damage::FreeLoop, "free-list loop A-B-A", true, true, false},
        {Damage::FreeSelfLoop, "free page naming itself", true, true, false},
        {Damage::CountAboveSize, "page count above the file's pages", true, true, false},
        {Damage::CutByOneByte, "file cut by one byte", true, true, false},
        {Damage::PagePastCount, "a page past the page count", false, false, false},
        {Damage::SameLeafTwice, "two directory entries naming one leaf", true, false, true},
        {Damage::SameLeafTwiceWhole, "two directory entries naming one leaf, descriptor and all", true, false, true},
        {Damage::SwappedLeafItems, "swapped leaf items", true, false, true},
        {Damage::PageOfTwoTrees, "a page shared by two trees", true, false, true},
        {Damage::SwappedEntries, "swapped directory entries", true, false, true},
        {Damage::DuplicateLeafItem, "a duplicate leaf item", true, false, true}};
}

inline Case CaseOf(Damage damage) {
    for (const Case &c : Cases())
        if (c.damage == damage)
            return c;
    return {};
}

class Image {
  public:
    explicit Image(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}

    uint32_t U32(uint64_t at) const {
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    void Set(uint64_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    KX_Params Params() const {
        KX_Params p;
        std::memcpy(&p, bytes.data() + kx::kParamsOffset, sizeof p);
        return p;
    }
    uint32_t P() const { return Params().pageSize; }
    uint64_t At(uint32_t page) const { return uint64_t(page) * P(); }
    KX_IndexHeader Header(uint32_t index) const {
        KX_IndexHeader h;
        std::memcpy(&h, bytes.data() + At(Params().firstIndexPage + index), sizeof h);
        return h;
    }
    KX_PageDesc Entry(uint32_t page, uint32_t i) const {
        KX_PageDesc d;
        std::memcpy(&d, bytes.data() + At(page) + 16 * i, sizeof d);
        return d;
    }
    void SetEntry(uint32_t page, uint32_t i, const KX_PageDesc &d) {
        std::memcpy(bytes.data() + At(page) + 16 * i, &d, sizeof d);
    }
    // The directory of leaves with the most entries in the tree of `index`: its page and entry count.
    std::pair<uint32_t, uint32_t> LeafParent(uint32_t index) const {
        KX_IndexHeader h = Header(index);
        std::pair<uint32_t, uint32_t> best{0, 0};
        Find(h.root, h.depth, &best);
        return best;
    }
    // Appends a page of zeros whose first word is `link`; its number. The count is left to the caller.
    uint32_t AppendPage(uint32_t link) {
        uint32_t page = static_cast<uint32_t>(bytes.size() / P());
        bytes.resize(bytes.size() + P(), 0);
        Set(At(page), link);
        return page;
    }
    void SetCount(uint32_t count) { Set(kx::kParamsOffset + 16, count); }
    void SetHead(uint32_t head) { Set(kx::kParamsOffset + 20, head); }

    std::vector<uint8_t> bytes;

  private:
    void Find(const KX_PageDesc &d, uint32_t depth, std::pair<uint32_t, uint32_t> *best) const {
        if (depth == 1) {
            if (d.lastOrEntries > best->second)
                *best = {d.page, d.lastOrEntries};
            return;
        }
        for (uint32_t i = 0; i < d.lastOrEntries && depth > 1 && depth < 64; ++i)
            Find(Entry(d.page, i), depth - 1, best);
    }
};

// Applies `damage`; false when the file does not have the shape it needs.
inline bool Apply(Damage damage, Image &x) {
    KX_Params params = x.Params();
    auto [dir, entries] = x.LeafParent(0);
    if (entries < 3)
        return false;
    KX_PageDesc leaf = x.Entry(dir, 1);
    if (leaf.itemCount < 5)
        return false;
    switch (damage) {
    case Damage::FreeHeadOnLeaf:
        x.SetHead(leaf.page);
        return true;
    case Damage::FreeHeadOnRoot:
        x.SetHead(x.Header(0).root.page);
        return true;
    case Damage::FreeHeadOnIndexHeader:
        x.SetHead(params.firstIndexPage);
        return true;
    case Damage::FreeLoop:
    case Damage::FreeSelfLoop: {
        // Pages of its own at the end of the file: A -> B -> A, or A -> A.
        uint32_t a = params.pageCount, b = a + 1;
        bool two = damage == Damage::FreeLoop;
        x.AppendPage(two ? b : a);
        if (two)
            x.AppendPage(a);
        x.SetCount(params.pageCount + (two ? 2 : 1));
        x.SetHead(a);
        return true;
    }
    case Damage::CountAboveSize:
        x.SetCount(params.pageCount + 1);
        return true;
    case Damage::CutByOneByte:
        x.bytes.pop_back();
        return true;
    case Damage::PagePastCount:
        x.AppendPage(0);
        return true;
    case Damage::SameLeafTwice: {
        KX_PageDesc e = x.Entry(dir, 1);
        e.page = x.Entry(dir, 0).page;
        x.SetEntry(dir, 1, e);
        return true;
    }
    case Damage::SameLeafTwiceWhole:
        // Leaves of one size keep every count adding up.
        if (x.Entry(dir, 0).itemCount != leaf.itemCount)
            return false;
        x.SetEntry(dir, 1, x.Entry(dir, 0));
        return true;
    case Damage::SwappedLeafItems: {
        uint64_t at = x.At(leaf.page) + 4 * 2;
        uint32_t a = x.U32(at), b = x.U32(at + 4);
        x.Set(at, b);
        x.Set(at + 4, a);
        return true;
    }
    case Damage::PageOfTwoTrees: {
        auto [other, count] = x.LeafParent(1);
        if (count < 2)
            return false;
        KX_PageDesc e = x.Entry(other, 1);
        e.page = leaf.page;
        x.SetEntry(other, 1, e);
        return true;
    }
    case Damage::SwappedEntries: {
        KX_PageDesc a = x.Entry(dir, 1), b = x.Entry(dir, 2);
        x.SetEntry(dir, 1, b);
        x.SetEntry(dir, 2, a);
        return true;
    }
    case Damage::DuplicateLeafItem: {
        uint64_t at = x.At(leaf.page) + 4 * 2;
        x.Set(at + 4, x.U32(at));
        return true;
    }
    }
    return false;
}

} // namespace kx_damage
