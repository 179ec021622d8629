#pragma once
// The free list of an index file: the chain of free pages from the parameter block's head. A writer hands a page
// out only from a chain found sound (every page in the counted file, no header page, met once, holding nothing
// but its link), so that a damaged list stops the writer instead of giving it a live page.
#include "tables/indexing/index_frame.h"
#include "tables/indexing/kx_format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kx_free {

// The list as far as it is sound: `chain` from the head on, and what is wrong where it stops (empty when the list
// ends properly: at a number at or beyond the page count, or whose page lies at or beyond the end of the file).
struct Walk {
    std::vector<uint32_t> chain;
    std::string problem;
};

// Follows the list of `params` on `file` (whose size is `fileSize`), at most as many steps as the file has pages.
// Reads every free page. REQUIRES: the file's lock held.
Walk Follow(IndexFile &file, const KX_Params &params, uint64_t fileSize);

// True when `page` ends the list (no page of it).
inline bool EndsList(uint32_t page, const KX_Params &params, uint64_t fileSize) {
    return page >= params.pageCount || uint64_t(page) * params.pageSize >= fileSize;
}

} // namespace kx_free

// What a writer knows of its file's free list: the chain it found sound, kept in step with the pages it takes and
// gives back, and followed again whenever the file's head is not the one it knows (another process changed it).
class IndexFreeList {
  public:
    // Raises IndexCorrupted unless the list of `params` is sound. REQUIRES: the file's lock held for writing.
    void Verify(IndexFile &file, const KX_Params &params, uint64_t fileSize);
    // The head page, checked to be the free page the sound chain says (re-followed when it is not), and the link
    // behind it in `next`. REQUIRES: the list is not empty.
    uint32_t Take(IndexFile &file, const KX_Params &params, uint64_t fileSize, uint32_t *next);
    // `page` heads the list now, in front of the head the list had.
    void Given(uint32_t page, uint32_t formerHead);
    // The list is not known any more (the file was reset).
    void Forget() { known = false; }

  private:
    bool Current(const KX_Params &params, uint64_t fileSize) const;

    // The chain with the head last, so that taking and giving are at the end.
    std::vector<uint32_t> reversed;
    bool known = false;
};
