#pragma once
// The index file procedures the table opener and creator call: the file's name, creating a fresh file and
// opening and validating an existing one.
#include "appframe/vtapp/boxes.h"
#include "foundation/containers.h"
#include "tables/dfile.h"
#include "tables/indexing/kx_format.h"
#include "tables/ktbl_file.h"

#include <cstdint>
#include <vector>

// The index file's path for a table: the name of the link descriptor every index descriptor names, resolved
// against the table file's directory when the link is relative. Empty when there is none (with
// ERROR_INVALID_PARAMETER for index descriptors that do not name one and the same link).
string IndexFileName(const char *tablePath, const std::vector<KTBL_LinkFileDesc> &links,
                     const std::vector<DescriptorBytes> &indexes);

// A new DFile on a freshly written index file with one empty index header page per descriptor, or null with the
// reason in the last error (87 for rejected parameters; the system's error otherwise). `flags` are the table
// flags: 0x02 replaces an existing file, 0x20 makes a temporary file deleted when closed.
DFile *CreateIndexFile(WindowHandle owner, const char *tablePath, uint32_t flags,
                       const std::vector<KTBL_LinkFileDesc> &links, const std::vector<DescriptorBytes> &indexes,
                       const KX_Params *params);

// Opens the index file IndexFileName names and validates it; null with the reason in the last error
// (0x2001000B for a file that fails validation, else the system's error).
DFile *OpenIndexFile(WindowHandle owner, const char *tablePath, uint32_t flags,
                     const std::vector<KTBL_LinkFileDesc> &links, const std::vector<DescriptorBytes> &indexes);
// Validates an already open index file; a new DFile on a duplicate of its handle, or null.
DFile *OpenIndexFile(WindowHandle owner, DFile &file, uint32_t flags, const std::vector<DescriptorBytes> &indexes);

// The first 288 bytes of an index file: the signature block and `params`.
std::vector<uint8_t> IndexFileHeader(const KX_Params &params);

// The mapping after an index-file failure: a last error of at most 0xFFFF becomes 0x20010000 | error and is set
// as the last error; larger values stay. Returns the (mapped) last error.
uint32_t MapIndexFileError();
