/*
 * Keeps a checked in-memory copy of the file's chain of free pages, so that taking a page does not
 * mean walking the whole chain again. Follow reads and checks the chain, Verify stores it back to
 * front, Take removes the head and Given adds one. Nothing here writes to the file: the caller
 * must store the new head in the parameters, which Current compares with the copy.
 */
#include "tables/index_free_list.h"

#include <cstring>
#include <unordered_set>

namespace kx_free {

Walk Follow(IndexFile &file, const KX_Params &params, uint64_t fileSize) {
    Walk w;
    const uint32_t p = params.pageSize;
    const uint32_t headerPages = kx::HeaderPages(p, params.size);
    std::vector<uint8_t> page(p, 0);
    std::unordered_set<uint32_t> seen;
    // The loop has no step of its own; `at` is overwritten with the link read from each page.
    for (uint32_t at = params.freeListHead; !EndsList(at, params, fileSize);) {
        if (at < headerPages) {
            w.problem = "the free list names page " + std::to_string(at) + ", a header page";
            return w;
        }
        // The unsigned subtraction tests both ends at once. With first page 5 and count 3, page 7
        // gives 2 and is caught, while page 4 wraps to 0xFFFFFFFF and passes.
        if (at - params.firstIndexPage < params.indexCount) {
            w.problem = "the free list names page " + std::to_string(at) + ", an index header page";
            return w;
        }
        // Distinct pages below the count: the set bounds the walk.
        if (!seen.insert(at).second) {
            w.problem = "the free list comes back to page " + std::to_string(at) + " (a loop)";
            return w;
        }
        if (!file.ReadPage(at, page.data())) {
            w.problem = "free page " + std::to_string(at) + " cannot be read";
            return w;
        }
        // A free page holds its link in the first four bytes and zeros after that.
        for (uint32_t k = 4; k < p; ++k)
            if (page[k] != 0) {
                w.problem = "page " + std::to_string(at) + " is on the free list but holds data";
                return w;
            }
        w.chain.push_back(at);
        std::memcpy(&at, page.data(), 4);
    }
    return w;
}

} // namespace kx_free

bool IndexFreeList::Current(const KX_Params &params, uint64_t fileSize) const {
    if (!known)
        return false;
    if (reversed.empty())
        return kx_free::EndsList(params.freeListHead, params, fileSize);
    return reversed.back() == params.freeListHead;
}

void IndexFreeList::Verify(IndexFile &file, const KX_Params &params, uint64_t fileSize) {
    if (Current(params, fileSize))
        return;
    // Cleared first, so a walk that fails does not leave an old copy marked as good.
    known = false;
    kx_free::Walk w = kx_free::Follow(file, params, fileSize);
    if (!w.problem.empty())
        file.Corrupted();
    // A chain of 7, 4, 9 is stored as 9, 4, 7, which puts the head at the back where it is cheap
    // to pop and push.
    reversed.assign(w.chain.rbegin(), w.chain.rend());
    known = true;
}

// Current compares only the head, so the page itself is read again before it is given out. A
// mismatch forces one fresh walk, and a second mismatch is reported as corruption.
uint32_t IndexFreeList::Take(IndexFile &file, const KX_Params &params, uint64_t fileSize, uint32_t *next) {
    for (int pass = 0;; ++pass) {
        Verify(file, params, fileSize);
        if (reversed.empty())
            file.Corrupted(); // the caller saw a list that the file does not hold
        uint32_t page = reversed.back();
        std::vector<uint8_t> bytes(params.pageSize, 0);
        bool read = file.ReadPage(page, bytes.data());
        uint32_t link;
        std::memcpy(&link, bytes.data(), 4);
        bool free = read;
        for (uint32_t k = 4; free && k < params.pageSize; ++k)
            free = bytes[k] == 0;
        // The link must be the next page of the chain found sound (or end it where the chain ends).
        bool linked =
            reversed.size() >= 2 ? link == reversed[reversed.size() - 2] : kx_free::EndsList(link, params, fileSize);
        if (free && linked) {
            reversed.pop_back();
            *next = link;
            return page;
        }
        // Changed behind this writer's back since it followed the list: once more from the file.
        known = false;
        if (pass > 0)
            file.Corrupted();
    }
}

void IndexFreeList::Given(uint32_t page, uint32_t formerHead) {
    if (!known)
        return;
    // If the copy's head is not the one the page was linked to, the copy is stale; it is dropped
    // and the next Verify rebuilds it.
    if (!reversed.empty() && reversed.back() != formerHead) {
        known = false;
        return;
    }
    reversed.push_back(page);
}
