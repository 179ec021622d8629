/*
 * Serves the table file stream from a byte vector, with one position that Read and Write advance
 * and SeekTo sets.
 */
#pragma once
// A table file held in memory: for tools, fuzzing and tests of the file format.
#include "tables/ktbl_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

class MemoryTableFile : public TableFileStream {
  public:
    MemoryTableFile() = default;
    explicit MemoryTableFile(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}

    uint32_t Read(void *buffer, uint32_t n) override {
        // SeekTo accepts a position past the end, so this check also keeps the subtraction below
        // from wrapping.
        if (position >= bytes.size())
            return 0;
        uint32_t got = static_cast<uint32_t>(std::min<uint64_t>(n, bytes.size() - position));
        std::memcpy(buffer, bytes.data() + position, got);
        position += got;
        return got;
    }
    uint32_t Write(const void *buffer, uint32_t n) override {
        // After a seek past the end, resize fills the gap with zeros: SeekTo(10) in an empty file
        // and a write of 4 bytes give 14 bytes.
        if (bytes.size() < position + n)
            bytes.resize(position + n);
        std::memcpy(bytes.data() + position, buffer, n);
        position += n;
        return n;
    }
    bool SeekTo(uint64_t p) override {
        position = p;
        return true;
    }
    int64_t Position() override { return static_cast<int64_t>(position); }
    int64_t Size() override { return static_cast<int64_t>(bytes.size()); }

    std::vector<uint8_t> bytes;

  private:
    uint64_t position = 0;
};
