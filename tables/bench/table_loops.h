#pragma once
// The loops the table benchmarks time: the engine through the client interface, and the bare system-call
// protocol its stores and reads must make (the same locks, seeks, reads and writes).
#include "tables/table_testing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace table_loops {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A run that could not go on: the reason on stderr, then exit code 1.
[[noreturn]] inline void Stop(const char *what) {
    std::fprintf(stderr, "%s failed (error %u)\n", what, os::LastError());
    std::exit(1);
}

// Stores n rows of three "%f" values (by the program's own route) through the engine; seconds taken.
inline double EngineStore(const std::string &path, uint32_t flags, int n) {
    iref<Table> table = table_testing::CreateThreeNumbers(path, flags);
    if (!table)
        Stop("creating the table");
    Clock::time_point start = Clock::now();
    bool stored = WithoutIOFailure([&]() {
        for (int i = 0; i < n; ++i)
            if (!table_testing::AppendRow(*table, i * 0.5, i * 1.5, i * 2.5))
                return false;
        return true;
    });
    if (!stored)
        Stop("storing a row");
    return Seconds(start);
}

// Reads every row back (First ... Next, Text, atof by the program's own route); seconds taken.
inline double EngineRead(const std::string &path, uint32_t flags, int n) {
    iref<Table> table = OpenTable(nullptr, path.c_str(), flags);
    if (!table)
        Stop("opening the table");
    Clock::time_point start = Clock::now();
    double sum = 0;
    int rows = 0;
    bool read = WithoutIOFailure([&]() {
        for (iref<Table::Record> r = table->Records()->First(); r; r = r->Next(), ++rows) {
            Table::FieldsCollection &f = *r->Fields();
            sum += ParseAtof(f.ItemById(201)->Text().c_str()) + ParseAtof(f.ItemById(202)->Text().c_str()) +
                   ParseAtof(f.ItemById(203)->Text().c_str());
        }
        return true;
    });
    double s = Seconds(start);
    if (!read || rows != n || sum < 0)
        Stop("reading the rows");
    return s;
}

struct RawFile {
    explicit RawFile(const std::string &path)
        : h(os::OpenFile(path.c_str(), os::kGenericRead | os::kGenericWrite, 3, os::kOpenAlways,
                         os::kAttributeNormal)) {}
    ~RawFile() { os::CloseHandle(h); }
    os::Handle h;
};

constexpr uint32_t kR = 24, kStart = 1024, kStamp = 292;

// The calls one append makes: the whole-file lock (with its size check), the count, the row at the end (the
// file already ends there, so no end-of-file call), unlock; then the stamp's lock, read, write and unlock, and
// the last-write time. Without locks (an exclusive table) the locks and their size checks go.
inline double ProtocolStore(const std::string &path, int n, bool locks) {
    RawFile f(path);
    uint8_t row[kR] = {};
    uint32_t stamp[3] = {}, done = 0;
    uint64_t at = 0, size = 0, t = 0;
    os::SetFilePointer(f.h, kStart, os::kBegin, &at);
    os::SetEndOfFile(f.h);
    Clock::time_point start = Clock::now();
    for (int i = 0; i < n; ++i) {
        if (locks) {
            os::GetFileSize(f.h, &size);
            os::LockFile(f.h, 0, 0, 0xFFFFFFFFu, 0);
        }
        os::GetFileSize(f.h, &size);
        os::SetFilePointer(f.h, static_cast<int64_t>(size), os::kBegin, &at);
        os::WriteFile(f.h, row, kR, &done);
        if (locks) {
            os::UnlockFile(f.h, 0, 0, 0xFFFFFFFFu, 0);
            os::GetFileSize(f.h, &size);
            os::LockFile(f.h, kStamp, 0, 12, 0);
        }
        os::SetFilePointer(f.h, kStamp + 8, os::kBegin, &at);
        os::ReadFile(f.h, stamp, 4, &done);
        os::SetFilePointer(f.h, kStamp, os::kBegin, &at);
        os::WriteFile(f.h, stamp, 12, &done);
        if (locks)
            os::UnlockFile(f.h, kStamp, 0, 12, 0);
        os::GetFileWriteTime(f.h, &t);
    }
    return Seconds(start);
}

// The calls reading one row makes: count, seek, lock (with its size check), read, unlock.
inline double ProtocolRead(const std::string &path, int n) {
    RawFile f(path);
    uint8_t row[kR];
    uint32_t done = 0;
    uint64_t at = 0, size = 0;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < n; ++i) {
        uint32_t offset = kStart + (i % 1000) * kR;
        os::GetFileSize(f.h, &size);
        os::GetFileSize(f.h, &size);
        os::SetFilePointer(f.h, offset, os::kBegin, &at);
        os::GetFileSize(f.h, &size);
        os::LockFile(f.h, offset, 0, kR, 0);
        os::ReadFile(f.h, row, kR, &done);
        os::UnlockFile(f.h, offset, 0, kR, 0);
    }
    return Seconds(start);
}

} // namespace table_loops
