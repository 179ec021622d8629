#pragma once
// A leaf page: an array of u32 record numbers in index order.
#include "tables/indexing/page_frame.h"

class ItemsArrayFrame : public DataPageFrame {
  public:
    explicit ItemsArrayFrame(IndexFrame *index, const KX_PageDesc *desc = nullptr) : DataPageFrame(index, 0, desc) {}

    uint32_t Next(uint32_t item) override;
    uint32_t ItemAt(uint64_t position) override;
    int64_t Find(uint32_t item, uint32_t from, uint32_t to, bool firstMatch, bool leftmost) override;
    uint32_t Capacity() override { return file->PageSize() / 4; }
    uint32_t Count() override;
    void Dump(std::ostream &out) override;
    uint8_t *SlotAt(uint32_t i) override { return buffer.data() + 4 * uint64_t(i); }
    void InsertSlots(const void *source, uint32_t at, uint32_t n) override;
    void RemoveSlots(uint32_t at, uint32_t n) override;
    void DumpSlot(std::ostream &out, uint32_t i) override;
    void CheckIn(CheckWalk &walk) override;

    // Slot i as a record number. REQUIRES: i < Capacity().
    uint32_t Item(uint32_t i);

  protected:
    uint32_t StoredCount() const override { return desc.itemCount; }

  private:
    void SetItem(uint32_t i, uint32_t value);
};
