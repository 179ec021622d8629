#pragma once
// FileFinder: an open directory search and its last match.
#include "platform/os/ahandle.h"
#include "platform/os/os.h"

class FileFinder : public AHandle {
  public:
    FileFinder() = default;
    // Starts a search at once (see Find).
    explicit FileFinder(const char *pattern) { Find(pattern); }
    ~FileFinder() override { FileFinder::Close(); }

    // Ends an open search; the handle is invalid afterwards.
    bool Close() override;
    // Closes any open search and starts one; true if something matched.
    bool Find(const char *pattern);
    // The next match; when there is none the search is closed and the result is false.
    bool Next();
    // The last match.
    const os::FindData &Data() const { return data; }

  private:
    os::FindData data;
};
