#pragma once
// Blocks of consecutive rows of a table that its indexes' comparisons have read, kept from one tree operation to
// the next for as long as their owner knows them current. A comparison reads a block of neighbouring rows in one
// call where it needs one row (at about the same cost): later comparisons meet its neighbours often. Larger
// blocks hit more but cost more per read; 256 bytes measured best for lookups in a table of a million rows.
// Direct-mapped by block number, so a full cache costs nothing to make room in; forgetting every block is one step (a
// new generation), however many are kept.
#include <cstddef>
#include <cstdint>
#include <vector>

class RowBlockCache {
  public:
    // Rows of `rowBytes` bytes, at most about `limitBytes` of them in all (at least 16 blocks).
    explicit RowBlockCache(uint32_t rowBytes, uint64_t limitBytes = kLimitBytes);

    static constexpr uint64_t kLimitBytes = uint64_t(8) << 20;
    static constexpr uint32_t kBlockBytes = 256;

    // The rows a block holds; row n (from 1) is in block (n - 1) / RowsPerBlock().
    uint32_t RowsPerBlock() const { return rowsPerBlock; }
    uint32_t BlockOf(uint32_t row) const { return (row - 1) / rowsPerBlock; }
    // The kept bytes of row `row`; null when its block is not kept or ended before it.
    const uint8_t *Find(uint32_t row) const {
        if (tags.empty())
            return nullptr;
        uint32_t block = BlockOf(row), s = SlotOf(block);
        const Tag &t = tags[s];
        uint32_t in = row - 1 - block * rowsPerBlock;
        return t.block == block && t.generation == generation && in < t.rows
                   ? &bytes[(size_t(s) * rowsPerBlock + in) * rowBytes]
                   : nullptr;
    }
    // The place for block `block`'s rows (whatever its slot kept is forgotten); kept once Keep says how many of
    // its rows were read.
    uint8_t *Place(uint32_t block);
    void Keep(uint32_t block, uint32_t rows);
    // Whether the blocks of rows a and b take the same slot (the second's would overwrite the first's).
    bool SharesSlot(uint32_t a, uint32_t b) const { return SlotOf(BlockOf(a)) == SlotOf(BlockOf(b)); }
    void Forget();
    // Forgets the block holding row `row` only (the row was written).
    void Drop(uint32_t row);

    uint32_t Capacity() const { return capacity; }

    // What the blocks were read under: the owner's epoch and the writes through the table's file then.
    uint64_t epoch = 0, writes = 0;

  private:
    struct Tag {
        uint32_t block;
        uint32_t rows;       // read of this block (short at the end of the table)
        uint32_t generation; // kept blocks are those of the current generation; 0 is never current
    };
    uint32_t SlotOf(uint32_t block) const { return (block * 2654435761u) >> shift; }

    uint32_t rowBytes;
    uint32_t rowsPerBlock;
    uint32_t capacity; // blocks, a power of two
    uint32_t shift;    // 32 - log2(capacity)
    uint32_t generation = 1;
    std::vector<Tag> tags;      // made with the first block placed
    std::vector<uint8_t> bytes; // capacity blocks
};
