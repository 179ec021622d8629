#pragma once
// The window-class library's growable block array: equally sized blocks held in one contiguous allocation, so
// that callers may hand the storage to qsort and bsearch. A block's address is valid only until the next
// insertion, deletion or block size change.

class BlockBuffer {
  public:
    // A block size below 1 is taken as 1, a growth step below 1 as 1.
    BlockBuffer(int blockSize, int growStep);
    BlockBuffer(const BlockBuffer &) = delete;
    BlockBuffer &operator=(const BlockBuffer &) = delete;
    ~BlockBuffer();

    // The address of block `index`; null when the index is outside 0..count-1.
    void *operator[](int index) const;

    // Makes room for `blocks` blocks at `pos` (negative or beyond the count: at the end) and, when `src` is not
    // null, copies blocks * blockSize bytes from it (`src` may point into this buffer). Returns nonzero on
    // success; 0 with the buffer unchanged when `blocks` is negative, the size would overflow or the storage
    // cannot grow. Never throws.
    int InsertBlocks(const void *src, int pos, int blocks);

    // Removes `blocks` blocks from `pos` (negative or reaching past the end: up to the end). Returns the number
    // of blocks removed; 0 when `pos` is outside 0..count-1.
    int DeleteBlocks(int pos, int blocks);

    // Changes the block size. Only an empty buffer can change it (there is no meaning to give to the bytes of
    // blocks of another size): returns nonzero on success, 0 when blocks are held or the size is below 1.
    int SetBlockSize(int newBlockSize);

    // Makes room for `blocks` blocks in all, so that insertions up to that count do not grow the storage again
    // (a vector whose final size is known grows once). The count does not change. Returns nonzero on success;
    // 0 with the buffer unchanged when the size would overflow or the storage cannot grow.
    int ReserveBlocks(int blocks);

    // Removes every block and releases the storage.
    void Release();

    // Read directly by the containers; change them only through the operations above.
    int blockSize;
    int count;
    unsigned char *data;

  private:
    // Ensures room for `needed` blocks; false on overflow or allocation failure.
    bool Reserve(int needed);

    int growStep;
    int capacity;
};
