#pragma once
// Index pages in memory: a page frame owns one page's bytes; a data page frame is a tree page (a leaf or a
// directory) described by its KX_PageDesc, which its parent (or the index header, for a root) holds.
#include "tables/indexing/index_frame.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <set>
#include <vector>

class PageFrame {
  public:
    // With `pageRef` (the place holding this page's number) the page is read; without it the buffer is zeros.
    PageFrame(IndexFrame *index, uint32_t *pageRef);
    virtual ~PageFrame() = default;
    PageFrame(const PageFrame &) = delete;
    PageFrame &operator=(const PageFrame &) = delete;

    // Raises IndexCorrupted at the first violation.
    virtual void Check();

    // Reads the page again and clears the changed mark.
    void Load();
    // Writes the page if it has a number, and clears the changed mark.
    void Write();
    // Write, only if changed.
    void Flush();

    uint32_t Page() const { return pageRef ? *pageRef : 0; }
    // Gives the frame its page (allocation): the number goes where the frame keeps it, the frame is changed.
    void SetPage(uint32_t page) {
        if (pageRef)
            *pageRef = page;
        changed = true;
    }
    bool IsChanged() const { return changed; }
    void MarkChanged() { changed = true; }
    void ClearChanged() { changed = false; }
    uint8_t *Buffer() { return buffer.data(); }
    IndexFrame *IndexObject() const { return index; }
    IndexFile *File() const { return file; }

  protected:
    // Points the frame at the place holding its page number; reads the page when `read` is set.
    void Bind(uint32_t *ref, bool read);

    std::vector<uint8_t> buffer;
    IndexFrame *index;
    IndexFile *file;
    uint32_t *pageRef;
    bool changed = false;
};

// The pages a check has visited: a sound tree names every page once, and never more pages than the file holds.
class CheckWalk {
  public:
    explicit CheckWalk(IndexFile *file) : file(file), limit(file->PagesInFile()) {}
    // Raises IndexCorrupted for a page seen before or one page too many.
    void Visit(uint32_t page);
    // The pages visited so far, and the last page refused as met before (kNoItem if none).
    const std::set<uint32_t> &Pages() const { return seen; }
    uint32_t Refused() const { return refused; }

  private:
    IndexFile *file;
    uint32_t limit;
    std::set<uint32_t> seen;
    uint32_t refused = kx::kNoItem;
};

class DataPageFrame : public PageFrame {
  public:
    // Deeper trees than this cannot be grown by the engine within the 32-bit item counts; a deeper descriptor
    // is a damaged file, which keeps every walk's recursion bounded.
    static constexpr uint32_t kMaxDepth = 64;

    // With `desc` the frame copies it and reads its page; without one it has a zero descriptor, a zero buffer
    // and no page until IndexFile::AllocatePage gives it one.
    DataPageFrame(IndexFrame *index, uint32_t depth, const KX_PageDesc *desc);

    void Check() override;
    // The item that follows `item` in the same leaf; kNoItem if none.
    virtual uint32_t Next(uint32_t item) = 0;
    // kNoItem when the position is not below the item count.
    virtual uint32_t ItemAt(uint64_t position) = 0;
    // The position of a matching item in slots from..to of this subtree, -1 if none: with firstMatch the first
    // match met, otherwise the leftmost or rightmost of a run of equal items.
    virtual int64_t Find(uint32_t item, uint32_t from, uint32_t to, bool firstMatch, bool leftmost) = 0;
    // P / 4 for a leaf, P / 16 for a directory.
    virtual uint32_t Capacity() = 0;
    // Used slots, never above Capacity (a larger stored count is a damaged page, which Check reports).
    virtual uint32_t Count() = 0;
    virtual void Dump(std::ostream &out) = 0;
    // REQUIRES: i < Capacity().
    virtual uint8_t *SlotAt(uint32_t i) = 0;
    // Moves slots at..Count()-1 up by n and copies n slots from `source` into the gap; n = 0 does nothing.
    // Raises IndexCorrupted when the slots would not fit.
    virtual void InsertSlots(const void *source, uint32_t at, uint32_t n) = 0;
    // Removes slots at..at+n-1; n = 0 does nothing.
    virtual void RemoveSlots(uint32_t at, uint32_t n) = 0;
    virtual void DumpSlot(std::ostream &out, uint32_t i) = 0;

    // Inserts one slot at the end; its index.
    uint32_t Append(const void *slot);

    // Tree updates. Positions are 0-based within this subtree; -1 is a refusal (a key a unique index holds
    // already). A page that had to split hands its new sibling (without a page) out through `sibling`.
    virtual int64_t Insert(uint32_t item, bool unique, std::unique_ptr<DataPageFrame> &sibling) = 0;
    // Re-places `item`, which sits at `position`, after its key changed; its new position or -1.
    virtual int64_t Update(uint64_t position, uint32_t item, bool unique, std::unique_ptr<DataPageFrame> &sibling) = 0;
    virtual bool RemoveAt(uint64_t position) = 0;
    virtual bool Remove(uint32_t item) = 0;
    // Adds `delta` to every item at or above `from` in this subtree (the order is the same afterwards); `walk`
    // refuses a page met twice, so a damaged tree cannot make the walk exponential.
    virtual void RenumberItems(uint32_t from, int64_t delta, CheckWalk &walk) = 0;
    // Moves the first n slots of `from` (a page of this kind) to the end of this page.
    void TakeFront(DataPageFrame *from, uint32_t n);

    // The check with the pages visited so far.
    virtual void CheckIn(CheckWalk &walk) = 0;

    KX_PageDesc &Desc() { return desc; }
    const KX_PageDesc &Desc() const { return desc; }
    uint32_t Depth() const { return depth; }

  protected:
    // The stored slot count of this page (before clamping).
    virtual uint32_t StoredCount() const = 0;
    // Checks 1 and 2 and the capacity of the stored count.
    void CheckPage();

    uint32_t depth;
    KX_PageDesc desc;
};
