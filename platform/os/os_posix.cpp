// The POSIX backend: Windows semantics on Linux system calls, errno translated to Win32 codes here.
#include "platform/os/os.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <mutex>
#include <new>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace os {
namespace {

// Each thread has its own code. Success may leave an old one standing, so it means something only
// after a failure; OpenFile and RenameReplacing do reset it to 0.
thread_local uint32_t lastError = 0;

// Ticks (100 ns) from 1601-01-01 to 1970-01-01.
constexpr uint64_t kUnixEpochTicks = 116444736000000000ULL;

// The general translation. Callers that need another code for the same errno choose it before
// coming here, as MakeDirectory does for EEXIST and FindFirst for ENOENT.
uint32_t FromErrno(int e) {
    switch (e) {
    case 0:
        return error::Success;
    case ENOENT:
        return error::FileNotFound;
    case ENOTDIR:
        return error::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
        return error::AccessDenied;
    case EBADF:
        return error::InvalidHandle;
    case ENOMEM:
        return error::NotEnoughMemory;
    case EMFILE:
    case ENFILE:
        return error::TooManyOpenFiles;
    case EROFS:
        return error::WriteProtect;
    case EEXIST:
        return error::FileExists;
    case EINVAL:
        return error::InvalidParameter;
    case ENOSPC:
        return error::DiskFull;
    case ENAMETOOLONG:
        return error::FilenameTooLong;
    case ENOTEMPTY:
        return error::DirNotEmpty;
    default:
        return 31; // ERROR_GEN_FAILURE
    }
}

// Returns false so that a bool function can end with "return Fail(code)"; those returning a handle
// or a string put their own value after a comma.
bool Fail(uint32_t code) {
    lastError = code;
    return false;
}

// Reads errno, so no other call that may change it can stand between the failure and this. Where a
// descriptor must be closed first, the caller saves errno.
bool FailErrno() { return Fail(FromErrno(errno)); }

// A handle is the descriptor itself, widened. A value outside the range of int becomes -1, which
// the system calls refuse with EBADF, rather than being cut down to some other open descriptor.
int Fd(Handle h) { return h >= 0 && h <= INT_MAX ? static_cast<int>(h) : -1; }

// One second is 10000000 ticks and 100 ns is one, so 1 s and 500 ns after 1970 is the epoch plus
// 10000005. Times before 1601 have no unsigned value and give 0.
uint64_t ToFileTime(const struct timespec &t) {
    int64_t ticks = static_cast<int64_t>(t.tv_sec) * 10000000 + t.tv_nsec / 100;
    if (ticks < -static_cast<int64_t>(kUnixEpochTicks))
        return 0;
    return kUnixEpochTicks + static_cast<uint64_t>(ticks);
}

// Byte-range arguments as a POSIX range; false for a range beyond what off_t holds.
bool Range(uint32_t offLow, uint32_t offHigh, uint32_t lenLow, uint32_t lenHigh, struct flock *fl) {
    // The halves join into 64 bits: offHigh 1 with offLow 0 is offset 4294967296. The cast comes
    // before the shift, since shifting a 32-bit value by 32 is undefined.
    uint64_t offset = static_cast<uint64_t>(offHigh) << 32 | offLow;
    uint64_t length = static_cast<uint64_t>(lenHigh) << 32 | lenLow;
    // The length is compared with the room left above the offset, so the sum is never formed and
    // cannot wrap.
    if (offset > static_cast<uint64_t>(INT64_MAX) || length > static_cast<uint64_t>(INT64_MAX) - offset)
        return false;
    // Zeroing also clears l_pid, which the F_OFD_ lock commands require to be 0. The caller still
    // has to set l_type.
    std::memset(fl, 0, sizeof *fl);
    fl->l_whence = SEEK_SET;
    fl->l_start = static_cast<off_t>(offset);
    fl->l_len = static_cast<off_t>(length);
    return true;
}

// The state behind a search handle. FindFirst allocates it and FindClose closes the directory and
// frees it.
struct Search {
    DIR *dir = nullptr;
    std::string directory; // with its trailing '/', or empty for the current directory
    std::string pattern;
};

// Uses lstat, so a symbolic link is described itself and not its target. It fails without setting
// the last error, for instance when the entry vanished after it was listed.
bool Fill(const std::string &path, const char *name, FindData *data) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    data->attributes = S_ISDIR(st.st_mode) ? kAttributeDirectory : kAttributeNormal;
    data->size = static_cast<uint64_t>(st.st_size);
    // struct stat has no time of birth; this is the time of the last status change.
    data->creationTime = ToFileTime(st.st_ctim);
    data->accessTime = ToFileTime(st.st_atim);
    data->writeTime = ToFileTime(st.st_mtim);
    data->name = name;
    return true;
}

// An entry that matches but can no longer be examined is passed over. With no flags, fnmatch lets
// "*" match names with a leading dot, "." and ".." included.
bool NextMatch(Search *s, FindData *data) {
    while (struct dirent *e = ::readdir(s->dir)) {
        if (::fnmatch(s->pattern.c_str(), e->d_name, 0) == 0 && Fill(s->directory + e->d_name, e->d_name, data))
            return true;
    }
    return Fail(error::NoMoreFiles);
}

} // namespace

uint32_t LastError() { return lastError; }
void SetLastError(uint32_t code) { lastError = code; }

Handle OpenFile(const char *path, uint32_t access, uint32_t share, uint32_t creation, uint32_t) {
    // A planned fault is taken before any system call, so the failing call neither creates nor
    // empties a file.
    if (detail::Injected(Fault::Open))
        return kInvalidHandle;
    if (!path || !*path)
        return Fail(error::PathNotFound), kInvalidHandle;
    // Close-on-exec keeps the descriptor, and the locks that live with it, out of programs begun
    // by StartProcess.
    int flags = O_CLOEXEC;
    bool reads = access & kGenericRead, writes = access & kGenericWrite;
    flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    switch (creation) {
    case kCreateNew:
        flags |= O_CREAT | O_EXCL;
        break;
    // Both only ask for creation here. O_TRUNC is left out, since it would empty the file before
    // the sharing check below.
    case kCreateAlways:
    case kOpenAlways:
        flags |= O_CREAT;
        break;
    case kOpenExisting:
    case kTruncateExisting:
        break;
    default:
        return Fail(error::InvalidParameter), kInvalidHandle;
    }
    int fd = ::open(path, flags, 0666);
    if (fd < 0)
        return FailErrno(), kInvalidHandle;
    struct stat st;
    // Opening a directory for reading succeeds on Linux, so it has to be turned away here.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Fail(error::AccessDenied), kInvalidHandle;
    }
    // Sharing: an unshared opening holds the file exclusively, a shared one holds it shared, so the two exclude
    // each other as on Windows. flock() belongs to the open file, like the sharing of a Windows handle.
    if (::flock(fd, (share == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        // close() may overwrite errno, so the reason is kept first.
        int e = errno;
        ::close(fd);
        return Fail(e == EWOULDBLOCK ? error::SharingViolation : FromErrno(e)), kInvalidHandle;
    }
    // Truncate only once the file is ours to share, never under another's exclusive opening.
    if ((creation == kCreateAlways || creation == kTruncateExisting) && ::ftruncate(fd, 0) != 0) {
        int e = errno;
        ::close(fd);
        return Fail(FromErrno(e)), kInvalidHandle;
    }
    lastError = 0;
    return fd;
}

// The duplicate refers to the same open file: both share one position, the sharing lock and the
// byte-range locks. Those locks last until every duplicate is closed or one of them releases them.
Handle DuplicateHandle(Handle h) {
    int fd = Fd(h) < 0 ? -1 : ::fcntl(Fd(h), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return FailErrno(), kInvalidHandle;
    return fd;
}

// Closing the last descriptor of an opening also drops its sharing lock and its byte-range locks.
bool CloseHandle(Handle h) {
    if (Fd(h) < 0 || ::close(Fd(h)) != 0)
        return Fd(h) < 0 ? Fail(error::InvalidHandle) : FailErrno();
    return true;
}

namespace {

// The transfers of ReadFile and WriteFile, at the current position or, given `at`, at *at (pread, pwrite).
bool ReadAll(Handle h, void *buffer, uint32_t n, const uint64_t *at, uint32_t *done) {
    // Counted before the fault check, so a call that is made to fail is counted too, and once
    // however many system calls it takes.
    detail::CountFileCall(FileCall::ReadFile);
    *done = 0;
    if (detail::Injected(Fault::Read))
        return false;
    // Keeps *at + total within off_t for the whole loop; the subtraction cannot wrap, as n has
    // only 32 bits.
    if (at && *at > uint64_t(INT64_MAX) - n)
        return Fail(error::NegativeSeek);
    uint32_t total = 0;
    while (total < n) {
        char *into = static_cast<char *>(buffer) + total;
        ssize_t r =
            at ? ::pread(Fd(h), into, n - total, static_cast<off_t>(*at + total)) : ::read(Fd(h), into, n - total);
        // A signal arrived before anything was read; the same piece is asked for again.
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            *done = total;
            return FailErrno();
        }
        // For 8 bytes at offset 6 of an 8-byte file, pread gives 2 and the loop ends with 2 done.
        // Without `at`, a short read is followed by another until one gives 0, as a pipe may
        // deliver in pieces.
        total += static_cast<uint32_t>(r);
        // A file gives less only at its end: a read at a place needs no second call to learn that.
        if (r == 0 || (at && total < n))
            break;
    }
    *done = total;
    return true;
}

bool WriteAll(Handle h, const void *buffer, uint32_t n, const uint64_t *at, uint32_t *done) {
    detail::CountFileCall(FileCall::WriteFile);
    *done = 0;
    bool shortWrite = false;
    // A plain write fault ends the call with nothing written. A short write goes on with n cut
    // down and reports success, so that only *done tells the caller.
    if (detail::Injected(Fault::Write, &shortWrite)) {
        if (!shortWrite)
            return false;
        struct stat st;
        off_t here = at ? static_cast<off_t>(*at) : ::lseek(Fd(h), 0, SEEK_CUR);
        if (here < 0 || ::fstat(Fd(h), &st) != 0)
            return FailErrno();
        // Only bytes that overwrite existing ones remain: in an 11-byte file, 4 bytes at 9 become
        // min(4, 2) = 2. At or past the end nothing is written.
        n = st.st_size <= here ? 0 : static_cast<uint32_t>(std::min<uint64_t>(n, uint64_t(st.st_size - here)));
    }
    if (at && *at > uint64_t(INT64_MAX) - n)
        return Fail(error::NegativeSeek);
    uint32_t total = 0;
    while (total < n) {
        const char *from = static_cast<const char *>(buffer) + total;
        ssize_t w =
            at ? ::pwrite(Fd(h), from, n - total, static_cast<off_t>(*at + total)) : ::write(Fd(h), from, n - total);
        if (w < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes made no progress and sets no errno. Taking it as a full disk also
        // keeps the loop from running for ever.
        if (w <= 0) {
            *done = total;
            return w < 0 ? FailErrno() : Fail(error::DiskFull);
        }
        total += static_cast<uint32_t>(w);
    }
    *done = total;
    // Only a transfer that ran to its end is logged. pwrite leaves the position alone, so its
    // place must be handed over; the other log call works it out from the position after the
    // write.
    if (at)
        detail::LoggedAt(h, *at, buffer, total);
    else
        detail::Logged(LoggedWrite::Write, h, buffer, total);
    return true;
}

} // namespace

bool ReadFile(Handle h, void *buffer, uint32_t n, uint32_t *done) { return ReadAll(h, buffer, n, nullptr, done); }

// Goes through pread, so the handle's current position is neither used nor moved.
bool ReadFileAt(Handle h, uint64_t offset, void *buffer, uint32_t n, uint32_t *done) {
    return ReadAll(h, buffer, n, &offset, done);
}

bool WriteFile(Handle h, const void *buffer, uint32_t n, uint32_t *done) {
    return WriteAll(h, buffer, n, nullptr, done);
}

bool WriteFileAt(Handle h, uint64_t offset, const void *buffer, uint32_t n, uint32_t *done) {
    return WriteAll(h, buffer, n, &offset, done);
}

bool SetFilePointer(Handle h, int64_t distance, int origin, uint64_t *position) {
    // An unknown origin becomes -1 and is refused below; none of the three whence values is
    // negative.
    int whence = origin == kBegin ? SEEK_SET : origin == kCurrent ? SEEK_CUR : origin == kEnd ? SEEK_END : -1;
    if (whence < 0)
        return Fail(error::InvalidParameter);
    // Moving past the end is allowed and does not lengthen the file until a write or SetEndOfFile.
    // With a known origin, lseek gives EINVAL for a place before the start, hence NegativeSeek.
    off_t r = ::lseek(Fd(h), static_cast<off_t>(distance), whence);
    if (r < 0)
        return errno == EINVAL ? Fail(error::NegativeSeek) : FailErrno();
    *position = static_cast<uint64_t>(r);
    return true;
}

bool GetFileSize(Handle h, uint64_t *size) {
    detail::CountFileCall(FileCall::GetFileSize);
    struct stat st;
    if (::fstat(Fd(h), &st) != 0)
        return FailErrno();
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

// The current position becomes the size: bytes after it are cut off, and a file that was shorter
// grows with zeros. The position itself does not move, so the log entry finds the new size there.
bool SetEndOfFile(Handle h) {
    detail::CountFileCall(FileCall::SetEndOfFile);
    if (detail::Injected(Fault::SetEnd))
        return false;
    off_t here = ::lseek(Fd(h), 0, SEEK_CUR);
    if (here < 0 || ::ftruncate(Fd(h), here) != 0)
        return FailErrno();
    detail::Logged(LoggedWrite::SetEnd, h);
    return true;
}

bool FlushFileBuffers(Handle h) {
    if (detail::Injected(Fault::Flush))
        return false;
    if (::fsync(Fd(h)) != 0)
        return FailErrno();
    detail::Logged(LoggedWrite::Flush, h);
    return true;
}

// Syncs the directory that holds the name, since syncing a file does not by itself make its
// directory entry durable after a creation or rename. The file itself is not flushed here.
bool FlushDirectoryOf(const char *path) {
    std::string dir = path ? path : "";
    size_t slash = dir.rfind('/');
    // "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the name passed to open is not
    // empty for these.
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return FailErrno();
    bool ok = ::fsync(fd) == 0;
    // Kept over close(), which may change it, and put back for FailErrno.
    int error = errno;
    ::close(fd);
    errno = error;
    return ok || FailErrno();
}

bool GetFileWriteTime(Handle h, uint64_t *filetime) {
    struct stat st;
    if (::fstat(Fd(h), &st) != 0)
        return FailErrno();
    *filetime = ToFileTime(st.st_mtim);
    return true;
}

// Device and inode name the file itself, so every opening, duplicate and hard link of it gives the
// same pair. The write log uses them to tell files apart.
bool GetFileIdentity(Handle h, uint64_t *volume, uint64_t *index) {
    struct stat st;
    if (::fstat(Fd(h), &st) != 0)
        return FailErrno();
    *volume = static_cast<uint64_t>(st.st_dev);
    *index = static_cast<uint64_t>(st.st_ino);
    return true;
}

bool LockFile(Handle h, uint32_t offLow, uint32_t offHigh, uint32_t lenLow, uint32_t lenHigh) {
    detail::CountFileCall(FileCall::LockFile);
    if (detail::Injected(Fault::Lock))
        return false;
    struct flock fl;
    // Windows lock ranges reach 2^64, an off_t only 2^63 - 1; a range beyond that is refused
    // rather than shortened.
    if (!Range(offLow, offHigh, lenLow, lenHigh, &fl))
        return Fail(error::InvalidParameter);
    if (fl.l_len == 0) // POSIX reads 0 as "to infinity"; Windows locks nothing
        return true;
    // Exclusive where the file is open for writing; a file open for reading only refuses that (EBADF) and
    // takes the shared lock. Asking first would cost a call on every lock.
    fl.l_type = F_WRLCK;
    // An OFD lock belongs to the open file, not to the process: two openings in one process
    // exclude each other, while duplicates share the lock. F_OFD_SETLK does not wait for a held
    // range.
    int r = ::fcntl(Fd(h), F_OFD_SETLK, &fl);
    if (r != 0 && errno == EBADF) {
        fl.l_type = F_RDLCK;
        r = ::fcntl(Fd(h), F_OFD_SETLK, &fl);
    }
    // POSIX allows either code for a range held by another; both mean a conflict, not a missing
    // permission.
    if (r != 0)
        return errno == EAGAIN || errno == EACCES ? Fail(error::LockViolation) : FailErrno();
    return true;
}

bool UnlockFile(Handle h, uint32_t offLow, uint32_t offHigh, uint32_t lenLow, uint32_t lenHigh) {
    detail::CountFileCall(FileCall::UnlockFile);
    if (detail::Injected(Fault::Unlock))
        return false;
    struct flock fl;
    // LockFile refuses the same ranges, so one of them cannot be held.
    if (!Range(offLow, offHigh, lenLow, lenHigh, &fl))
        return Fail(error::NotLocked);
    if (fl.l_len == 0)
        return true;
    fl.l_type = F_UNLCK;
    return ::fcntl(Fd(h), F_OFD_SETLK, &fl) == 0 || FailErrno();
}

bool RemoveFile(const char *path) {
    if (detail::Injected(Fault::Delete))
        return false;
    // lstat looks at a link itself, so a link to a directory is removed like a file, while a real
    // directory is refused.
    struct stat st;
    if (path && ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return Fail(error::AccessDenied);
    return (path && ::unlink(path) == 0) || (path ? FailErrno() : Fail(error::InvalidParameter));
}

bool RenameReplacing(const char *from, const char *to) {
    if (detail::Injected(Fault::Rename))
        return false;
    if (!from || !to)
        return Fail(error::InvalidParameter);
    // A read-only target is not replaced, as on Windows (the mode bits stand for the read-only attribute).
    struct stat st;
    // A target that does not exist fails stat and passes, so this also serves as a plain rename.
    // The write bits are looked at here because rename() depends on the permissions of the
    // directory, not of the replaced file.
    if (::stat(to, &st) == 0 && (S_ISDIR(st.st_mode) || (st.st_mode & 0222) == 0))
        return Fail(error::AccessDenied);
    // Replaces the target in one step: another process finds the old file or the new one under
    // that name, never neither.
    if (::rename(from, to) != 0)
        return FailErrno();
    lastError = 0;
    return true;
}

bool MakeDirectory(const char *path) {
    if (::mkdir(path, 0777) != 0)
        return errno == EEXIST ? Fail(error::AlreadyExists) : FailErrno();
    return true;
}

bool RemoveEmptyDirectory(const char *path) { return ::rmdir(path) == 0 || FailErrno(); }

// Only an absolute TMPDIR is used; an unset, empty or relative one gives /tmp. The result ends
// with '/', so a name can be appended directly.
std::string TempDirectory() {
    const char *dir = std::getenv("TMPDIR");
    std::string d = dir && *dir == '/' ? dir : "/tmp";
    if (d.back() != '/')
        d += '/';
    return d;
}

// The returned name is that of a new empty file, left in place to keep the name taken; the caller
// removes it. An empty string means failure.
std::string TempFileName(const char *dir, const char *prefix) {
    if (!dir || !*dir)
        return Fail(error::PathNotFound), std::string();
    std::string base = dir;
    if (base.back() != '/')
        base += '/';
    // At most three characters of the prefix are used: "KXLONG" gives "KXL".
    base.append(prefix ? prefix : "", 0, 3);
    // Windows counts up from a time-based start and skips names already taken.
    unsigned start = static_cast<unsigned>(::time(nullptr) ^ ::getpid()) & 0xFFFF;
    // Tries each 16-bit value once, wrapping at the top and leaving out 0: from FFFF the next one
    // tried is 1.
    for (unsigned i = 0; i < 0x10000; ++i) {
        unsigned unique = (start + i) & 0xFFFF;
        if (unique == 0)
            continue;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%X.TMP", unique);
        std::string path = base + suffix;
        // O_EXCL makes the check and the creation one step, so two processes cannot both be given
        // the same name.
        int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another try; a missing directory, say, would fail for every
        // number.
        if (errno != EEXIST)
            return FailErrno(), std::string();
    }
    return Fail(error::FileExists), std::string();
}

// Null counts as the empty string. The loop stops at the shorter end, and the last comparison then
// tells the lengths apart: "stars" and "stars." leave '\0' against '.'.
bool SameNameIgnoringCase(const char *a, const char *b) {
    a = a ? a : "";
    b = b ? b : "";
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

std::string FullPath(const char *path) {
    if (!path || !*path)
        return Fail(error::InvalidName), std::string();
    std::string whole = path;
    if (whole[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return FailErrno(), std::string();
        // From the directory /w, "x/./y/../z.txt" becomes "/w/x/./y/../z.txt" and folds to
        // "/w/x/z.txt" below.
        whole = std::string(cwd) + "/" + whole;
    }
    // Lexical, as GetFullPathName: the file need not exist, "." and ".." are folded, repeated separators merged.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < whole.size()) {
        size_t j = whole.find('/', i);
        if (j == std::string::npos)
            j = whole.size();
        std::string part = whole.substr(i, j - i);
        if (part == "..") {
            // ".." at the root has nothing to remove and is dropped, so "/../a" gives "/a".
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string result;
    for (const auto &p : parts)
        result += "/" + p;
    // A trailing separator is kept, and a path that folds away entirely gives "/".
    if (result.empty() || whole.back() == '/')
        result += "/";
    return result;
}

// Only null, the running program itself, is supported.
std::string ModulePath(void *module) {
    if (module)
        return Fail(error::InvalidHandle), std::string();
    char buffer[PATH_MAX];
    // readlink does not terminate its result, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n < 0)
        return FailErrno(), std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

// Wildcards work only after the last '/': "/tmp/a*" is split into the directory "/tmp/" and the
// pattern "a*".
Handle FindFirst(const char *pattern, FindData *data) {
    if (!pattern || !*pattern)
        return Fail(error::FileNotFound), kInvalidHandle;
    std::string p = pattern;
    size_t slash = p.rfind('/');
    auto *s = new Search;
    s->directory = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    s->pattern = slash == std::string::npos ? p : p.substr(slash + 1);
    if (s->pattern.empty()) {
        delete s;
        return Fail(error::FileNotFound), kInvalidHandle;
    }
    s->dir = ::opendir(s->directory.empty() ? "." : s->directory.c_str());
    if (!s->dir) {
        // Worked out before the delete, which may change errno. ENOENT here means that the
        // directory is missing, not that no file matched.
        uint32_t code = errno == ENOENT ? error::PathNotFound : FromErrno(errno);
        delete s;
        return Fail(code), kInvalidHandle;
    }
    // NextMatch has set NoMoreFiles; for a first search the code is changed to FileNotFound, and
    // nothing is left open.
    if (!NextMatch(s, data)) {
        ::closedir(s->dir);
        delete s;
        return Fail(error::FileNotFound), kInvalidHandle;
    }
    // This handle is a pointer, not a descriptor. It belongs to FindNext and FindClose;
    // CloseHandle would not free it.
    return reinterpret_cast<Handle>(s);
}

// Running out of matches gives false with NoMoreFiles and leaves the search open, so FindClose is
// still due.
bool FindNext(Handle search, FindData *data) {
    if (search == kInvalidHandle || search == 0)
        return Fail(error::InvalidHandle);
    return NextMatch(reinterpret_cast<Search *>(search), data);
}

bool FindClose(Handle search) {
    if (search == kInvalidHandle || search == 0)
        return Fail(error::InvalidHandle);
    auto *s = reinterpret_cast<Search *>(search);
    ::closedir(s->dir);
    delete s;
    return true;
}

namespace {

// Recursive as a Windows critical section is, and as cheap to re-enter: the holder only counts. The table engine
// enters a table's section again inside every record operation.
struct Section {
    std::mutex lock; // the holder's re-entries only count, so the mutex need not be recursive
    // Atomic because other threads compare it while the holder changes it. The mutex, not this
    // field, orders the guarded data.
    std::atomic<const void *> owner{nullptr};
    uint32_t depth = 0; // the holder's entries; only the holder touches it
};

// A token unique to each running thread. Only the holder stores its own token in `owner`, so a thread finds its
// own token there exactly when it holds the section.
const void *ThreadToken() {
    // The address is the token, not the value: each live thread has its own copy at its own place.
    static thread_local const char token = 0;
    return &token;
}

} // namespace

static_assert(sizeof(Section) <= 64 && alignof(Section) <= 16, "the section's object fits its place");

// The Section is built inside the object's own storage, so there is no allocation, and the
// destructor has to be called by hand.
CriticalSection::CriticalSection() { new (impl) Section; }
CriticalSection::~CriticalSection() { std::launder(reinterpret_cast<Section *>(impl))->~Section(); }

void CriticalSection::Enter() {
    auto *s = std::launder(reinterpret_cast<Section *>(impl));
    const void *me = ThreadToken();
    // Relaxed is enough: a thread sees its own last store, and any other value, however old, sends
    // it to the mutex.
    if (s->owner.load(std::memory_order_relaxed) != me) {
        s->lock.lock();
        s->owner.store(me, std::memory_order_relaxed);
    }
    // The thread holds the mutex here, whether just taken or from before. A first entry makes the
    // depth 1, a nested one 2.
    ++s->depth;
}

bool CriticalSection::TryEnter() {
    auto *s = std::launder(reinterpret_cast<Section *>(impl));
    const void *me = ThreadToken();
    if (s->owner.load(std::memory_order_relaxed) != me) {
        if (!s->lock.try_lock())
            return false;
        s->owner.store(me, std::memory_order_relaxed);
    }
    ++s->depth;
    return true;
}

// Only the holder may call this, once for each Enter or successful TryEnter.
void CriticalSection::Leave() {
    auto *s = std::launder(reinterpret_cast<Section *>(impl));
    if (--s->depth == 0) {
        // The owner is cleared before the unlock; afterwards the next holder may already have
        // stored its token, and this would wipe it out.
        s->owner.store(nullptr, std::memory_order_relaxed);
        s->lock.unlock();
    }
}

void Sleep(uint32_t milliseconds) {
    // 2500 ms is split into 2 s and 500000000 ns, as nanosleep takes less than a whole second in
    // the second field.
    struct timespec t = {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
    // An interrupted nanosleep writes the time left into t, so the loop sleeps the rest and does
    // not start over.
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

uint64_t SystemTimeAsFileTime() {
    struct timespec t;
    ::clock_gettime(CLOCK_REALTIME, &t);
    return ToFileTime(t);
}

void DebugHook() {
    // Only when a debugger is attached (a tracer), as the Windows hook breaks only into a present debugger.
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return;
    char line[256];
    // Stays 0 if the line is not found, which counts as no debugger.
    long tracer = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "TracerPid: %ld", &tracer) == 1)
            break;
    std::fclose(f);
    if (tracer != 0)
        std::raise(SIGTRAP);
}

// args[0] is taken as a path, without a search through PATH. The child must later be collected by
// WaitProcess or KillProcess.
Handle StartProcess(const std::vector<std::string> &argv) {
    if (argv.empty())
        return Fail(error::InvalidParameter), kInvalidHandle;
    std::vector<char *> args;
    // The pointers lead into the strings of argv, which outlive the call.
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    // posix_spawn returns its error number, so errno is not consulted.
    int rc = ::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0)
        return Fail(FromErrno(rc)), kInvalidHandle;
    return pid;
}

// Asks every 2 ms without blocking, and at least once even for 0. With 5 ms it asks at 0, 2, 4 and
// 6 and then gives up; the count leaves out the time the calls themselves take.
bool WaitProcess(Handle process, uint32_t milliseconds, uint32_t *exitCode) {
    for (uint32_t waited = 0;; waited += 2) {
        int status;
        pid_t r = ::waitpid(static_cast<pid_t>(process), &status, WNOHANG);
        if (r < 0)
            return FailErrno();
        // waitpid has now collected the child, so its id must not be used again. An ordinary exit
        // gives its own status, a signal 128 plus its number: 137 for SIGKILL.
        if (r > 0) {
            *exitCode = WIFEXITED(status) ? static_cast<uint32_t>(WEXITSTATUS(status))
                                          : 128u + static_cast<uint32_t>(WTERMSIG(status));
            return true;
        }
        if (waited >= milliseconds)
            return false;
        Sleep(2);
    }
}

void KillProcess(Handle process) {
    ::kill(static_cast<pid_t>(process), SIGKILL);
    // Waits until the child is gone and collects it, so that it does not stay as a zombie. The
    // handle is spent afterwards.
    int status;
    ::waitpid(static_cast<pid_t>(process), &status, 0);
}

} // namespace os
