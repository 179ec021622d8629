#pragma once
// The entry points of the table engine: opening, creating and copying tables, and the engine's error codes.
// Every entry point returns a table handle, empty on failure with the reason in os::LastError(): a plain Win32
// code (the file's own open or create error, 87 or 1400 for rejected input), or an engine code with the customer
// bit 0x20000000.
#include "tables/dfile.h"
#include "tables/ktbl_format.h"
#include "tables/table.h"

#include <cstddef>
#include <cstdint>

namespace ktbl {
// Opening and creation flags.
constexpr uint32_t kNoUser = 0x01;        // never ask; open without an unusable index file (unless kNewIndexFile)
constexpr uint32_t kNewIndexFile = 0x02;  // a missing or incompatible index file is re-created without asking
constexpr uint32_t kReadOnly = 0x04;      // read access only; creating with it is refused
constexpr uint32_t kShareReadOnly = 0x08; // others may only read
constexpr uint32_t kExclusive = 0x10;     // no sharing at all (over kShareReadOnly)
constexpr uint32_t kTemporary = 0x20;     // creation: a temporary table, deleted with its last handle

constexpr uint32_t kCustomerBit = 0x20000000;
constexpr uint32_t kErrorIndexFileFormat = 0x2001000B;
constexpr uint32_t kErrorIndexFileNotFound = 0x20010002;
constexpr uint32_t kErrorInteractiveRefused = 0x20000057;
constexpr uint32_t kErrorCancelled = 0x200004C7;
// A read-only open found the table half-changed by a killed process (its rollback journal beside it) and could
// not open the file for writing to roll it back: the rows are not read as they are.
constexpr uint32_t kErrorRecoveryNeeded = 0x20004E24;
} // namespace ktbl

// A table to create, passed by pointer.
struct CreateTableParams {
    uint32_t size; // sizeof(CreateTableParams): 36 on the 32-bit target
    WindowHandle parent;
    const char *fileName;
    const KTBL_FieldDesc *const *fields;
    uint32_t fieldCount;
    const KTBL_LinkFileDesc *const *links;
    uint32_t linkCount;
    const KTBL_IndexDesc *const *indexes;
    uint32_t indexCount;
};
static_assert(sizeof(void *) != 4 || sizeof(CreateTableParams) == 36, "CreateTableParams on the 32-bit target");

iref<Table> OpenTable(WindowHandle parent, const char *fileName, uint32_t flags);
// Opens the table on an open set (first file: the table file, second: the index file if present), with that
// file's access and share mode.
iref<Table> OpenTable(WindowHandle parent, uint32_t flags, const Files &files);

iref<Table> CreateTable(WindowHandle parent, const KTBL_TableInfo &info, const char *fileName, uint32_t flags,
                        const KTBL_FieldDesc *const *fields, uint32_t fieldCount, const KTBL_LinkFileDesc *const *links,
                        uint32_t linkCount, const KTBL_IndexDesc *const *indexes, uint32_t indexCount);
// As CreateTable, with an information block stamped now: counter 1, structure version 1.
iref<Table> CreateTable(WindowHandle parent, const char *fileName, uint32_t flags, const KTBL_FieldDesc *const *fields,
                        uint32_t fieldCount, const KTBL_LinkFileDesc *const *links, uint32_t linkCount,
                        const KTBL_IndexDesc *const *indexes, uint32_t indexCount);
iref<Table> CreateTable(const CreateTableParams *params, uint32_t flags);
// Asks the user for the structure (the table-structure dialog) and creates the table; `fileName` receives the
// name used. Refused with kNoUser; kErrorCancelled when the user gives up.
iref<Table> CreateTableInteractively(WindowHandle parent, string *fileName, uint32_t flags);

// The information block of a new table stamped `now` (a FILETIME value).
KTBL_TableInfo NewTableInfo(uint64_t now);

// Replaces the contents of `to` with those of `from`, in chunks of up to 64 KiB. False if `from` ended early or a
// write came up short, and refused (false, ERROR_INVALID_PARAMETER, nothing changed) when both are one file.
// Raises the I/O failure as DFile does.
bool CopyFileContents(DFile &from, DFile &to);
// Copies the files of `from` into those of `to` pairwise, up to the shorter set; returns the pairs copied, stopping
// at the first pair whose copy failed.
size_t CopyFileSet(const Files &from, const Files &to);
