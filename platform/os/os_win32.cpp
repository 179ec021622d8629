// The Win32 backend: the kernel calls themselves.
#include "platform/os/os.h"

#include <windows.h>

#include <new>

namespace os {
namespace {

// H and Of only reinterpret the bits between the portable Handle and the Win32 HANDLE: nothing is
// opened, duplicated or closed, so ownership stays with whoever holds the value.
HANDLE H(Handle h) { return reinterpret_cast<HANDLE>(h); }
Handle Of(HANDLE h) { return reinterpret_cast<Handle>(h); }

// The high half is widened before the shift, which would otherwise be done in 32 bits. High 1 and
// low 2 give 4294967298, counted in units of 100 ns.
uint64_t Ticks(const FILETIME &ft) { return static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime; }

void Fill(const WIN32_FIND_DATAA &w, FindData *data) {
    data->attributes = w.dwFileAttributes;
    data->creationTime = Ticks(w.ftCreationTime);
    data->accessTime = Ticks(w.ftLastAccessTime);
    data->writeTime = Ticks(w.ftLastWriteTime);
    data->size = static_cast<uint64_t>(w.nFileSizeHigh) << 32 | w.nFileSizeLow;
    data->name = w.cFileName;
}

// Quotes one argument for CreateProcess the way the C runtime splits it again.
std::string Quote(const std::string &arg) {
    // An empty argument must still be quoted, or it would vanish from the command line.
    // Backslashes alone need no quoting, as they are literal unless a quote follows them.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string q = "\"";
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        // Backslashes are held back until the next character shows their meaning. Before a quote
        // each is doubled and one more escapes the quote, so one backslash and a quote become
        // three backslashes and a quote; before anything else they are copied unchanged.
        q.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        q += c;
    }
    // Trailing backslashes now stand before the closing quote, so they are doubled to keep it from
    // being read as an escaped one.
    q.append(slashes * 2, '\\');
    return q + "\"";
}

} // namespace

uint32_t LastError() { return ::GetLastError(); }
void SetLastError(uint32_t code) { ::SetLastError(code); }

Handle OpenFile(const char *path, uint32_t access, uint32_t share, uint32_t creation, uint32_t flags) {
    if (detail::Injected(Fault::Open))
        return kInvalidHandle;
    return Of(::CreateFileA(path, access, share, nullptr, creation, flags, nullptr));
}

Handle DuplicateHandle(Handle h) {
    HANDLE copy = INVALID_HANDLE_VALUE;
    HANDLE self = ::GetCurrentProcess();
    // The copy has the same access and is not inheritable. Both handles refer to one file object
    // and so share its file position, yet each needs its own CloseHandle.
    if (!::DuplicateHandle(self, H(h), self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return kInvalidHandle;
    return Of(copy);
}

bool CloseHandle(Handle h) { return ::CloseHandle(H(h)) != 0; }

bool ReadFile(Handle h, void *buffer, uint32_t n, uint32_t *done) {
    detail::CountFileCall(FileCall::ReadFile);
    if (detail::Injected(Fault::Read)) {
        *done = 0;
        return false;
    }
    DWORD got = 0;
    // At the end of a file this succeeds with zero bytes, so callers must look at *done as well as
    // the result.
    BOOL ok = ::ReadFile(H(h), buffer, n, &got, nullptr);
    *done = got;
    return ok != 0;
}

// A seek and the plain transfer, not an OVERLAPPED offset: under Wine every I/O given an OVERLAPPED block costs a
// round trip to the server (for a completion port the file might have), the seek none.
static bool SeekTo(Handle h, uint64_t offset, uint32_t *done) {
    *done = 0;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    // An offset above INT64_MAX would turn negative in the cast, so it is refused before the seek.
    // The seek moves the handle's own position, so a positioned transfer must not interleave with
    // other use of that handle.
    return offset <= uint64_t(INT64_MAX) && ::SetFilePointerEx(H(h), at, nullptr, FILE_BEGIN);
}

bool ReadFileAt(Handle h, uint64_t offset, void *buffer, uint32_t n, uint32_t *done) {
    return SeekTo(h, offset, done) && ReadFile(h, buffer, n, done);
}

bool WriteFileAt(Handle h, uint64_t offset, const void *buffer, uint32_t n, uint32_t *done) {
    return SeekTo(h, offset, done) && WriteFile(h, buffer, n, done);
}

bool WriteFile(Handle h, const void *buffer, uint32_t n, uint32_t *done) {
    detail::CountFileCall(FileCall::WriteFile);
    bool shortWrite = false;
    // An injected write fault takes one of two forms: outright failure with nothing written, or,
    // with shortWrite set, a real write that cannot extend the file.
    if (detail::Injected(Fault::Write, &shortWrite)) {
        *done = 0;
        if (!shortWrite)
            return false;
        LARGE_INTEGER zero = {}, here, size;
        if (!::SetFilePointerEx(H(h), zero, &here, FILE_CURRENT) || !::GetFileSizeEx(H(h), &size))
            return false;
        LONGLONG room = size.QuadPart - here.QuadPart;
        // With size 100 and position 90, a write of 30 is cut to 10; at or past the end it becomes
        // 0. The call can still return true, so only *done reveals the short write.
        n = room <= 0 ? 0 : room < static_cast<LONGLONG>(n) ? static_cast<uint32_t>(room) : n;
    }
    DWORD put = 0;
    BOOL ok = ::WriteFile(H(h), buffer, n, &put, nullptr);
    *done = put;
    // Only a successful write is logged, with the count the kernel reported rather than the count
    // requested.
    if (ok)
        detail::Logged(LoggedWrite::Write, h, buffer, put);
    return ok != 0;
}

bool SetFilePointer(Handle h, int64_t distance, int origin, uint64_t *position) {
    // The distance travels as two halves: -1 becomes high -1 and low 0xFFFFFFFF. The origin is
    // passed on unchanged, so it must already have the Win32 numbering.
    LONG high = static_cast<LONG>(distance >> 32);
    DWORD low = ::SetFilePointer(H(h), static_cast<LONG>(distance & 0xFFFFFFFF), &high, static_cast<DWORD>(origin));
    // 0xFFFFFFFF is also a valid low half, for example at position 4294967295, so only the last
    // error tells that from a failure.
    if (low == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR)
        return false;
    *position = static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32 | low;
    return true;
}

bool GetFileSize(Handle h, uint64_t *size) {
    detail::CountFileCall(FileCall::GetFileSize);
    LARGE_INTEGER s;
    if (!::GetFileSizeEx(H(h), &s))
        return false;
    *size = static_cast<uint64_t>(s.QuadPart);
    return true;
}

bool SetEndOfFile(Handle h) {
    detail::CountFileCall(FileCall::SetEndOfFile);
    // An injected fault skips the kernel call, and either kind of failure returns before the log
    // entry, so the log holds only truncations or extensions that took place.
    if (detail::Injected(Fault::SetEnd) || !::SetEndOfFile(H(h)))
        return false;
    detail::Logged(LoggedWrite::SetEnd, h);
    return true;
}
bool FlushFileBuffers(Handle h) {
    if (detail::Injected(Fault::Flush) || !::FlushFileBuffers(H(h)))
        return false;
    detail::Logged(LoggedWrite::Flush, h);
    return true;
}
// Makes no call and reports success for any path; RenameReplacing asks for write-through itself.
bool FlushDirectoryOf(const char *) { return true; }

bool GetFileWriteTime(Handle h, uint64_t *filetime) {
    FILETIME ft;
    if (!::GetFileTime(H(h), nullptr, nullptr, &ft))
        return false;
    *filetime = Ticks(ft);
    return true;
}

// Volume serial and file index together name the file, not the handle: two handles on one file
// give the same pair. power_cut::OfFile relies on this to pick a file's log entries.
bool GetFileIdentity(Handle h, uint64_t *volume, uint64_t *index) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(H(h), &info))
        return false;
    *volume = info.dwVolumeSerialNumber;
    *index = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

bool LockFile(Handle h, uint32_t offLow, uint32_t offHigh, uint32_t lenLow, uint32_t lenHigh) {
    detail::CountFileCall(FileCall::LockFile);
    // The kernel call does not wait: a range locked through another handle fails at once.
    // UnlockFile must later name exactly the same range.
    return !detail::Injected(Fault::Lock) && ::LockFile(H(h), offLow, offHigh, lenLow, lenHigh) != 0;
}

bool UnlockFile(Handle h, uint32_t offLow, uint32_t offHigh, uint32_t lenLow, uint32_t lenHigh) {
    detail::CountFileCall(FileCall::UnlockFile);
    return !detail::Injected(Fault::Unlock) && ::UnlockFile(H(h), offLow, offHigh, lenLow, lenHigh) != 0;
}

bool RemoveFile(const char *path) { return !detail::Injected(Fault::Delete) && ::DeleteFileA(path) != 0; }
bool RenameReplacing(const char *from, const char *to) {
    if (detail::Injected(Fault::Rename))
        return false;
    // Windows refuses to replace a read-only file; Wine does not, so it is asked first.
    DWORD attributes = ::GetFileAttributesA(to);
    // A missing target yields INVALID_FILE_ATTRIBUTES, which has all bits set, so it must be ruled
    // out before the bits are tested.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of turning into a
    // copy.
    return ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool MakeDirectory(const char *path) { return ::CreateDirectoryA(path, nullptr) != 0; }
bool RemoveEmptyDirectory(const char *path) { return ::RemoveDirectoryA(path) != 0; }

std::string TempDirectory() {
    char buffer[MAX_PATH + 1];
    DWORD n = ::GetTempPathA(sizeof buffer, buffer);
    // On success n excludes the terminator; when the buffer is too small it is the size needed, so
    // n >= sizeof buffer means no usable text.
    return n == 0 || n >= sizeof buffer ? std::string() : std::string(buffer, n);
}

std::string TempFileName(const char *dir, const char *prefix) {
    char buffer[MAX_PATH];
    // The zero asks the system to pick a unique name, and it creates the empty file to reserve it.
    // The caller therefore has a file to remove, not just a name.
    if (!::GetTempFileNameA(dir, prefix, 0, buffer))
        return std::string();
    return buffer;
}

std::string FullPath(const char *path) {
    char buffer[MAX_PATH];
    DWORD n = ::GetFullPathNameA(path ? path : "", sizeof buffer, buffer, nullptr);
    if (n == 0)
        return std::string();
    if (n < sizeof buffer)
        return std::string(buffer, n);
    // Here n is the size needed including the terminator: 300 means 299 characters, and the resize
    // below drops the spare one.
    std::string big(n, '\0');
    DWORD m = ::GetFullPathNameA(path, n, &big[0], nullptr);
    // The current directory may change between the two calls, so a result that no longer fits is
    // treated as failure.
    if (m == 0 || m >= n)
        return std::string();
    big.resize(m);
    return big;
}

bool SameNameIgnoringCase(const char *a, const char *b) {
    auto wide = [](const char *s) {
        std::wstring w;
        int n = ::MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
        if (n > 0) {
            w.resize(n);
            ::MultiByteToWideChar(CP_ACP, 0, s, -1, &w[0], n);
            // The length -1 makes the count include the terminator: "abc" gives 4, cut back to 3
            // here.
            w.resize(n - 1);
        }
        return w;
    };
    const std::wstring wa = wide(a ? a : ""), wb = wide(b ? b : "");
    // Ordinal: the file system's rule, not the language's (which takes "\xDF" for "ss").
    return ::CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(), static_cast<int>(wb.size()),
                                  TRUE) == CSTR_EQUAL;
}

std::string ModulePath(void *module) {
    char buffer[260];
    DWORD n = ::GetModuleFileNameA(static_cast<HMODULE>(module), buffer, sizeof buffer);
    return n == 0 ? std::string() : std::string(buffer, n);
}

// When nothing matches, *data is left untouched. A valid search handle must be ended with
// FindClose, not CloseHandle.
Handle FindFirst(const char *pattern, FindData *data) {
    WIN32_FIND_DATAA w;
    HANDLE h = ::FindFirstFileA(pattern, &w);
    if (h != INVALID_HANDLE_VALUE)
        Fill(w, data);
    return Of(h);
}

bool FindNext(Handle search, FindData *data) {
    WIN32_FIND_DATAA w;
    // False covers both the normal end of the search and a real error; LastError gives
    // ERROR_NO_MORE_FILES for the former.
    if (!::FindNextFileA(H(search), &w))
        return false;
    Fill(w, data);
    return true;
}

bool FindClose(Handle search) { return ::FindClose(H(search)) != 0; }

static_assert(sizeof(CRITICAL_SECTION) <= 64 && alignof(CRITICAL_SECTION) <= 16, "the section fits its place");

static CRITICAL_SECTION *SectionOf(unsigned char *impl) {
    return std::launder(reinterpret_cast<CRITICAL_SECTION *>(impl));
}

// The section is built in place inside impl, and Windows requires that it never be moved or copied
// while in use. It is recursive: a thread may enter again, but owes one Leave for each entry.
CriticalSection::CriticalSection() { ::InitializeCriticalSection(new (impl) CRITICAL_SECTION); }
CriticalSection::~CriticalSection() { ::DeleteCriticalSection(SectionOf(impl)); }
void CriticalSection::Enter() { ::EnterCriticalSection(SectionOf(impl)); }
bool CriticalSection::TryEnter() { return ::TryEnterCriticalSection(SectionOf(impl)) != 0; }
void CriticalSection::Leave() { ::LeaveCriticalSection(SectionOf(impl)); }

void Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

uint64_t SystemTimeAsFileTime() {
    // SYSTEMTIME carries whole milliseconds, so the result is a multiple of 10000 ticks.
    SYSTEMTIME st;
    FILETIME ft;
    ::GetSystemTime(&st);
    if (!::SystemTimeToFileTime(&st, &ft))
        return 0;
    return Ticks(ft);
}

void DebugHook() {
    // Without a debugger the breakpoint exception would normally end the process, hence the test.
    if (::IsDebuggerPresent())
        ::DebugBreak();
}

Handle StartProcess(const std::vector<std::string> &argv) {
    if (argv.empty()) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return kInvalidHandle;
    }
    std::string line;
    for (const auto &a : argv)
        line += (line.empty() ? "" : " ") + Quote(a);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // Naming the program explicitly means PATH is not searched for argv[0]. The command line must
    // be a writable buffer, and no handles are inherited.
    if (!::CreateProcessA(argv[0].c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return kInvalidHandle;
    ::CloseHandle(pi.hThread);
    // The caller owns this handle until WaitProcess returns true or KillProcess is called; both
    // close it.
    return Of(pi.hProcess);
}

bool WaitProcess(Handle process, uint32_t milliseconds, uint32_t *exitCode) {
    // On a timeout the handle stays open, so the wait can be repeated. After success it is closed
    // and must not be used again.
    if (::WaitForSingleObject(H(process), milliseconds) != WAIT_OBJECT_0)
        return false;
    DWORD code = 0;
    ::GetExitCodeProcess(H(process), &code);
    *exitCode = code;
    ::CloseHandle(H(process));
    return true;
}

// Termination is asynchronous, so the process is waited for before its handle is closed; the
// forced exit code is 255.
void KillProcess(Handle process) {
    ::TerminateProcess(H(process), 255);
    ::WaitForSingleObject(H(process), INFINITE);
    ::CloseHandle(H(process));
}

} // namespace os
