#pragma once
// The operating-system layer of the portable core: the few kernel services the engine needs, with the Windows
// semantics and Windows error codes on every target. The Win32 backend calls the API directly; the POSIX backend
// maps errno to the same codes once, here at the boundary, so nothing above this layer knows the difference.
//
// Every call that fails leaves its reason in the calling thread's last-error value (LastError()).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace os {

// An open file, process or search. Win32 handles fit; on POSIX a file is its descriptor.
using Handle = std::intptr_t;
constexpr Handle kInvalidHandle = -1;

// The error vocabulary: Win32 error codes.
namespace error {
constexpr uint32_t Success = 0, FileNotFound = 2, PathNotFound = 3, TooManyOpenFiles = 4, AccessDenied = 5,
                   InvalidHandle = 6, NotEnoughMemory = 8, NoMoreFiles = 18, WriteProtect = 19, SharingViolation = 32,
                   LockViolation = 33, HandleEof = 38, FileExists = 80, InvalidParameter = 87, DiskFull = 112,
                   InsufficientBuffer = 122, InvalidName = 123, NegativeSeek = 131, DirNotEmpty = 145, NotLocked = 158,
                   AlreadyExists = 183, FilenameTooLong = 206, InvalidWindowHandle = 1400;
} // namespace error

// Access, sharing, creation and attribute values of CreateFile (the Win32 values).
constexpr uint32_t kGenericRead = 0x80000000u, kGenericWrite = 0x40000000u;
constexpr uint32_t kShareRead = 1, kShareWrite = 2, kShareDelete = 4;
constexpr uint32_t kCreateNew = 1, kCreateAlways = 2, kOpenExisting = 3, kOpenAlways = 4, kTruncateExisting = 5;
constexpr uint32_t kAttributeNormal = 0x80, kAttributeDirectory = 0x10, kFlagRandomAccess = 0x10000000u;

// Seek origins.
constexpr int kBegin = 0, kCurrent = 1, kEnd = 2;

// The calling thread's last-error value.
uint32_t LastError();
void SetLastError(uint32_t code);

// Opens or creates a file (CreateFile). Sharing is Windows' on win32; natively a share mode of 0 keeps every other
// opening out (kSharingViolation), any other share mode admits other openings that share too. Returns kInvalidHandle on
// failure.
Handle OpenFile(const char *path, uint32_t access, uint32_t share, uint32_t creation, uint32_t flags);
// A second handle on the same open file (same position, same locks), as DuplicateHandle in this process.
Handle DuplicateHandle(Handle h);
bool CloseHandle(Handle h);

// Synchronous I/O at the current position. A short read means end of file; *done gets the count either way.
bool ReadFile(Handle h, void *buffer, uint32_t n, uint32_t *done);
bool WriteFile(Handle h, const void *buffer, uint32_t n, uint32_t *done);
// A read at `offset`, counted and faulted as ReadFile: one system call natively (pread); on Windows a seek and
// a read, both inside the process under Wine. Where the current position ends up is not defined (Windows moves
// it past the bytes read, POSIX leaves it): callers seek before their next transfer.
bool ReadFileAt(Handle h, uint64_t offset, void *buffer, uint32_t n, uint32_t *done);
// A write at `offset` in the same way, counted, faulted and logged as WriteFile; the position afterwards is not
// defined either.
bool WriteFileAt(Handle h, uint64_t offset, const void *buffer, uint32_t n, uint32_t *done);
// Moves the file position; *position receives the new one.
bool SetFilePointer(Handle h, int64_t distance, int origin, uint64_t *position);
bool GetFileSize(Handle h, uint64_t *size);
// Ends the file at the current position (shortens or lengthens it).
bool SetEndOfFile(Handle h);
bool FlushFileBuffers(Handle h);
// Makes the names in the folder of `path` durable (a file created, renamed or removed there survives a power
// cut): natively fsync of the folder; on Windows nothing is needed (the rename writes through).
bool FlushDirectoryOf(const char *path);
// The last-write time as a FILETIME value.
bool GetFileWriteTime(Handle h, uint64_t *filetime);
// What tells one file from every other while it is open: the volume and the file's number on it
// (GetFileInformationByHandle; natively the device and inode). Two handles on one file give equal values.
bool GetFileIdentity(Handle h, uint64_t *volume, uint64_t *index);

// Exclusive byte-range locks that never wait: a range held through another open file (another handle that is
// not a duplicate, in this or another process) fails with LockViolation. Natively these are open-file-
// description locks, so they belong to the open file and its duplicates as on Windows; a file opened for
// reading only takes them shared there (POSIX needs write access for an exclusive lock).
bool LockFile(Handle h, uint32_t offsetLow, uint32_t offsetHigh, uint32_t lengthLow, uint32_t lengthHigh);
bool UnlockFile(Handle h, uint32_t offsetLow, uint32_t offsetHigh, uint32_t lengthLow, uint32_t lengthHigh);

bool RemoveFile(const char *path);
// Renames `from` to `to`, replacing an existing `to` (MoveFileEx with replace-existing and write-through; natively
// rename). A `to` that is read-only (no write permission natively) or a directory is not replaced: AccessDenied.
bool RenameReplacing(const char *from, const char *to);
bool MakeDirectory(const char *path);
bool RemoveEmptyDirectory(const char *path);

// The directory for temporary files, ending with the separator; empty on failure.
std::string TempDirectory();
// GetTempFileNameA with unique 0: creates a new empty file named from the first three characters of prefix and
// a unique number in dir, and returns its path; empty on failure.
std::string TempFileName(const char *dir, const char *prefix);
// The absolute form of a path (GetFullPathNameA); empty on failure.
std::string FullPath(const char *path);
// The path of the running program (module null) or of a loaded module; empty on failure.
std::string ModulePath(void *module);
// True when two names of files or folders are equal ignoring case as the file system ignores it: on Windows by
// the system's upper-case mapping of the ANSI code page's letters (so "DONN\xC9ES" and "donn\xE9es" are equal,
// and "\xDF" and "ss" are not); natively for the ASCII letters.
bool SameNameIgnoringCase(const char *a, const char *b);

// One match of a directory search (the parts of WIN32_FIND_DATAA the system uses).
struct FindData {
    uint32_t attributes = 0;
    uint64_t creationTime = 0, accessTime = 0, writeTime = 0; // FILETIME values
    uint64_t size = 0;
    std::string name; // the file name without its directory
};
// Starts a search for a path whose last component may hold the wildcards * and ?; kInvalidHandle when nothing
// matches (FileNotFound).
Handle FindFirst(const char *pattern, FindData *data);
// The next match; false (NoMoreFiles) when there is none.
bool FindNext(Handle search, FindData *data);
bool FindClose(Handle search);

// A recursive critical section: the owning thread may enter it again; it is free when left as often.
class CriticalSection {
  public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection &) = delete;
    CriticalSection &operator=(const CriticalSection &) = delete;
    void Enter();
    bool TryEnter();
    void Leave();

  private:
    // The system's lock object, in place: the table engine enters two sections for every record it reads, and a
    // pointer to a block elsewhere would cost a cache line more each time.
    alignas(16) unsigned char impl[64];
};

void Sleep(uint32_t milliseconds);
// The current system time (UTC) as a FILETIME value.
uint64_t SystemTimeAsFileTime();

// Test hook: a fault plan. While a FaultPlan lives, the calls of its kind are counted in this process, and the
// calls numbered nth .. nth + times - 1 fail with `code` and do nothing: a failed read or write transfers no
// byte, as a full disk fails a write. A ShortWrite plan counts WriteFile calls; the due ones stop at the end of
// the file as it was and report success with the short count, as Wine does at a file-size limit (a write inside
// the file is whole). Plans do not nest. With no plan the calls pay one relaxed atomic load.
enum class Fault { Open, Read, Write, ShortWrite, SetEnd, Lock, Unlock, Delete, Rename, Flush };
class FaultPlan {
  public:
    FaultPlan(Fault kind, uint32_t nth, uint32_t code, uint32_t times = 1);
    ~FaultPlan();
    FaultPlan(const FaultPlan &) = delete;
    FaultPlan &operator=(const FaultPlan &) = delete;
    // The calls of the kind seen so far, and whether a fault was injected.
    uint32_t Calls() const;
    bool Met() const;
};
// The older form, kept for its callers: the next `count` ReadFile calls fail with `code`; a count of 0 ends it.
// It takes the place of any plan.
void FailNextReads(uint32_t count, uint32_t code);

// Test hook: the power-cut record. While a WriteLog lives, every write, end-of-file change and flush this process
// makes to a file is recorded in order, with the file's identity, so that a test can make a file as a power cut
// may leave it: its bytes at the last flush and any subset of the writes after it. Logs do not nest.
struct LoggedWrite {
    enum Kind { Write, SetEnd, Flush } kind;
    uint64_t volume, index; // the file (GetFileIdentity)
    uint64_t at;            // Write: its position; SetEnd: the new size
    std::vector<uint8_t> bytes;
};
class WriteLog {
  public:
    WriteLog();
    ~WriteLog();
    WriteLog(const WriteLog &) = delete;
    WriteLog &operator=(const WriteLog &) = delete;
    std::vector<LoggedWrite> Entries() const;
};

// How often the file calls below were made by this process, for tests of what the engines ask of the system.
enum class FileCall { GetFileSize, SetEndOfFile, LockFile, UnlockFile, ReadFile, WriteFile, Count };
uint64_t FileCalls(FileCall call);

namespace detail {
void CountFileCall(FileCall call);
extern std::atomic<bool> faultPlanned;
// True (with the last error set) when the plan fails this call. Called first by every call of a kind; a
// WriteFile call asks with Fault::Write and gets `*shortWrite` when the due fault is a short write.
bool FaultDue(Fault kind, bool *shortWrite);
inline bool Injected(Fault kind, bool *shortWrite = nullptr) {
    return faultPlanned.load(std::memory_order_relaxed) && FaultDue(kind, shortWrite);
}
extern std::atomic<bool> writeLogging;
// Called by the backends after a successful call, while a WriteLog lives: `n` bytes just written before the
// current position; the end of file set at the current position; a flush.
void LogFileCall(LoggedWrite::Kind kind, Handle h, const void *bytes, uint32_t n);
inline void Logged(LoggedWrite::Kind kind, Handle h, const void *bytes = nullptr, uint32_t n = 0) {
    if (writeLogging.load(std::memory_order_relaxed))
        LogFileCall(kind, h, bytes, n);
}
// The same for `n` bytes written at `at`.
void LogWriteAt(Handle h, uint64_t at, const void *bytes, uint32_t n);
inline void LoggedAt(Handle h, uint64_t at, const void *bytes, uint32_t n) {
    if (writeLogging.load(std::memory_order_relaxed))
        LogWriteAt(h, at, bytes, n);
}
} // namespace detail

// Breaks into an attached debugger; does nothing otherwise.
void DebugHook();

// Other processes, for tools and tests: starts the program with the arguments (argv[0] is the program path);
// kInvalidHandle on failure.
Handle StartProcess(const std::vector<std::string> &argv);
// Waits up to `milliseconds` for the process to end; true with its exit code if it ended. A finished wait
// releases the handle; a process not yet ended keeps it.
bool WaitProcess(Handle process, uint32_t milliseconds, uint32_t *exitCode);
// Ends the process and releases the handle.
void KillProcess(Handle process);

} // namespace os
