#pragma once
// An index read in its order, position after position, watched for what the walk sees anyway: the pages on the
// way down agree with their entries (counts that add up, a leaf's ends as its entry names them, no header page and
// not the free list's head), every leaf is met at one run of positions only, and every record's key follows the
// one before. What looks wrong is looked at again under one lock (the tree may have changed between two steps);
// if it stays wrong, the read raises IndexCorrupted instead of returning a row. No page or row is read for it on
// a sound walk beyond those the walk reads anyway.
#include "tables/dtable_indexes.h"
#include "tables/indexing/directory_frame.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class IndexWalk {
  public:
    explicit IndexWalk(DTable::IndexesCollection::Index *index) : index(index) {}

    // The item at 0-based position p of the tree under `root`, noted as a step of the walk; kx::kNoItem beyond
    // the end. REQUIRES: a RootRef of the index held, `root` its root.
    uint32_t ItemAt(DirectoryFrame &root, uint64_t p);
    // The same for the items from position p on, at most `most` and only those of the leaf holding p, appended
    // to `out` (one descent for all of them, the walk's steps taken up to the last); how many were appended.
    uint32_t ItemsAt(DirectoryFrame &root, uint64_t p, uint32_t most, std::vector<uint32_t> &out);
    // The row of the record at 0-based position p, just read for the step at p.
    void Row(uint64_t p, uint32_t item, const uint8_t *row);

  private:
    struct Leaf {
        uint32_t page;
        uint64_t start; // the position of its first item
    };
    // The item at p, read down from `dir` (whose first item is at position `base`), with the checks its pages
    // allow; `leaf` receives where it was. With `more`, the leaf's items from p on (at most `most`) are appended
    // to it as well.
    uint32_t Descend(DirectoryFrame &dir, uint64_t p, uint64_t base, Leaf *leaf, std::vector<uint32_t> *more = nullptr,
                     uint32_t most = 0);
    void CheckPage(uint32_t page);
    // Negative when the item a (row x) comes before b (row y) in the tree's order.
    int Order(uint32_t a, const uint8_t *x, uint32_t b, const uint8_t *y);
    void Restart();

    DTable::IndexesCollection::Index *index;
    // The run of positions each leaf met since the walk (re)started holds.
    std::unordered_map<uint32_t, uint64_t> leaves;
    int64_t stepAt = -1;
    // The last row seen, of the item at rowAt.
    int64_t rowAt = -1;
    uint32_t rowItem = 0;
    std::vector<uint8_t> row;
    std::vector<uint32_t> one; // ItemAt's item
};
