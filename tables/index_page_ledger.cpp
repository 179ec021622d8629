/*
 * Checks an index file's pages for gaps, leftovers and double use. Audit compares the file's size
 * with its page count, follows the free list and, when given the tree pages, passes the sound part
 * of the chain to Roles. There each structure claims its pages in a table, so a second claim or an
 * unclaimed page shows up. A problem becomes a finding and the audit goes on; findings add up over
 * repeated calls, as nothing here clears them.
 */
#include "tables/index_page_ledger.h"

#include "tables/index_free_list.h"

#include <algorithm>
#include <cstring>

namespace {

// Lost pages are listed this many times, then counted.
constexpr uint32_t kListed = 20;

const char *RoleName(uint8_t role) {
    switch (role) {
    case 1:
        return "a header page";
    case 2:
        return "an index header page";
    case 3:
        return "a tree page";
    default:
        return "a free page";
    }
}

} // namespace

bool IndexPageLedger::Damaged() const {
    for (const Finding &f : findings)
        if (f.damage)
            return true;
    return false;
}

void IndexPageLedger::Audit(const std::set<uint32_t> *treePages) {
    const KX_Params &params = file.Params();
    const uint32_t p = params.pageSize;
    int64_t signedSize = file.File().Size();
    // A negative size counts as an empty file, so every counted page is then reported missing.
    uint64_t size = signedSize < 0 ? 0 : uint64_t(signedSize);
    // Widened before multiplying, since the product of two 32-bit numbers may not fit in 32 bits.
    uint64_t counted = uint64_t(params.pageCount) * p;
    if (size % p != 0)
        Add("the index file is " + std::to_string(size) + " bytes, which is not a whole number of " +
                std::to_string(p) + "-byte pages: page " + std::to_string(size / p) + " is cut short",
            true);
    // A page cut short is named above; pages missing altogether here.
    uint64_t held = (size + p - 1) / p;
    if (held < params.pageCount)
        Add("the index file counts " + std::to_string(params.pageCount) + " pages but holds only " +
                std::to_string(held),
            true);
    else if (size > counted && held > params.pageCount)
        Add("the index file holds " + std::to_string(held - params.pageCount) + " page(s) past its page count " +
                std::to_string(params.pageCount) +
                " (left by a page allocation cut short; the next allocation reuses them)",
            false);
    kx_free::Walk list = kx_free::Follow(file, params, size);
    uint32_t stoppedAt = kx::kNoItem;
    if (!list.problem.empty()) {
        // Where the walk stopped: the head, or the link of the last sound page.
        stoppedAt = params.freeListHead;
        if (!list.chain.empty()) {
            std::vector<uint8_t> bytes(p, 0);
            file.ReadPage(list.chain.back(), bytes.data());
            // A free page's link is its first four bytes.
            std::memcpy(&stoppedAt, bytes.data(), 4);
        }
        bool isTree = treePages && treePages->count(stoppedAt);
        Add(isTree ? "the free list names page " + std::to_string(stoppedAt) + ", a page of a tree" : list.problem,
            true);
    }
    // Without the tree pages, every page of a tree would look lost, so roles are left unchecked.
    if (treePages)
        Roles(*treePages, list.chain, stoppedAt, static_cast<uint32_t>(std::min<uint64_t>(held, params.pageCount)));
}

void IndexPageLedger::Roles(const std::set<uint32_t> &treePages, const std::vector<uint32_t> &freePages,
                            uint32_t stoppedAt, uint32_t present) {
    const KX_Params &params = file.Params();
    // 0 means unclaimed; the other values are those RoleName words.
    std::vector<uint8_t> role(params.pageCount, 0);
    auto claim = [&](uint32_t page, uint8_t what) {
        if (page >= params.pageCount) {
            Add(std::string(RoleName(what)) + ", page " + std::to_string(page) + ", lies past the page count " +
                    std::to_string(params.pageCount),
                true);
            return;
        }
        // The first claim stands, so the order of the loops below sets the wording: page 5 on the
        // free list and in a tree is "both a free page and a tree page".
        if (role[page] != 0) {
            // Already named by the free list's own finding.
            if (!(page == stoppedAt && what == 3))
                Add("page " + std::to_string(page) + " is both " + RoleName(role[page]) + " and " + RoleName(what),
                    true);
            return;
        }
        role[page] = what;
    };
    uint32_t headerPages = kx::HeaderPages(params.pageSize, params.size);
    for (uint32_t i = 0; i < headerPages && i < params.pageCount; ++i)
        claim(i, 1);
    for (uint32_t i = 0; i < params.indexCount; ++i)
        claim(params.firstIndexPage + i, 2);
    for (uint32_t page : freePages)
        claim(page, 4);
    for (uint32_t page : treePages)
        claim(page, 3);
    uint64_t lost = 0;
    // Counted pages the file does not hold are named as missing already.
    for (uint32_t page = 0; page < present; ++page)
        if (role[page] == 0 && ++lost <= kListed)
            Add("page " + std::to_string(page) + " belongs to no tree and is not on the free list", false);
    if (lost > kListed)
        Add("... and " + std::to_string(lost - kListed) + " more pages that belong to nothing", false);
}
