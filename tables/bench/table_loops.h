#pragma once
// The loops the table benchmarks time: the engine through the client interface, and the floor: the fewest file
// calls a store or read of one record can make and still do what the table's protocol asks of it (listed at each
// loop below), with the same text conversions (a caller sets and reads every value as text, and the engine
// converts it), by the same routines. The floor is the protocol's, not the engine's: a call the engine adds shows
// as a ratio above it, and as a count above the floor's (the file calls are counted by the OS layer).
#include "tables/table_testing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace table_loops {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A run that could not go on: the reason on stderr, then exit code 1.
[[noreturn]] inline void Stop(const char *what) {
    std::fprintf(stderr, "%s failed (error %u)\n", what, os::LastError());
    std::exit(1);
}

// The three values of row i (0-based), as every store of the benchmarks writes them.
inline void RowValues(int i, double values[3]) {
    values[0] = i * 0.5;
    values[1] = i * 1.5;
    values[2] = i * 2.5;
}

// Appends rows from .. from + count - 1 through the engine, each value set as its "%f" text (by the program's
// own route) on the new record's own fields; seconds taken.
inline double EngineStoreRows(Table &table, int from, int count) {
    Clock::time_point start = Clock::now();
    bool stored = WithoutIOFailure([&]() {
        for (int i = from; i < from + count; ++i) {
            iref<Table::Record> r = table.Records()->Append();
            Table::FieldsCollection &f = *r->Fields();
            double values[3];
            RowValues(i, values);
            for (uint32_t k = 0; k < 3; ++k) {
                char text[400];
                FormatFixed(values[k], text, sizeof text);
                if (!f.ItemById(201 + k)->SetText(text))
                    return false;
            }
            if (!r->Store())
                return false;
        }
        return true;
    });
    if (!stored)
        Stop("storing a row");
    return Seconds(start);
}

// Reads `count` stored rows from the 1-based `first` on (Item, then Next; each value's text as CopyText gives it,
// the engine's text read for loops over many records, then atof by the program's own route); seconds taken.
inline double EngineReadRows(Table &table, uint32_t first, int count) {
    Clock::time_point start = Clock::now();
    double sum = 0;
    int rows = 0;
    bool read = WithoutIOFailure([&]() {
        for (iref<Table::Record> r = table.Records()->Item(first); r && rows < count; ++rows) {
            Table::FieldsCollection &f = *r->Fields();
            for (uint32_t id = 201; id <= 203; ++id) {
                char text[400];
                f.ItemById(id)->CopyText(text, sizeof text);
                sum += ParseAtof(text);
            }
            if (rows + 1 < count)
                r = r->Next();
        }
        return true;
    });
    double s = Seconds(start);
    if (!read || rows != count || sum < 0)
        Stop("reading the rows");
    return s;
}

// A new table of three numbers at `path` (see table_testing); stops the run when it cannot be made.
inline iref<Table> NewTable(const std::string &path, uint32_t flags) {
    iref<Table> table = table_testing::CreateThreeNumbers(path, flags);
    if (!table)
        Stop("creating the table");
    return table;
}

// Stores n rows into a new table; seconds taken.
inline double EngineStore(const std::string &path, uint32_t flags, int n) {
    return EngineStoreRows(*NewTable(path, flags), 0, n);
}

// Reads every one of the n rows of the table at `path` (First ... Next); seconds taken.
inline double EngineRead(const std::string &path, uint32_t flags, int n) {
    iref<Table> table = OpenTable(nullptr, path.c_str(), flags);
    if (!table)
        Stop("opening the table");
    return EngineReadRows(*table, 1, n);
}

// The file as the engine opens it: sharing reads and writes, for writing or (as a read-only table) for reading;
// with the two critical sections the engine enters around its work, the table's and the file's.
struct RawFile {
    explicit RawFile(const std::string &path, bool write = true)
        : h(os::OpenFile(path.c_str(), write ? os::kGenericRead | os::kGenericWrite : os::kGenericRead, 3,
                         write ? os::kOpenAlways : os::kOpenExisting, os::kAttributeNormal | os::kFlagRandomAccess)) {}
    ~RawFile() { os::CloseHandle(h); }
    os::Handle h;
    os::CriticalSection table, file;
};

// What a loop leaves out, to show what each part of the work costs: the text conversions, the critical sections
// (the engine enters its table's and its file's; the floor proper leaves them out).
struct Without {
    bool texts = false;
    bool sections = false;
};

// Enters and leaves a section where the engine does, unless the loop leaves the sections out.
struct Sections {
    explicit Sections(bool on) : on(on) {}
    void Enter(os::CriticalSection &s) const {
        if (on)
            s.Enter();
    }
    void Leave(os::CriticalSection &s) const {
        if (on)
            s.Leave();
    }
    bool on;
};

constexpr uint32_t kR = 24, kStart = 1024, kStamp = 292;

// The floor of one append: the row's three values as "%f" texts (the caller's) and each text read back into the
// field (the engine's SetText); then, shared: the whole-file lock (an append's position lies beyond the end, so
// the lock is the whole file, without asking for the size; it covers the stamp too), the size (the count: another
// process may have appended), the seek to the row's place (the file already ends there: no end-of-file call) and
// the row's write; the stamp, in the header: the counter read (another process may have bumped it), the system
// time (the stamp's time is this store's) and the stamp written; the file's last-write time (IsChanged compares
// it: a change another opening makes without the stamp must still show) and the unlock. 11 calls.
// Exclusive (no other opening can change the file): no lock, and the size and the last-write time are this
// process's own (the end it wrote, the stamp it wrote): the seek, the row, the seek, the counter, the time, the
// seek and the stamp. 7 calls. With the sections, the engine's critical sections are entered where it enters
// them. Rows from .. from + count - 1; seconds taken.
inline double ProtocolStoreRows(RawFile &f, int from, int count, bool locks, Without without = {}) {
    uint8_t row[kR] = {};
    uint32_t stamp[3] = {}, done = 0;
    uint64_t at = 0, size = 0, t = 0;
    // Exclusive: the size is the one this writer made (asked once, before the timing).
    if (!locks)
        os::GetFileSize(f.h, &size);
    const Sections sections(!without.sections);
    Clock::time_point start = Clock::now();
    for (int i = from; i < from + count; ++i) {
        if (!without.texts) {
            double values[3];
            RowValues(i, values);
            for (int k = 0; k < 3; ++k) {
                char text[400];
                FormatFixed(values[k], text, sizeof text);
                const char *end = nullptr;
                double v = ParseReal(text, &end);
                if (*end)
                    Stop("reading a text back");
                std::memcpy(row + 8 * k, &v, 8);
            }
        }
        sections.Enter(f.table);
        if (locks) {
            sections.Enter(f.file);
            os::LockFile(f.h, 0, 0, 0xFFFFFFFFu, 0);
            os::GetFileSize(f.h, &size);
        }
        os::SetFilePointer(f.h, static_cast<int64_t>(size), os::kBegin, &at);
        os::WriteFile(f.h, row, kR, &done);
        size += kR;
        sections.Enter(f.table);
        os::SetFilePointer(f.h, kStamp + 8, os::kBegin, &at);
        os::ReadFile(f.h, stamp + 2, 4, &done);
        uint64_t now = os::SystemTimeAsFileTime();
        stamp[0] = static_cast<uint32_t>(now);
        stamp[1] = static_cast<uint32_t>(now >> 32);
        ++stamp[2];
        os::SetFilePointer(f.h, kStamp, os::kBegin, &at);
        os::WriteFile(f.h, stamp, 12, &done);
        if (locks) {
            os::GetFileWriteTime(f.h, &t);
            os::UnlockFile(f.h, 0, 0, 0xFFFFFFFFu, 0);
            sections.Leave(f.file);
        }
        sections.Leave(f.table);
        sections.Leave(f.table);
    }
    return Seconds(start);
}

// The loop's file: `kStart` bytes before its first row, as a table's header takes.
inline void PrepareProtocolFile(RawFile &f) {
    uint64_t at = 0;
    os::SetFilePointer(f.h, kStart, os::kBegin, &at);
    os::SetEndOfFile(f.h);
}

// n rows into a new loop file; seconds taken.
inline double ProtocolStore(const std::string &path, int n, bool locks, Without without = {}) {
    RawFile f(path);
    PrepareProtocolFile(f);
    return ProtocolStoreRows(f, 0, n, locks, without);
}

// The floor of reading one row (the next in a walk): the size (the count the row's number must lie within: it
// may have been removed), the seek, the lock of the row's bytes (the row lies in the file, so its lock is exactly
// its range), the read and the unlock; 5 calls. Then each of the three values as "%f" text (the engine's Text)
// and the text's atof (the caller's). With the sections, the engine's are entered where it enters them. `count`
// rows of the file from the 1-based `first` on, again from the first after the last. Seconds taken.
inline double ProtocolReadRows(RawFile &f, uint32_t first, int count, Without without = {}) {
    uint8_t row[kR];
    uint32_t done = 0;
    uint64_t at = 0, size = 0;
    os::GetFileSize(f.h, &size);
    const uint32_t rows = size > kStart ? static_cast<uint32_t>((size - kStart) / kR) : 0;
    if (rows == 0)
        Stop("finding the rows");
    const Sections sections(!without.sections);
    double sum = 0;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        uint32_t offset = kStart + ((first - 1 + static_cast<uint32_t>(i)) % rows) * kR;
        sections.Enter(f.table);
        os::GetFileSize(f.h, &size);
        os::SetFilePointer(f.h, offset, os::kBegin, &at);
        sections.Enter(f.file);
        os::LockFile(f.h, offset, 0, kR, 0);
        os::ReadFile(f.h, row, kR, &done);
        os::UnlockFile(f.h, offset, 0, kR, 0);
        sections.Leave(f.file);
        sections.Leave(f.table);
        if (!without.texts)
            for (int k = 0; k < 3; ++k) {
                double v;
                std::memcpy(&v, row + 8 * k, 8);
                char text[400];
                FormatFixed(v, text, sizeof text);
                sum += ParseAtof(text);
            }
    }
    double s = Seconds(start);
    if (sum < 0)
        Stop("reading the rows");
    return s;
}

// n rows of the loop file at `path`, from the first on; seconds taken.
inline double ProtocolRead(const std::string &path, int n, Without without = {}) {
    RawFile f(path, false);
    return ProtocolReadRows(f, 1, n, without);
}

} // namespace table_loops
