/*
 * Forwards each stream call to one borrowed DFile, so stream and file share a single position and
 * the file must outlive the stream.
 */
#pragma once
// A DFile as the byte stream of the table-file reader and writer.
#include "tables/dfile.h"
#include "tables/ktbl_file.h"

class DFileStream : public TableFileStream {
  public:
    explicit DFileStream(DFile &file) : file(file) {}
    uint32_t Read(void *buffer, uint32_t n) override { return file.Read(buffer, n); }
    uint32_t Write(const void *buffer, uint32_t n) override { return file.Write(buffer, n); }
    bool SeekTo(uint64_t position) override {
        // Positions above INT64_MAX would turn negative in the cast, so they are refused before
        // any seek.
        return position <= static_cast<uint64_t>(INT64_MAX) &&
               file.Seek(static_cast<int64_t>(position)) == static_cast<int64_t>(position);
    }
    int64_t Position() override { return file.Position(); }
    int64_t Size() override { return file.Size(); }

  private:
    DFile &file;
};
