#pragma once
// The byte layout of an index file. All integers little-endian u32, every structure byte-packed. A page number n
// addresses the bytes [n * P, (n + 1) * P); page 0 is always a header page, so 0 never names a tree page.
//
//   page(s)          content
//   0 .. H-1         header: KTBL_Signature ("Vantor Index File Format"), KX_Params at 256, zeros after 288
//                    (but for the maintenance mark at 288, see below)
//   H .. H+N-1       one index header page per index: KX_IndexHeader, zeros after it
//   H+N ..           tree pages (leaves: u32 record numbers; directories: KX_PageDesc entries) and free pages
//                    (first u32: the next free page), in any order
//
// H = ceil((256 + KX_Params.size) / P): 1 page for P >= 288, 3 for P = 128.
#include <cstdint>

namespace kx {
constexpr uint32_t kParamsOffset = 256;
constexpr uint32_t kParamsSize = 32;
constexpr uint32_t kHeaderSize = kParamsOffset + kParamsSize; // 288
constexpr uint32_t kIndexHeaderSize = 28;
constexpr uint32_t kFormatVersion = 1;
constexpr uint32_t kMinPageSize = 128;
constexpr uint32_t kDefaultPageSize = 2048;
constexpr uint32_t kNoItem = 0xFFFFFFFFu; // also the search key record's item
// In the zeros after the parameter block: set while a writer changes the trees, cleared once they are whole again
// (a program that does not know it leaves the zeros, and its files read as whole).
constexpr uint32_t kMaintenanceOffset = kHeaderSize;
constexpr uint32_t kMaintenanceMark = 0x214B4D4Bu; // the bytes KMK!

// Header pages for a parameter block of `blockSize` bytes.
constexpr uint32_t HeaderPages(uint32_t pageSize, uint32_t blockSize = kParamsSize) {
    return static_cast<uint32_t>((uint64_t(kParamsOffset) + blockSize + pageSize - 1) / pageSize);
}
} // namespace kx

#pragma pack(push, 1)

// The parameter block at offset 256.
struct KX_Params {
    uint32_t size;             // 32
    uint32_t structureVersion; // copy of the table's structure version (not examined on opening)
    uint32_t formatVersion;    // 1
    uint32_t pageSize;         // at least 128
    uint32_t pageCount;        // pages in the file; also the number the next appended page gets
    uint32_t freeListHead;     // the list is empty when head * P is at or beyond the file's end
    uint32_t indexCount;
    uint32_t firstIndexPage;
};
static_assert(sizeof(KX_Params) == 32, "index file parameter block");

// One tree page as its parent (or the index header, for the root) sees it.
struct KX_PageDesc {
    uint32_t firstItem;     // record number of the subtree's smallest item
    uint32_t itemCount;     // items in the whole subtree
    uint32_t lastOrEntries; // a leaf: its greatest item; a directory: its entries in use
    uint32_t page;
};
static_assert(sizeof(KX_PageDesc) == 16, "page descriptor");

// The start of an index header page.
struct KX_IndexHeader {
    uint32_t size; // 28
    uint32_t id;
    KX_PageDesc root; // page 0: no tree yet
    uint32_t depth;   // of the root directory, 1 or more
};
static_assert(sizeof(KX_IndexHeader) == 28, "index header");

#pragma pack(pop)
