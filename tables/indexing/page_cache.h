#pragma once
// Copies of index file pages a process has read or written, kept while it holds the file's lock (no other
// process writes the file meanwhile), so that header, root and path pages are read once per lock rather than
// once per operation. At most a fixed number of bytes; the least recently used page goes first.
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

class PageCache {
  public:
    // Pages of `pageSize` bytes, at most `limitBytes` of them in all (at least one page).
    PageCache(uint32_t pageSize, uint64_t limitBytes);

    // Copies the cached page into `buffer`; false when it is not cached.
    bool Get(uint32_t page, void *buffer);
    // Keeps a copy of the page's bytes (replacing any earlier one).
    void Put(uint32_t page, const void *bytes);
    void Drop(uint32_t page);
    void Clear();

    uint32_t Pages() const { return static_cast<uint32_t>(index.size()); }
    uint32_t Capacity() const { return capacity; }

  private:
    struct Entry {
        uint32_t page;
        std::vector<uint8_t> bytes;
    };
    uint32_t pageSize;
    uint32_t capacity;        // pages
    std::list<Entry> entries; // most recently used first
    std::unordered_map<uint32_t, std::list<Entry>::iterator> index;
};
