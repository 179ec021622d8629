#pragma once
// The index engine's file procedures, as the table opener and creator call them. The index engine installs its
// implementation; until one is installed every procedure fails with ERROR_CALL_NOT_IMPLEMENTED, so a table with
// an index-file link opens without its index file and a table with indexes cannot be created.
#include "appframe/vtapp/boxes.h"
#include "foundation/containers.h"
#include "tables/dfile.h"
#include "tables/ktbl_file.h"

#include <cstdint>
#include <vector>

#pragma pack(push, 1)
// The parameter block at offset 256 of an index file.
struct KX_Params {
    uint32_t size;             // 32
    uint32_t structureVersion; // copy of the table's structure version
    uint32_t formatVersion;    // 1
    uint32_t pageSize;         // at least 128
    uint32_t pageCount;
    uint32_t freeListHead;
    uint32_t indexCount;
    uint32_t firstIndexPage;
};
static_assert(sizeof(KX_Params) == 32, "index file parameter block");
#pragma pack(pop)

class IndexFileService {
  public:
    virtual ~IndexFileService() = default;
    // The index file's path for a table, or empty (with the reason in the last error).
    virtual string IndexFileName(const char *tablePath, const std::vector<KTBL_LinkFileDesc> &links,
                                 const std::vector<DescriptorBytes> &indexes) = 0;
    // A freshly written index file, or null with the reason in the last error. `flags` are the table flags.
    virtual DFile *CreateIndexFile(WindowHandle owner, const char *tablePath, uint32_t flags,
                                   const std::vector<KTBL_LinkFileDesc> &links,
                                   const std::vector<DescriptorBytes> &indexes, const KX_Params &params) = 0;
    // Opens the index file named by IndexFileName and validates it; null with the reason in the last error
    // (0x2001000B for an incompatible file is set by the service itself).
    virtual DFile *OpenIndexFile(WindowHandle owner, const char *tablePath, uint32_t flags,
                                 const std::vector<KTBL_LinkFileDesc> &links,
                                 const std::vector<DescriptorBytes> &indexes) = 0;
    // Validates an already open index file; a new DFile on a duplicate of its handle, or null.
    virtual DFile *OpenIndexFile(WindowHandle owner, DFile &file, uint32_t flags,
                                 const std::vector<DescriptorBytes> &indexes) = 0;
};

// The installed service (a placeholder that always fails when none is installed).
IndexFileService &IndexFiles();
// Installs `service` (null: the placeholder) and returns the previous one (null for the placeholder).
IndexFileService *SetIndexFiles(IndexFileService *service);

// The mapping after an index-file failure: a last error of at most 0xFFFF becomes 0x20010000 | error and is set
// as the last error; larger values stay. Returns the (mapped) last error.
uint32_t MapIndexFileError();
