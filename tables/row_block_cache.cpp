/*
 * Fills and invalidates a direct-mapped block cache: Place hands out a slot's bytes to fill, then
 * Keep lets Find see them until Forget, Drop or another Place on that slot.
 */
#include "tables/row_block_cache.h"

#include <algorithm>

RowBlockCache::RowBlockCache(uint32_t rowBytes, uint64_t limitBytes)
    : rowBytes(std::max<uint32_t>(rowBytes, 1)), rowsPerBlock(std::max<uint32_t>(kBlockBytes / this->rowBytes, 1)) {
    uint64_t blocks = std::max<uint64_t>(limitBytes / (uint64_t(rowsPerBlock) * this->rowBytes), 16);
    capacity = 16;
    shift = 28;
    // Rows of 4 bytes under a 16384-byte limit make 64 blocks: capacity doubles twice to 64, shift
    // falls to 26.
    while (capacity * uint64_t(2) <= blocks && capacity < (1u << 20)) {
        capacity *= 2;
        --shift;
    }
}

uint8_t *RowBlockCache::Place(uint32_t block) {
    if (tags.empty()) {
        tags.assign(capacity, Tag{0, 0, 0});
        bytes.resize(size_t(capacity) * rowsPerBlock * rowBytes);
    }
    uint32_t s = SlotOf(block);
    // Generation 0 makes Find miss while the bytes are being overwritten.
    tags[s] = Tag{block, 0, 0};
    return &bytes[size_t(s) * rowsPerBlock * rowBytes];
}

void RowBlockCache::Keep(uint32_t block, uint32_t rows) {
    // The clamp keeps Find within this slot's bytes.
    if (!tags.empty())
        tags[SlotOf(block)] = Tag{block, std::min(rows, rowsPerBlock), generation};
}

void RowBlockCache::Forget() {
    if (++generation != 0)
        return;
    // After 2^32 generations the old tags could be current again.
    std::fill(tags.begin(), tags.end(), Tag{0, 0, 0});
    generation = 1;
}

void RowBlockCache::Drop(uint32_t row) {
    // Row 0 would wrap around in BlockOf.
    if (tags.empty() || row == 0)
        return;
    Tag &t = tags[SlotOf(BlockOf(row))];
    if (t.block == BlockOf(row))
        t = Tag{0, 0, 0};
}
