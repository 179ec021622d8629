#pragma once
// Data file access for the table and index engines: an open file with its in-process critical section, held
// byte-range locks, and the set of files that make up one table. Positions are 64-bit integers.
//
// I/O failures (a failed read, write or end-of-file change) raise the bare value `false` (ThrowIOFailure); the
// engine does not catch it.
#include "foundation/containers.h"
#include "foundation/small_blocks.h"
#include "platform/os/ahandle.h"
#include "platform/os/os.h"
#include "platform/vtwc/realtime.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

[[noreturn]] void ThrowIOFailure();

// For the engine's callers: runs `work` and returns its result, an I/O failure it raises becoming false with the
// reason left in the last error.
template <class Work> bool WithoutIOFailure(Work &&work) {
    try {
        return work();
    } catch (bool) {
        return false;
    }
}

// A recursive critical section.
class CritSec {
  public:
    void Enter() { section.Enter(); }
    void Leave() { section.Leave(); }
    bool TryEnter() { return section.TryEnter(); }

  private:
    os::CriticalSection section;
};

// Holds a critical section from construction to destruction: a scope guard, or, held through an iref, a
// section held for as long as anybody holds the handle.
class CritSecFrame : public SmallBlockObject {
  public:
    explicit CritSecFrame(CritSec *section) : section(section) { section->Enter(); }
    ~CritSecFrame() { section->Leave(); }
    CritSecFrame(const CritSecFrame &) = delete;
    CritSecFrame &operator=(const CritSecFrame &) = delete;

  private:
    CritSec *section;
};

class FileLocker;
class ScopedFileLock;

class DFile {
  public:
    static constexpr uint32_t kToTheEnd = 0xFFFFFFFFu;

    // Takes `handle` over. A non-empty display name marks a temporary file: it is deleted when this object goes.
    DFile(const char *path, os::Handle handle, uint32_t access, uint32_t share, const char *displayName = nullptr);
    // Deletes a temporary file (after closing it), then closes the handle.
    virtual ~DFile();
    DFile(const DFile &) = delete;
    DFile &operator=(const DFile &) = delete;

    // Opens a file with OpenFile's arguments; null on failure, with the reason in the last error.
    static DFile *Open(const char *path, uint32_t access, uint32_t share, uint32_t creation);

    // Reads up to n bytes at the current position; returns the count (short at end of file). A read that meets
    // another process's byte-range lock waits until the lock has passed; any other failure throws.
    uint32_t Read(void *buffer, uint32_t n) {
        uint32_t done = 0;
        return os::ReadFile(handle.Get(), buffer, n, &done) ? done : ReadOn(buffer, n, done);
    }
    // The same read at `offset`; the position afterwards is undefined (seek before the next Read or Write).
    uint32_t ReadAt(uint64_t offset, void *buffer, uint32_t n) {
        uint32_t done = 0;
        return os::ReadFileAt(handle.Get(), offset, buffer, n, &done) ? done : ReadAtOn(offset, buffer, n, done);
    }
    // Writes n bytes; returns the count. Waits out other processes' locks as Read does; throws on failure.
    uint32_t Write(const void *buffer, uint32_t n) {
        ForgetSize();
        return WriteInside(buffer, n);
    }
    // Write for bytes that lie wholly inside the file (a header's): the size it leaves is the size it found.
    uint32_t WriteInside(const void *buffer, uint32_t n) {
        ++writes;
        uint32_t done = 0;
        return os::WriteFile(handle.Get(), buffer, n, &done) ? done : WriteOn(buffer, n, done);
    }
    // The same writes at `offset`; the position afterwards is undefined.
    uint32_t WriteAt(uint64_t offset, const void *buffer, uint32_t n) {
        ForgetSize();
        return WriteInsideAt(offset, buffer, n);
    }
    uint32_t WriteInsideAt(uint64_t offset, const void *buffer, uint32_t n) {
        ++writes;
        uint32_t done = 0;
        return os::WriteFileAt(handle.Get(), offset, buffer, n, &done) ? done : WriteAtOn(offset, buffer, n, done);
    }
    // How many writes and size changes were made through this object: a copy of its bytes kept in memory is
    // current only while this stays the same (other processes aside).
    uint64_t Writes() const { return writes; }
    // Returns the new position, or -1 (after the debug hook) on failure.
    int64_t Seek(int64_t position, int origin = os::kBegin) {
        uint64_t reached = 0;
        return os::SetFilePointer(handle.Get(), position, origin, &reached) ? static_cast<int64_t>(reached) : Failed();
    }
    int64_t Position() { return Seek(0, os::kCurrent); }
    // The file size, or -1 (after the debug hook). A file opened sharing nothing (see `knownSize`), or one this
    // object holds a whole-file lock of (see `lockedSize`), answers from the size last learnt or made here while
    // no write or end-of-file change has come since.
    int64_t Size() {
        if (knownSize) {
            int64_t known = knownSize->load(std::memory_order_relaxed);
            if (known >= 0)
                return known;
        }
        if (wholeLocks > 0 && lockedSize >= 0)
            return lockedSize;
        uint64_t size = 0;
        if (!os::GetFileSize(handle.Get(), &size))
            return Failed();
        NoteSize(static_cast<int64_t>(size));
        return static_cast<int64_t>(size);
    }
    // Said by a caller that has just made the file `size` bytes long (a write of its own at the end), so that a
    // file whose size is known need not be asked. Nothing for a shared file not locked whole.
    void NoteSize(int64_t size) {
        if (knownSize)
            knownSize->store(size, std::memory_order_relaxed);
        if (wholeLocks > 0)
            lockedSize = size;
    }
    // Ends the file at `position` (shorter or longer) and returns the new size. Throws if that fails.
    int64_t Truncate(int64_t position);
    // Sets delete-on-close and returns the previous value.
    bool SetTemporary(bool temporary);
    bool IsTemporary() const { return deleteOnClose; }
    // The last-write time, or RealTime::Never (after the debug hook).
    RealTime WriteTime();
    bool Flush();

    // Takes an exclusive lock of `length` bytes (or kToTheEnd) at `offset`, waiting as long as another holds an
    // overlapping range; an offset at or beyond the end of the file locks the whole file. The file's critical
    // section stays entered by this thread until the lock is released. Empty on a failure other than a lock
    // conflict, after a system-modal debug box.
    // REQUIRES: the thread holds no overlapping lock through this file (the wait would never end).
    iref<FileLocker> Lock(int64_t offset, uint32_t length);
    // The same lock, taken the same way, held by `lock` (which must hold none) for its scope instead of through a
    // handle: the engine's own record and stamp operations, which release every lock before they return. False
    // where Lock would give an empty handle.
    bool Lock(int64_t offset, uint32_t length, ScopedFileLock *lock);
    // A lock of exactly [offset, offset + length), also past the end of the file: a range that stands for
    // something other than the bytes in it (no read or write of the file ever covers it).
    bool LockExact(int64_t offset, uint32_t length, ScopedFileLock *lock);

    const string &Path() const { return path; }
    // The display name if set, else the path.
    const string &DisplayName() const { return displayName.IsEmpty() ? path : displayName; }
    // A new DFile on a duplicated handle; a temporary file's duplicate is temporary as well. The handle is
    // invalid (after the debug hook) if duplication failed.
    DFile *Duplicate() const;

    uint32_t Access() const { return access; }
    uint32_t Share() const { return share; }
    uint32_t LockCount() const { return lockCount; }
    AHandle &Handle() { return handle; }
    CritSec &Section() { return section; }

  private:
    friend class FileLocker;
    friend class ScopedFileLock;

    // A range whose unlock failed: this handle still holds it.
    struct Unreleased {
        uint32_t offsetLow, offsetHigh, length;
    };
    // A locked range as the system was given it.
    struct Range {
        uint32_t offsetLow, offsetHigh, length;
    };
    static bool Whole(const Range &r) { return r.offsetLow == 0 && r.offsetHigh == 0 && r.length == 0xFFFFFFFFu; }
    // Read and Write after a first transfer that failed having moved `done` bytes: waits out other processes'
    // locks, throws on any other failure.
    uint32_t ReadOn(void *buffer, uint32_t n, uint32_t done);
    uint32_t ReadAtOn(uint64_t offset, void *buffer, uint32_t n, uint32_t done);
    uint32_t WriteOn(const void *buffer, uint32_t n, uint32_t done);
    uint32_t WriteAtOn(uint64_t offset, const void *buffer, uint32_t n, uint32_t done);
    // A failed query's -1, after the debug hook.
    static int64_t Failed();
    void ForgetSize() {
        if (knownSize)
            knownSize->store(-1, std::memory_order_relaxed);
        lockedSize = -1;
    }
    // Takes the lock (every step but the holder's making): `hold` enters the section for each attempt and, on
    // success, keeps it entered; false after the debug box.
    template <class Hold> bool TakeRange(int64_t offset, uint32_t length, Range *range, Hold &hold, bool exact = false);
    // Unlocks exactly `range` (after a failure: keeps it as unreleased, after the debug box). The section is the
    // holder's to leave afterwards.
    void ReleaseRange(const Range &range);
    // Unlocks the unreleased ranges that overlap [at, at + length): a lock of them through this handle would wait
    // for itself for ever. False if one of them still cannot be unlocked.
    bool ReleaseUnreleased(uint64_t at, uint64_t length);

    std::vector<Unreleased> unreleased;
    // The size of a file opened sharing nothing, as this process last learnt or made it; -1 when unknown. No other
    // opening can change such a file, so only this object and the duplicates of its handle (which share this
    // value) do: every write or end-of-file change through them forgets it first. Null for a shared file.
    std::shared_ptr<std::atomic<int64_t>> knownSize;
    // The same while this object holds a lock of the whole file (`wholeLocks` of them): every other process waits
    // for it before it may change the size. Forgotten with the last such lock.
    int64_t lockedSize = -1;
    uint32_t wholeLocks = 0;
    string path;
    string displayName;
    AHandle handle;
    bool deleteOnClose;
    CritSec section;
    uint32_t access;
    uint32_t share;
    uint32_t lockCount = 0;
    uint64_t writes = 0;
};

// One held byte-range lock; released (exactly its range) when the last handle on it goes.
class FileLocker : public SmallBlockObject {
  public:
    FileLocker(DFile *file, uint32_t offsetLow, uint32_t offsetHigh, uint32_t lengthLow, uint32_t lengthHigh,
               const iref<CritSecFrame> &section);
    ~FileLocker();
    FileLocker(const FileLocker &) = delete;
    FileLocker &operator=(const FileLocker &) = delete;

    DFile *File() const { return file; }
    uint32_t OffsetLow() const { return offsetLow; }
    uint32_t OffsetHigh() const { return offsetHigh; }
    uint32_t LengthLow() const { return lengthLow; }
    uint32_t LengthHigh() const { return lengthHigh; }

  private:
    DFile *file;
    uint32_t offsetLow, offsetHigh, lengthLow, lengthHigh;
    iref<CritSecFrame> section;
};

// A byte-range lock held for one scope (DFile::Lock with a ScopedFileLock): the same calls, the same section
// held meanwhile, released at the end of the scope or by Release.
class ScopedFileLock {
  public:
    ScopedFileLock() = default;
    ~ScopedFileLock() { Release(); }
    ScopedFileLock(const ScopedFileLock &) = delete;
    ScopedFileLock &operator=(const ScopedFileLock &) = delete;

    bool Held() const { return file != nullptr; }
    // Unlocks the range and leaves the file's section; nothing when no lock is held.
    void Release() {
        if (file)
            ReleaseHeld();
    }

  private:
    friend class DFile;

    void ReleaseHeld();

    DFile *file = nullptr;
    DFile::Range range = {};
};

// The files of one table, the table file first: each a duplicate owned by the set.
class Files {
  public:
    virtual ~Files() = default;
    // Adds a duplicate of `file` that is never deleted on close.
    virtual void Add(const DFile &file);
    // Adds duplicates of every file of `other`, in order.
    virtual void AddAll(const Files &other);

    size_t Count() const { return files.size(); }
    DFile &operator[](size_t i) const { return *files[i]; }

  private:
    std::vector<std::unique_ptr<DFile>> files;
};
