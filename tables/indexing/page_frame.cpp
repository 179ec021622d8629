/*
 * Moves page bytes between frames and the index file and holds the steps that leaves and
 * directories share. A frame reads its page number through a pointer, which for a tree page leads
 * into its own descriptor. Changes stay in the buffer until Write or Flush.
 */
#include "tables/indexing/page_frame.h"

#include <cstring>

PageFrame::PageFrame(IndexFrame *index, uint32_t *pageRef)
    : buffer(index->File()->PageSize(), 0), index(index), file(index->File()), pageRef(nullptr) {
    if (pageRef)
        Bind(pageRef, true);
}

void PageFrame::Bind(uint32_t *ref, bool read) {
    pageRef = ref;
    if (read)
        Load();
}

void PageFrame::Check() {
    if (buffer.empty())
        file->Corrupted();
}

void PageFrame::Load() {
    std::fill(buffer.begin(), buffer.end(), 0);
    if (pageRef && !file->ReadPage(*pageRef, buffer.data()))
        std::fill(buffer.begin(), buffer.end(), 0);
    changed = false;
}

void PageFrame::Write() {
    if (Page() != 0)
        file->WritePage(Page(), buffer.data());
    changed = false;
}

void PageFrame::Flush() {
    if (changed)
        Write();
}

void CheckWalk::Visit(uint32_t page) {
    // Tested before the insert, so with a limit of 3 the fourth visit fails even for a new page.
    if (seen.size() >= limit)
        file->Corrupted();
    if (!seen.insert(page).second) {
        refused = page;
        file->Corrupted();
    }
}

// The base gets no page reference because desc is not yet constructed then; Bind follows once it
// is filled.
DataPageFrame::DataPageFrame(IndexFrame *index, uint32_t depth, const KX_PageDesc *from)
    : PageFrame(index, nullptr), depth(depth), desc{} {
    if (from)
        desc = *from;
    Bind(&desc.page, from != nullptr);
}

void DataPageFrame::Check() {
    CheckWalk walk(file);
    CheckIn(walk);
}

void DataPageFrame::CheckPage() {
    PageFrame::Check();
    if (pageRef != &desc.page || StoredCount() > Capacity())
        file->Corrupted();
}

uint32_t DataPageFrame::Append(const void *slot) {
    uint32_t at = Count();
    InsertSlots(slot, at, 1);
    return at;
}

void DataPageFrame::TakeFront(DataPageFrame *from, uint32_t n) {
    if (n == 0)
        return;
    // Copied before the removal, which shifts the source's slots down.
    InsertSlots(from->SlotAt(0), Count(), n);
    from->RemoveSlots(0, n);
}
