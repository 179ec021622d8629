#pragma once
// Writing and reading the headers of a table file: the signature, the section directory, the information block
// and the three descriptor areas. The record area is the records' business; this module only says where it
// starts.
#include "tables/ktbl_format.h"

#include <cstdint>
#include <vector>

// Sequential byte access to a table file; DFile serves it in the engine, a memory buffer in tools and tests.
class TableFileStream {
  public:
    virtual ~TableFileStream() = default;
    // The number of bytes read (fewer than n at the end of the file).
    virtual uint32_t Read(void *buffer, uint32_t n) = 0;
    // The number of bytes written.
    virtual uint32_t Write(const void *buffer, uint32_t n) = 0;
    virtual bool SeekTo(uint64_t position) = 0;
    // The current position; -1 if it cannot be told.
    virtual int64_t Position() = 0;
    // The file's size; -1 if it cannot be told.
    virtual int64_t Size() = 0;
};

// One descriptor's bytes, as many as its size word says. The buffer is never shorter than the fixed struct, so
// Field()/Index() may read every member (a 144-byte descriptor reads options as 0).
class DescriptorBytes {
  public:
    DescriptorBytes(const void *bytes, uint32_t size, uint32_t minimum);
    uint32_t Size() const { return size; }
    const uint8_t *Bytes() const { return bytes.data(); }
    const KTBL_FieldDesc &Field() const { return *reinterpret_cast<const KTBL_FieldDesc *>(bytes.data()); }
    const KTBL_IndexDesc &Index() const { return *reinterpret_cast<const KTBL_IndexDesc *>(bytes.data()); }

  private:
    std::vector<uint8_t> bytes;
    uint32_t size;
};

// The structure of a table as it is (or is to be) stored: descriptors in file order.
struct TableStructure {
    std::vector<DescriptorBytes> fields;
    std::vector<KTBL_LinkFileDesc> links;
    std::vector<DescriptorBytes> indexes;

    // The position of the kind-2 (index file) link descriptor, or -1.
    int IndexFileLink() const;
    // The sum of the field lengths: the record length.
    uint64_t RecordLength() const;
};

// Pointer lists over a structure's descriptors, as the creation entry points take them. They point into the
// structure, so they are valid while it lives unchanged.
struct DescriptorPointers {
    DescriptorPointers() = default;
    explicit DescriptorPointers(const TableStructure &s) { Point(s); }
    void Point(const TableStructure &s);

    std::vector<const KTBL_FieldDesc *> fields;
    std::vector<const KTBL_LinkFileDesc *> links;
    std::vector<const KTBL_IndexDesc *> indexes;
};

// What the reader learnt from a valid table file.
struct TableLayout {
    TableStructure structure;
    KTBL_TableInfo info;
    uint64_t infoPosition = 0;    // absolute position of the information block
    uint64_t recordsPosition = 0; // absolute start of the record area
};

// True if the descriptor is valid by type, size, length and options, with an id of 1..0x7FFFFFFF and a name of
// 1..127 characters. REQUIRES: `d` readable for 148 bytes.
bool IsValidFieldDesc(const KTBL_FieldDesc &d);

// Validates the caller's descriptors and prepares the link list for writing: a kind-2 link with no index drops
// every link; indexes with a kind-2 but no kind-1 link get the default kind-1 link at position 0 and their link
// ordinals moved up by one. Index descriptors keep exactly 148 + 12 n bytes. Returns 0, or
// ERROR_INVALID_PARAMETER (87) for any rejected input, leaving `out` unspecified.
uint32_t PrepareTableStructure(const KTBL_FieldDesc *const *fields, uint32_t fieldCount,
                               const KTBL_LinkFileDesc *const *links, uint32_t linkCount,
                               const KTBL_IndexDesc *const *indexes, uint32_t indexCount, TableStructure *out);

// Writes the headers of a new table from position 0. Returns false if a write came up short. On success the
// stream stands at the start of the record area, which *recordsPosition receives.
bool WriteTableFile(TableFileStream &file, const KTBL_TableInfo &info, const TableStructure &structure,
                    uint64_t *recordsPosition);

// Reads and checks the headers of a table file, stopping at the first failed check. Returns 0, or
// ktbl::kErrorTableFormat for a file that is not a valid table file. I/O failures of the stream propagate.
uint32_t ReadTableFile(TableFileStream &file, TableLayout *out);

// The default kind-1 (table file) link descriptor: {12, 1, 0x100, 268, 1, ""}.
KTBL_LinkFileDesc DefaultTableFileLink();
