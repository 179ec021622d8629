// Copying table and index files.
#include "tables/ktbl.h"

#include <algorithm>
#include <vector>

bool CopyFileContents(DFile &from, DFile &to) {
    to.Truncate(0);
    int64_t size = from.Size();
    if (size < 0 || from.Seek(0) != 0)
        return false;
    std::vector<uint8_t> chunk(65536);
    for (int64_t copied = 0; copied < size;) {
        uint32_t n = static_cast<uint32_t>(std::min<int64_t>(size - copied, static_cast<int64_t>(chunk.size())));
        uint32_t got = from.Read(chunk.data(), n);
        // A source that shrank while being copied ends the copy.
        if (got == 0 || to.Write(chunk.data(), got) != got)
            return false;
        copied += got;
    }
    return true;
}

size_t CopyFileSet(const Files &from, const Files &to) {
    size_t pairs = std::min(from.Count(), to.Count());
    for (size_t i = 0; i < pairs; ++i)
        CopyFileContents(from[i], to[i]);
    return pairs;
}
