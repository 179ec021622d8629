#include "tables/dfile.h"

#include "appframe/vtapp/boxes.h"
#include "appframe/vtapp/format.h"

#include <cctype>
#include <cstdlib>

namespace {

constexpr const char *kDebugCaption = "Vantor Tables debug";

bool SameIgnoringCase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// Unexpected lock failures are shown to the developer: system-modal, no owner window.
void DebugBox(const char *text) {
    AppMessageBox(text, box::Ok | box::SystemModal, nullptr, kDebugCaption, box::KeepNullOwner);
}

} // namespace

void ThrowIOFailure() { throw false; }

DFile::DFile(const char *path, os::Handle h, uint32_t access, uint32_t share, const char *displayName)
    : knownSize(share == 0 ? std::make_shared<std::atomic<int64_t>>(-1) : nullptr), path(path),
      displayName(displayName), handle(h), deleteOnClose(displayName && *displayName), access(access), share(share) {}

DFile::~DFile() {
    if (deleteOnClose) {
        handle.Close();
        os::RemoveFile(path.c_str());
    }
}

DFile *DFile::Open(const char *path, uint32_t access, uint32_t share, uint32_t creation) {
    os::Handle h = os::OpenFile(path, access, share, creation, os::kAttributeNormal | os::kFlagRandomAccess);
    if (h == os::kInvalidHandle)
        return nullptr;
    return new DFile(path, h, access, share);
}

// A transfer that meets another process's byte-range lock (Windows enforces them) waits for the lock to pass
// and goes on, as DFile::Lock does; any other failure is the I/O failure. `total` bytes went before.
template <class Transfer> static uint32_t RetryingPassingLocks(uint32_t n, uint32_t total, Transfer transfer) {
    for (;;) {
        if (os::LastError() != os::error::LockViolation)
            ThrowIOFailure();
        os::Sleep(static_cast<uint32_t>(std::rand() % 10));
        uint32_t done = 0;
        if (transfer(total, n - total, &done))
            return total + done;
        total += done;
    }
}

uint32_t DFile::ReadOn(void *buffer, uint32_t n, uint32_t done) {
    return RetryingPassingLocks(n, done, [&](uint32_t at, uint32_t count, uint32_t *moved) {
        return os::ReadFile(handle.Get(), static_cast<uint8_t *>(buffer) + at, count, moved);
    });
}

uint32_t DFile::ReadAtOn(uint64_t offset, void *buffer, uint32_t n, uint32_t done) {
    return RetryingPassingLocks(n, done, [&](uint32_t at, uint32_t count, uint32_t *moved) {
        return os::ReadFileAt(handle.Get(), offset + at, static_cast<uint8_t *>(buffer) + at, count, moved);
    });
}

uint32_t DFile::WriteOn(const void *buffer, uint32_t n, uint32_t done) {
    return RetryingPassingLocks(n, done, [&](uint32_t at, uint32_t count, uint32_t *moved) {
        return os::WriteFile(handle.Get(), static_cast<const uint8_t *>(buffer) + at, count, moved);
    });
}

uint32_t DFile::WriteAtOn(uint64_t offset, const void *buffer, uint32_t n, uint32_t done) {
    return RetryingPassingLocks(n, done, [&](uint32_t at, uint32_t count, uint32_t *moved) {
        return os::WriteFileAt(handle.Get(), offset + at, static_cast<const uint8_t *>(buffer) + at, count, moved);
    });
}

int64_t DFile::Failed() {
    os::DebugHook();
    return -1;
}

int64_t DFile::Truncate(int64_t position) {
    ForgetSize();
    ++writes;
    Seek(position, os::kBegin);
    if (!os::SetEndOfFile(handle.Get()))
        ThrowIOFailure();
    NoteSize(position);
    return Size();
}

bool DFile::SetTemporary(bool temporary) {
    bool was = deleteOnClose;
    deleteOnClose = temporary;
    return was;
}

RealTime DFile::WriteTime() {
    uint64_t t = 0;
    if (!os::GetFileWriteTime(handle.Get(), &t)) {
        os::DebugHook();
        return RealTime::Never;
    }
    return RealTime(t);
}

bool DFile::Flush() {
    if (os::FlushFileBuffers(handle.Get()))
        return true;
    os::DebugHook();
    return false;
}

template <class Hold> bool DFile::TakeRange(int64_t offset, uint32_t length, Range *range, Hold &hold, bool exact) {
    for (;;) {
        uint64_t at = static_cast<uint64_t>(offset);
        uint32_t count = length;
        // At or beyond the end (an append): the whole file, so that concurrent appenders exclude each other.
        // (The whole file asked for is that already: no need to ask its size.)
        if (!exact && !(offset == 0 && length == kToTheEnd) && offset >= Size()) {
            at = 0;
            count = kToTheEnd;
        }
        uint32_t low = static_cast<uint32_t>(at), high = static_cast<uint32_t>(at >> 32);
        if (count == kToTheEnd)
            count = 0xFFFFFFFFu - low;

        hold.Enter(&section);
        bool ownRange = !unreleased.empty() && !ReleaseUnreleased(at, count);
        if (os::LockFile(handle.Get(), low, high, count, 0)) {
            ++lockCount;
            if (Whole({low, high, count}))
                ++wholeLocks;
            *range = {low, high, count};
            return true;
        }
        uint32_t error = os::LastError();
        // A conflict with this handle's own unreleased range would never pass: it is a failure like any other.
        if (error == os::error::LockViolation && !ownRange) {
            // Still inside the section, so this process's other threads queue behind the retry.
            os::Sleep(static_cast<uint32_t>(std::rand() % 10));
            hold.Leave();
            continue;
        }
        os::DebugHook();
        aref<char> text =
            Format(1024, "LockFile returns %u on %s (OffsetLow:x%x, OffsetHigh:x%x, NumberLow:x%x, NumberHigh:x%x)",
                   error, path.c_str(), low, high, count, 0u);
        DebugBox(text.c_str());
        hold.Leave();
        return false;
    }
}

namespace {

// The section of a lock held through a handle: a counted CritSecFrame, which the FileLocker takes over.
struct SharedHold {
    void Enter(CritSec *section) { frame = iref<CritSecFrame>(new CritSecFrame(section)); }
    void Leave() { frame = iref<CritSecFrame>(); }
    iref<CritSecFrame> frame;
};

// The section of a lock held for a scope: entered directly, left by ScopedFileLock::Release.
struct DirectHold {
    void Enter(CritSec *s) {
        s->Enter();
        section = s;
    }
    void Leave() {
        section->Leave();
        section = nullptr;
    }
    CritSec *section = nullptr;
};

} // namespace

iref<FileLocker> DFile::Lock(int64_t offset, uint32_t length) {
    SharedHold hold;
    Range r;
    if (!TakeRange(offset, length, &r, hold))
        return iref<FileLocker>();
    return iref<FileLocker>(new FileLocker(this, r.offsetLow, r.offsetHigh, r.length, 0, hold.frame));
}

bool DFile::Lock(int64_t offset, uint32_t length, ScopedFileLock *lock) {
    DirectHold hold;
    if (!TakeRange(offset, length, &lock->range, hold))
        return false;
    lock->file = this;
    return true;
}

bool DFile::LockExact(int64_t offset, uint32_t length, ScopedFileLock *lock) {
    DirectHold hold;
    if (!TakeRange(offset, length, &lock->range, hold, true))
        return false;
    lock->file = this;
    return true;
}

void DFile::ReleaseRange(const Range &r) {
    // Once the whole file is no longer held, another process may change its size.
    if (Whole(r) && --wholeLocks == 0)
        lockedSize = -1;
    os::Handle h = handle.Get();
    if (os::UnlockFile(h, r.offsetLow, r.offsetHigh, r.length, 0)) {
        --lockCount;
        return;
    }
    uint32_t error = os::LastError();
    unreleased.push_back({r.offsetLow, r.offsetHigh, r.length});
    os::DebugHook();
    aref<char> text = Format(
        1024, "UnlockFile returns %u on handle x%X (OffsetLow:x%x, OffsetHigh:x%x, NumberLow:x%x, NumberHigh:x%x)",
        error, static_cast<unsigned>(h), r.offsetLow, r.offsetHigh, r.length, 0u);
    DebugBox(text.c_str());
}

void ScopedFileLock::ReleaseHeld() {
    DFile *f = file;
    file = nullptr;
    f->ReleaseRange(range);
    // Left once the range is free, as a FileLocker's section goes after its unlock.
    f->section.Leave();
}

bool DFile::ReleaseUnreleased(uint64_t at, uint64_t length) {
    for (auto r = unreleased.begin(); r != unreleased.end();) {
        uint64_t begin = uint64_t(r->offsetHigh) << 32 | r->offsetLow;
        if (begin >= at + length || at >= begin + r->length) {
            ++r;
            continue;
        }
        if (!os::UnlockFile(handle.Get(), r->offsetLow, r->offsetHigh, r->length, 0))
            return false;
        --lockCount;
        r = unreleased.erase(r);
    }
    return true;
}

DFile *DFile::Duplicate() const {
    os::Handle copy = os::DuplicateHandle(handle.Get());
    if (copy == os::kInvalidHandle)
        os::DebugHook();
    const string &shown = DisplayName();
    bool distinct = !SameIgnoringCase(shown.c_str(), path.c_str());
    DFile *duplicate = new DFile(path.c_str(), copy, access, share, distinct ? shown.c_str() : nullptr);
    // Both handles write the one file: what either learns or changes of its size holds for both.
    duplicate->knownSize = knownSize;
    return duplicate;
}

FileLocker::FileLocker(DFile *file, uint32_t offsetLow, uint32_t offsetHigh, uint32_t lengthLow, uint32_t lengthHigh,
                       const iref<CritSecFrame> &section)
    : file(file), offsetLow(offsetLow), offsetHigh(offsetHigh), lengthLow(lengthLow), lengthHigh(lengthHigh),
      section(section) {}

FileLocker::~FileLocker() {
    file->ReleaseRange({offsetLow, offsetHigh, lengthLow});
    // `section` goes after this body: the file's critical section is left once the range is free.
}

void Files::Add(const DFile &file) {
    std::unique_ptr<DFile> copy(file.Duplicate());
    copy->SetTemporary(false);
    files.push_back(std::move(copy));
}

void Files::AddAll(const Files &other) {
    for (const auto &f : other.files)
        Add(*f);
}
