#pragma once
// A directory page: one KX_PageDesc per child, in index order. Children of a depth-1 directory are leaves, those
// of a depth-d directory are directories of depth d - 1. Loaded children stay in a cache while they are used.
#include "tables/indexing/page_frame.h"

#include <cstdint>

class DirectoryFrame : public DataPageFrame {
  public:
    DirectoryFrame(IndexFrame *index, uint32_t depth, const KX_PageDesc *desc = nullptr)
        : DataPageFrame(index, depth, desc) {}
    // Drops children still cached (only on the way out of a failed operation).
    ~DirectoryFrame() override;

    uint32_t Next(uint32_t item) override;
    uint32_t ItemAt(uint64_t position) override;
    int64_t Find(uint32_t item, uint32_t from, uint32_t to, bool firstMatch, bool leftmost) override;
    uint32_t Capacity() override { return file->PageSize() / 16; }
    uint32_t Count() override;
    void Dump(std::ostream &out) override;
    uint8_t *SlotAt(uint32_t i) override { return buffer.data() + 16 * uint64_t(i); }
    void InsertSlots(const void *source, uint32_t at, uint32_t n) override;
    void RemoveSlots(uint32_t at, uint32_t n) override;
    void DumpSlot(std::ostream &out, uint32_t i) override;
    void CheckIn(CheckWalk &walk) override;
    int64_t Insert(uint32_t item, bool unique, std::unique_ptr<DataPageFrame> &sibling) override;
    int64_t Update(uint64_t position, uint32_t item, bool unique, std::unique_ptr<DataPageFrame> &sibling) override;
    bool RemoveAt(uint64_t position) override;
    bool Remove(uint32_t item) override;
    void RenumberItems(uint32_t from, int64_t delta, CheckWalk &walk) override;

    // The entry whose child an item goes to: the last child whose first item is not greater, child 0 when the
    // item is smaller than all (and 0 without entries); -1 when unique and a first item equals it.
    int64_t ChildForInsert(uint32_t item, bool unique);
    // Places the new child `child` (a split of child a - 1) at entry a: in a free entry, by moving items among the
    // children next to it (at most kPlacementReach on either side) when the directory is full but they have room,
    // or by splitting off a new sibling directory that receives exactly one entry (handed out through `sibling`,
    // without a page).
    void AddChild(uint32_t a, std::unique_ptr<DataPageFrame> &child, std::unique_ptr<DataPageFrame> &sibling);
    // Removes the item at position p, which lies in child i; false if either is -1.
    bool RemoveItemAt(int64_t p, int64_t i);

    // A new frame without a page for a tree page of the given depth (0: a leaf).
    static DataPageFrame *MakeFrame(IndexFrame *index, uint32_t depth);

    // Entry i. REQUIRES: i < Capacity().
    KX_PageDesc &Entry(uint32_t i) { return reinterpret_cast<KX_PageDesc *>(buffer.data())[i]; }

    // The frame of child i (from the cache, or read), counted as one more use. Every Child is paired with one
    // ReleaseChild. REQUIRES: i < Count(), a sound depth (Sound()).
    DataPageFrame *Child(uint32_t i);
    // One use less; the last writes the child back (or frees its page when `freePage` is set or the child became
    // empty and `nested` is clear) and drops it.
    void ReleaseChild(DataPageFrame *child, bool freePage, bool nested);
    // The sum of the item counts of entries 0..i-1.
    uint64_t ItemsBefore(uint32_t i);
    // The entry whose subtree holds position p; -1 if p is not below the total.
    int64_t ChildAtPosition(uint64_t p);
    // Binary search over the entries' first items for the child to search for `item`; -1 if none.
    int64_t ChildForFind(uint32_t item, bool firstMatch, bool leftmost);

    // The depth is one a directory can have (1..kMaxDepth): searches in a directory that is not sound find
    // nothing, its check fails.
    bool Sound() const { return depth >= 1 && depth <= kMaxDepth; }

    // How many children on either side of a new one may take its items when the directory is full.
    static constexpr uint32_t kPlacementReach = 2;

  protected:
    uint32_t StoredCount() const override { return desc.lastOrEntries; }

  private:
    struct ChildInfo {
        int uses;
        KX_PageDesc loaded; // the descriptor as it was when loaded
        DataPageFrame *frame;
        // Given back by a nested release while the child was still in use: the last release frees its page.
        bool freeLater;
    };
    ChildInfo *Cached(uint32_t page);
    void Uncache(uint32_t page);
    // Gives `child` a page, enters its descriptor at entry `at`, writes it and drops it.
    void Place(std::unique_ptr<DataPageFrame> &child, uint32_t at);
    // The free slots of child i, counted in units of `like` (items for leaves, entries for directories).
    uint32_t Room(uint32_t i, DataPageFrame &like);
    // After an empty child's entry went: packs the leftmost children while whole pages of room can be freed.
    void Compact(uint32_t cap);

    map<uint32_t, ChildInfo> children;
};
