#pragma once
// The index as the tree code sees it: the open index file (pages by number, allocation and the nested lock) and
// the index's order over items. An item is a 1-based record number of the table; kx::kNoItem stands for the
// index's search key record.
#include "foundation/containers.h"
#include "tables/indexing/kx_format.h"

#include <cstdint>
#include <iosfwd>

class PageFrame;

// The page-level view of an open index file. The table engine derives the file object that owns the open file;
// its whole-file lock (FileLock) is declared there, with the engine's lock type.
class IndexFile {
  public:
    // `path` names the file in IndexCorrupted messages.
    IndexFile(uint32_t pageSize, const string &path) : pageSize(pageSize), path(path) {}
    virtual ~IndexFile() = default;
    IndexFile(const IndexFile &) = delete;
    IndexFile &operator=(const IndexFile &) = delete;

    // A page the caller may use; with a frame, its number goes into the frame's descriptor and the frame is
    // marked changed, so that it is written when flushed.
    virtual uint32_t AllocatePage(PageFrame *frame) = 0;
    // Gives a page back.
    virtual void FreePage(uint32_t page) = 0;
    // Whole pages by number; false when the page could not be reached or nothing was transferred. A buffer whose
    // read failed is left all zeros.
    virtual bool ReadPage(uint32_t page, void *buffer) = 0;
    virtual bool WritePage(uint32_t page, const void *buffer) = 0;
    // The nested lock: the outermost level takes the file lock and reloads the parameters.
    virtual bool Lock(bool forWriting) = 0;
    virtual bool Unlock() = 0;

    // The number of whole pages the file holds now: no walk over a sound tree visits more distinct pages.
    virtual uint32_t PagesInFile() = 0;

    uint32_t PageSize() const { return pageSize; }
    const string &Path() const { return path; }
    // Raises IndexCorrupted for this file.
    [[noreturn]] void Corrupted() const;

  protected:
    uint32_t pageSize;
    string path;
};

// The abstract index: its order and its texts.
class IndexFrame {
  public:
    explicit IndexFrame(IndexFile *file) : file(file) {}
    virtual ~IndexFrame() = default;

    // Negative, zero or positive: the order of the items a and b.
    virtual int Compare(uint32_t a, uint32_t b) = 0;
    // A text naming the index.
    virtual string Describe() = 0;
    // One item with its key values.
    virtual void PrintItem(std::ostream &out, uint32_t item) = 0;

    IndexFile *File() const { return file; }

  protected:
    IndexFile *file;
};
