#pragma once
// Every page of an index file accounted for exactly once: the header pages, one index header page per index, the
// pages of the trees and those of the free list, all inside the counted file, which holds exactly its count of
// whole pages. Each problem is named.
#include "tables/dtable_indexes.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class IndexPageLedger {
  public:
    struct Finding {
        std::string text;
        // False for a file that reads and writes soundly but is not in shape: pages past the count (an
        // allocation cut short), pages that belong to nothing.
        bool damage;
    };

    explicit IndexPageLedger(DTable::IndexesCollection::IndexFile &file) : file(file) {}

    // The size against the page count and the free list; with `treePages` (every page of every tree, from
    // complete walks) also the role of every page. REQUIRES: the file's lock held.
    void Audit(const std::set<uint32_t> *treePages);

    const std::vector<Finding> &Findings() const { return findings; }
    bool Damaged() const;

  private:
    void Add(const std::string &text, bool damage) { findings.push_back({text, damage}); }
    // `present`: the counted pages the file holds.
    void Roles(const std::set<uint32_t> &treePages, const std::vector<uint32_t> &freePages, uint32_t stoppedAt,
               uint32_t present);

    DTable::IndexesCollection::IndexFile &file;
    std::vector<Finding> findings;
};
