// Copying table and index files.
#include "appframe/vtfile/paths.h"
#include "tables/ktbl.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// The fallback where no identity can be told: Windows names ignore letter case (natively the identity always
// answers).
bool SamePath(const char *a, const char *b) {
    string fa = FullPath(a), fb = FullPath(b);
    if (fa.IsEmpty() || fb.IsEmpty())
        return false;
    const char *x = fa.c_str(), *y = fb.c_str();
    for (; *x && *y; ++x, ++y)
        if (std::tolower(static_cast<unsigned char>(*x)) != std::tolower(static_cast<unsigned char>(*y)))
            return false;
    return *x == *y;
}

// One file behind both objects: by its identity where the system tells it, else by its full path.
bool SameFile(DFile &a, DFile &b) {
    uint64_t va, ia, vb, ib;
    if (os::GetFileIdentity(a.Handle().Get(), &va, &ia) && os::GetFileIdentity(b.Handle().Get(), &vb, &ib))
        return va == vb && ia == ib;
    return SamePath(a.Path().c_str(), b.Path().c_str());
}

} // namespace

bool CopyFileContents(DFile &from, DFile &to) {
    // Emptying the target first would empty the source as well.
    if (SameFile(from, to)) {
        os::SetLastError(os::error::InvalidParameter);
        return false;
    }
    if (to.Truncate(0) != 0)
        return false;
    int64_t size = from.Size();
    if (size < 0 || from.Seek(0) != 0)
        return false;
    std::vector<uint8_t> chunk(65536);
    for (int64_t copied = 0; copied < size;) {
        uint32_t n = static_cast<uint32_t>(std::min<int64_t>(size - copied, static_cast<int64_t>(chunk.size())));
        uint32_t got = from.Read(chunk.data(), n);
        // A source that shrank while being copied ends the copy.
        if (got == 0)
            return false;
        // A write cut short without an error (a file-size limit under Wine) still needs a reason.
        if (to.Write(chunk.data(), got) != got) {
            os::SetLastError(os::error::DiskFull);
            return false;
        }
        copied += got;
    }
    return true;
}

size_t CopyFileSet(const Files &from, const Files &to) {
    size_t pairs = std::min(from.Count(), to.Count());
    for (size_t i = 0; i < pairs; ++i)
        if (!CopyFileContents(from[i], to[i]))
            return i;
    return pairs;
}
