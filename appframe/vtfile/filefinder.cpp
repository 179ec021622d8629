/*
 * Runs a directory search with at most one handle open at a time.
 */
#include "appframe/vtfile/filefinder.h"

bool FileFinder::Close() {
    bool ok = true;
    if (IsValid())
        ok = os::FindClose(handle);
    // Reset even when closing failed, so a second Close does nothing.
    handle = os::kInvalidHandle;
    return ok;
}

bool FileFinder::Find(const char *pattern) {
    Close();
    if (!pattern)
        return false;
    handle = os::FindFirst(pattern, &data);
    return IsValid();
}

bool FileFinder::Next() {
    if (!IsValid())
        return false;
    if (os::FindNext(handle, &data))
        return true;
    Close();
    return false;
}
