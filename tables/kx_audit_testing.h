/*
 * Checks the page structure of an index file held in memory and collects the items of its indexes.
 * Run validates the parameter block first, since page size and page count bound later reads, then
 * claims header pages, index headers, trees and the free list in turn. Claim marks each page in
 * role, which exposes shared pages at once and unowned ones in a final sweep. The first problem
 * ends the run with its message in Audit::error.
 */
#pragma once
// An index file read straight from its bytes, independently of the engine, for tests: every page must be a header
// page, an index header page, a tree page or a free page exactly once, every descriptor must agree with its page,
// and each index's items are listed in tree order.
#include "tables/indexing/kx_format.h"
#include "tables/ktbl_format.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kx_audit {

struct Audit {
    std::string error;                        // empty when the file is sound
    // An index without a tree keeps an empty list, so positions match index numbers. After an
    // error the lists may be incomplete.
    std::vector<std::vector<uint32_t>> items; // per index, in tree order
    uint32_t treePages = 0, freePages = 0;
};

class Reader {
  public:
    // Keeps a reference, so the bytes must outlive the reader.
    explicit Reader(const std::vector<uint8_t> &bytes) : bytes(bytes) {}

    Audit Run() {
        Audit a;
        if (bytes.size() < kx::kHeaderSize)
            return Fail(a, "shorter than its header");
        std::memcpy(&params, bytes.data() + kx::kParamsOffset, sizeof params);
        p = params.pageSize;
        if (p < kx::kMinPageSize || params.size != kx::kParamsSize || params.formatVersion != 1)
            return Fail(a, "parameter block");
        // Multiplied in 64 bits: 0x100000 pages of 0x1000 bytes would wrap to 0 in 32. Equality
        // keeps every page below pageCount inside the buffer.
        if (bytes.size() != uint64_t(params.pageCount) * p)
            return Fail(a, "file size " + std::to_string(bytes.size()) + " is not page count * P");
        role.assign(params.pageCount, 0);
        uint32_t h = kx::HeaderPages(p);
        for (uint32_t i = 0; i < h; ++i)
            if (!Claim(a, i, "header"))
                return a;
        for (size_t i = 288; i < size_t(h) * p; ++i)
            if (bytes[i] != 0)
                return Fail(a, "header pages not zero after 288 bytes");
        for (uint32_t i = 0; i < params.indexCount; ++i) {
            uint32_t page = params.firstIndexPage + i;
            if (!Claim(a, page, "index header"))
                return a;
            KX_IndexHeader x;
            std::memcpy(&x, Page(page), sizeof x);
            a.items.emplace_back();
            if (x.size != kx::kIndexHeaderSize)
                return Fail(a, "index header size");
            if (x.root.page == 0)
                continue;
            // Leaves are at depth 0, so a root is at least one level above them.
            if (x.depth < 1)
                return Fail(a, "root depth 0");
            if (!Walk(a, x.root, x.depth, a.items.back()))
                return a;
        }
        // A page number at or above the page count ends the list. A page met twice already fails
        // in Claim, whose message is kept.
        for (uint32_t page = params.freeListHead, steps = 0; page < params.pageCount; ++steps) {
            if (steps > params.pageCount || !Claim(a, page, "free"))
                return a.error.empty() ? Fail(a, "free list loops") : a;
            ++a.freePages;
            uint32_t next;
            std::memcpy(&next, Page(page), 4);
            for (uint32_t k = 4; k < p; ++k)
                if (Page(page)[k] != 0)
                    return Fail(a, "free page " + std::to_string(page) + " not zero");
            page = next;
        }
        for (uint32_t page = 0; page < params.pageCount; ++page)
            if (!role[page])
                return Fail(a, "page " + std::to_string(page) + " belongs to nothing");
        return a;
    }

  private:
    static Audit &Fail(Audit &a, const std::string &why) {
        a.error = why;
        return a;
    }
    const uint8_t *Page(uint32_t n) const { return bytes.data() + uint64_t(n) * p; }
    // Must succeed before a page is read, because it also checks the page number against the file.
    bool Claim(Audit &a, uint32_t page, const char *what) {
        if (page >= role.size()) {
            Fail(a, std::string(what) + " page " + std::to_string(page) + " beyond the page count");
            return false;
        }
        if (role[page]) {
            Fail(a, std::string(what) + " page " + std::to_string(page) + " is taken twice");
            return false;
        }
        role[page] = 1;
        return true;
    }
    bool Walk(Audit &a, const KX_PageDesc &d, uint32_t depth, std::vector<uint32_t> &out) {
        // Bounds the recursion when the stored depth is damaged.
        if (depth > 64)
            return Fail(a, "too deep"), false;
        if (!Claim(a, d.page, "tree"))
            return false;
        ++a.treePages;
        if (depth == 0) {
            // Items take 4 bytes, so a 4096-byte page holds at most 1024; the check keeps the copy
            // within the page.
            if (d.itemCount > p / 4)
                return Fail(a, "leaf count"), false;
            std::vector<uint32_t> items(d.itemCount);
            if (!items.empty()) // an empty vector's data() may be null, which memcpy may not take
                std::memcpy(items.data(), Page(d.page), 4 * size_t(d.itemCount));
            if (!items.empty() && (items.front() != d.firstItem || items.back() != d.lastOrEntries))
                return Fail(a, "leaf " + std::to_string(d.page) + " ends differ from its descriptor"), false;
            out.insert(out.end(), items.begin(), items.end());
            return true;
        }
        // Above the leaves lastOrEntries is the number of 16-byte entries, at most 256 in a
        // 4096-byte page.
        if (d.lastOrEntries > p / 16)
            return Fail(a, "entry count"), false;
        std::vector<KX_PageDesc> entries(d.lastOrEntries);
        if (!entries.empty())
            std::memcpy(entries.data(), Page(d.page), 16 * size_t(d.lastOrEntries));
        // Summed in 64 bits so that damaged 32-bit counts cannot wrap round to a matching total.
        uint64_t total = 0;
        for (const KX_PageDesc &e : entries) {
            total += e.itemCount;
            if (!Walk(a, e, depth - 1, out))
                return false;
        }
        // Leaf counts equal the items copied, so matching sums at each level make the root's count
        // the true number of items.
        if (total != d.itemCount || (!entries.empty() && entries[0].firstItem != d.firstItem))
            return Fail(a, "directory " + std::to_string(d.page) + " disagrees with its entries"), false;
        return true;
    }

    const std::vector<uint8_t> &bytes;
    KX_Params params{};
    uint32_t p = 0;
    std::vector<uint8_t> role;
};

inline Audit Check(const std::vector<uint8_t> &bytes) { return Reader(bytes).Run(); }

} // namespace kx_audit
