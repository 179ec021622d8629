/*
 * Holds page copies in a list ordered by last use, with a map from page number to list position.
 * Get and Put move the page they touch to the front, so the back is the one to evict. Splicing
 * keeps list iterators valid, so the map needs no update when an entry moves.
 */
#include "tables/indexing/page_cache.h"

#include <algorithm>
#include <cstring>

PageCache::PageCache(uint32_t pageSize, uint64_t limitBytes)
    : pageSize(pageSize), capacity(static_cast<uint32_t>(std::max<uint64_t>(
                              1, std::min<uint64_t>(limitBytes / std::max(pageSize, 1u), 0xFFFFFFFFu)))) {}

bool PageCache::Get(uint32_t page, void *buffer) {
    auto found = index.find(page);
    if (found == index.end())
        return false;
    entries.splice(entries.begin(), entries, found->second);
    std::memcpy(buffer, found->second->bytes.data(), pageSize);
    return true;
}

void PageCache::Put(uint32_t page, const void *bytes) {
    auto found = index.find(page);
    if (found != index.end()) {
        entries.splice(entries.begin(), entries, found->second);
    } else {
        if (index.size() >= capacity) {
            // The least recently used page's buffer is reused for the new one.
            entries.splice(entries.begin(), entries, std::prev(entries.end()));
            // The entry still carries the evicted page's number here; the erase must come before
            // that number is overwritten.
            index.erase(entries.front().page);
        } else {
            entries.push_front(Entry{page, std::vector<uint8_t>(pageSize)});
        }
        entries.front().page = page;
        index[page] = entries.begin();
    }
    std::memcpy(entries.front().bytes.data(), bytes, pageSize);
}

void PageCache::Drop(uint32_t page) {
    auto found = index.find(page);
    if (found == index.end())
        return;
    entries.erase(found->second);
    index.erase(found);
}

void PageCache::Clear() {
    entries.clear();
    index.clear();
}
