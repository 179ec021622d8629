/*
 * Keeps count blocks of blockSize bytes packed in one heap allocation and shifts the tail whenever
 * blocks go in or out. InsertBlocks does its size checks and saves an overlapping source before it
 * calls Reserve, because Reserve may move data. Reserve alone grows the storage, and count never
 * exceeds the capacity it sets. DeleteBlocks and SetBlockSize go through Release, which resets
 * data, count and capacity together.
 */
#include "platform/vtwc/blockbuffer.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

BlockBuffer::BlockBuffer(int blockSize, int growStep)
    : blockSize(blockSize < 1 ? 1 : blockSize), count(0), data(nullptr), growStep(growStep < 1 ? 1 : growStep),
      capacity(0) {}

BlockBuffer::~BlockBuffer() { std::free(data); }

void *BlockBuffer::operator[](int index) const {
    if (index < 0 || index >= count)
        return nullptr;
    return data + static_cast<size_t>(index) * static_cast<size_t>(blockSize);
}

bool BlockBuffer::Reserve(int needed) {
    if (needed <= capacity)
        return true;
    // Round up to a whole number of steps, in 64 bits so that neither the blocks nor the bytes can wrap.
    int64_t steps = (static_cast<int64_t>(needed) + growStep - 1) / growStep;
    // With a step of 4, needing 5 blocks gives (5 + 3) / 4 = 2 steps, so 8 blocks.
    int64_t blocks = steps * growStep;
    if (blocks > INT_MAX)
        blocks = needed;
    uint64_t bytes = static_cast<uint64_t>(blocks) * static_cast<uint64_t>(blockSize);
    if (bytes > SIZE_MAX / 2 || bytes > static_cast<uint64_t>(INT_MAX))
        return false;
    void *grown = std::realloc(data, static_cast<size_t>(bytes));
    // A failed realloc leaves the old allocation valid, so data is replaced only after this check.
    if (!grown)
        return false;
    data = static_cast<unsigned char *>(grown);
    capacity = static_cast<int>(blocks);
    return true;
}

int BlockBuffer::ReserveBlocks(int blocks) { return blocks < 0 ? 0 : Reserve(blocks) ? 1 : 0; }

int BlockBuffer::InsertBlocks(const void *src, int pos, int blocks) {
    if (blocks < 0)
        return 0;
    if (blocks == 0)
        return 1;
    if (static_cast<int64_t>(count) + blocks > INT_MAX)
        return 0;
    if (pos < 0 || pos > count)
        pos = count;
    size_t bs = static_cast<size_t>(blockSize);
    uint64_t wanted = static_cast<uint64_t>(blocks) * bs;
    if (wanted > static_cast<uint64_t>(INT_MAX))
        return 0;
    size_t bytes = static_cast<size_t>(wanted);

    // A source inside our own storage would move with a reallocation or the shift below: copy it aside first.
    void *aside = nullptr;
    const unsigned char *from = static_cast<const unsigned char *>(src);
    if (from && data) {
        uintptr_t s = reinterpret_cast<uintptr_t>(from);
        uintptr_t b = reinterpret_cast<uintptr_t>(data);
        // Tests two half-open ranges for overlap, against the whole capacity and not just the
        // blocks in use.
        if (s < b + static_cast<size_t>(capacity) * bs && s + bytes > b) {
            aside = std::malloc(bytes);
            if (!aside)
                return 0;
            std::memcpy(aside, from, bytes);
            from = static_cast<const unsigned char *>(aside);
        }
    }
    if (!Reserve(count + blocks)) {
        std::free(aside);
        return 0;
    }
    unsigned char *at = data + static_cast<size_t>(pos) * bs;
    // The tail may overlap its new place, hence memmove. With 4-byte blocks, count 3, pos 1 and
    // blocks 2, 8 bytes move from offset 4 to offset 12.
    std::memmove(at + bytes, at, static_cast<size_t>(count - pos) * bs);
    // Without a source the gap keeps whatever bytes it had, and the caller must fill it.
    if (from)
        std::memcpy(at, from, bytes);
    count += blocks;
    std::free(aside);
    return 1;
}

int BlockBuffer::DeleteBlocks(int pos, int blocks) {
    if (pos < 0 || pos >= count)
        return 0;
    // Comparing with count - pos avoids the sum pos + blocks, which could overflow.
    if (blocks < 0 || blocks > count - pos)
        blocks = count - pos;
    size_t bs = static_cast<size_t>(blockSize);
    unsigned char *at = data + static_cast<size_t>(pos) * bs;
    std::memmove(at, at + static_cast<size_t>(blocks) * bs, static_cast<size_t>(count - pos - blocks) * bs);
    count -= blocks;
    if (count == 0)
        Release();
    return blocks;
}

int BlockBuffer::SetBlockSize(int newBlockSize) {
    if (newBlockSize < 1)
        return 0;
    if (newBlockSize == blockSize)
        return 1;
    if (count != 0)
        return 0;
    // Reserved room can exist at count 0, and capacity counts blocks of the old size: 10 blocks of
    // 4 bytes would not hold 10 of 6.
    Release();
    blockSize = newBlockSize;
    return 1;
}

void BlockBuffer::Release() {
    std::free(data);
    data = nullptr;
    count = 0;
    capacity = 0;
}
