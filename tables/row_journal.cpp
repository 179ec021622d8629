#include "tables/row_journal.h"

#include "platform/os/os.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace row_journal {
namespace {

constexpr char kMagic[8] = {'K', 'T', 'B', 'L', 'J', 'R', 'N', 'L'};
constexpr uint32_t kHeadSize = 40;
// Past the end of the first 4 GiB that every engine lock stops short of.
constexpr int64_t kLockOffset = 0xFFFFFFFFll;
constexpr uint32_t kChunk = 65536;

#pragma pack(push, 1)
struct Head {
    char magic[8];
    uint32_t kind;
    uint32_t length;
    uint64_t size;
    uint64_t at;
    uint64_t check;
};
#pragma pack(pop)
static_assert(sizeof(Head) == kHeadSize, "journal head");

uint64_t Fnv(const void *data, size_t n, uint64_t h = 14695981039346656037ull) {
    const auto *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint64_t CheckOf(const Head &head, const uint8_t *payload, uint32_t length) {
    return Fnv(payload, length, Fnv(&head, offsetof(Head, check)));
}

// A journal read whole; `valid` false for an incomplete one.
struct Found {
    bool valid = false;
    Head head = {};
    std::vector<uint8_t> payload;
};

bool ReadAll(os::Handle h, void *buffer, uint32_t n) {
    uint32_t done = 0;
    return os::ReadFile(h, buffer, n, &done) && done == n;
}

// False when the journal cannot be opened at all (gone, or not readable).
bool ReadJournal(const std::string &path, Found *found) {
    os::Handle h = os::OpenFile(path.c_str(), os::kGenericRead, os::kShareRead | os::kShareWrite | os::kShareDelete,
                                os::kOpenExisting, os::kAttributeNormal);
    if (h == os::kInvalidHandle)
        return false;
    uint64_t size = 0;
    Head head;
    found->valid = os::GetFileSize(h, &size) && size >= kHeadSize && ReadAll(h, &head, kHeadSize) &&
                   std::memcmp(head.magic, kMagic, sizeof kMagic) == 0 && size == kHeadSize + uint64_t(head.length) &&
                   (head.kind == kRows || head.kind == kNewTable);
    if (found->valid) {
        found->payload.resize(head.length);
        found->valid = ReadAll(h, found->payload.data(), head.length) &&
                       CheckOf(head, found->payload.data(), head.length) == head.check;
        found->head = head;
    }
    os::CloseHandle(h);
    return true;
}

// The bytes of a journal written and flushed, with its name made durable natively.
bool WriteDurably(const std::string &path, const std::vector<uint8_t> &bytes) {
    os::Handle h = os::OpenFile(path.c_str(), os::kGenericRead | os::kGenericWrite, os::kShareRead | os::kShareDelete,
                                os::kCreateNew, os::kAttributeNormal);
    if (h == os::kInvalidHandle)
        return false;
    bool ok = true;
    for (size_t at = 0; ok && at < bytes.size(); at += kChunk) {
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(kChunk, bytes.size() - at)), done = 0;
        ok = os::WriteFile(h, bytes.data() + at, n, &done) && done == n;
    }
    ok = ok && os::FlushFileBuffers(h);
    uint32_t error = os::LastError();
    os::CloseHandle(h);
    if (ok && os::FlushDirectoryOf(path.c_str()))
        return true;
    os::RemoveFile(path.c_str());
    os::SetLastError(error ? error : os::error::DiskFull);
    return false;
}

// Writes the saved rows back and gives the file its old size; flushed before the journal may go.
bool RollBackRows(DFile &table, uint64_t at, uint64_t oldSize, const std::vector<uint8_t> &saved) {
    if (at > uint64_t(INT64_MAX) || oldSize > uint64_t(INT64_MAX))
        return false;
    int64_t size = static_cast<int64_t>(oldSize);
    if (table.Truncate(size) != size)
        return false;
    for (uint64_t done = 0; done < saved.size(); done += kChunk) {
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kChunk, saved.size() - done));
        int64_t to = static_cast<int64_t>(at + done);
        if (table.Seek(to) != to || table.Write(saved.data() + done, n) != n)
            return false;
    }
    return table.Flush();
}

// What tells a new table from any later one of its name: the file's identity (volume, number) and the
// structure-change time of its information block, where this engine writes it.
bool Birth(DFile &table, uint64_t out[3]) {
    constexpr int64_t kRestructured = 256 + 24 + 24;
    uint64_t restructured = 0;
    if (!os::GetFileIdentity(table.Handle().Get(), &out[0], &out[1]) || table.Seek(kRestructured) != kRestructured ||
        table.Read(&restructured, 8) != 8)
        return false;
    out[2] = restructured;
    return true;
}

} // namespace

std::string PathFor(const char *tablePath) { return std::string(tablePath ? tablePath : "") + "-journal"; }

bool Exists(const char *tablePath) {
    // Asked before every change that may move rows and on every open: one open of the name, the caller's last
    // error kept.
    uint32_t error = os::LastError();
    os::Handle h =
        os::OpenFile(PathFor(tablePath).c_str(), os::kGenericRead, os::kShareRead | os::kShareWrite | os::kShareDelete,
                     os::kOpenExisting, os::kAttributeNormal);
    if (h != os::kInvalidHandle)
        os::CloseHandle(h);
    os::SetLastError(error);
    return h != os::kInvalidHandle;
}

bool LockJournal(DFile &table, ScopedFileLock *lock) { return table.LockExact(kLockOffset, 1, lock); }

Journal::~Journal() {
    if (path.empty())
        return;
    // A change that failed part-way in this process is undone here, with the locks still held; where even that
    // fails the journal stays, for the next one who recovers the table.
    // The failure's own reason stays the caller's last error.
    uint32_t error = os::LastError();
    bool undone = !table;
    try {
        undone = undone || RollBackRows(*table, at, size, saved);
    } catch (bool) {
    }
    if (undone)
        os::RemoveFile(path.c_str());
    os::SetLastError(error);
}

bool Journal::Write(const char *tablePath, uint32_t kind, uint64_t size, uint64_t at, const uint8_t *payload,
                    uint32_t length) {
    Head head;
    std::memcpy(head.magic, kMagic, sizeof kMagic);
    head.kind = kind;
    head.length = length;
    head.size = size;
    head.at = at;
    head.check = CheckOf(head, payload, length);
    std::vector<uint8_t> bytes(kHeadSize + size_t(length));
    std::memcpy(bytes.data(), &head, kHeadSize);
    if (length)
        std::memcpy(bytes.data() + kHeadSize, payload, length);
    std::string target = PathFor(tablePath);
    // A journal that cannot be written is a write failure of the change, raised as the engine raises those;
    // nothing has changed yet. One already there (CreateNew) is a plain failure.
    if (!WriteDurably(target, bytes)) {
        if (os::LastError() != os::error::FileExists)
            ThrowIOFailure();
        return false;
    }
    path = target;
    return true;
}

bool Journal::BeginRows(DFile &table, uint64_t at, uint64_t length) {
    int64_t size = table.Size();
    if (size < 0 || length > 0xFFFFFFFFull - kHeadSize || at > uint64_t(size) || at > uint64_t(INT64_MAX)) {
        os::SetLastError(os::error::InvalidParameter);
        return false;
    }
    length = std::min<uint64_t>(length, uint64_t(size) - at);
    uint32_t error = os::LastError();
    try {
        saved.resize(length);
    } catch (const std::bad_alloc &) {
        os::SetLastError(os::error::NotEnoughMemory);
        return false;
    }
    if (table.Seek(static_cast<int64_t>(at)) != static_cast<int64_t>(at) ||
        table.Read(saved.data(), static_cast<uint32_t>(length)) != length)
        return false;
    if (!Write(table.Path().c_str(), kRows, uint64_t(size), at, saved.data(), static_cast<uint32_t>(length)))
        return false;
    this->table = &table;
    this->at = at;
    this->size = uint64_t(size);
    os::SetLastError(error);
    return true;
}

bool Journal::BeginNewTable(DFile &table, const std::string &indexPath) {
    const char *tablePath = table.Path().c_str();
    // The table was just created where none was: a journal beside it is left from an earlier table of that name.
    os::RemoveFile(PathFor(tablePath).c_str());
    // The table's identity first: a journal that outlives its table (a removal that failed) never removes
    // another table given the name later.
    uint64_t identity[3] = {0, 0, 0};
    if (!Birth(table, identity))
        return false;
    std::vector<uint8_t> payload(sizeof identity);
    std::memcpy(payload.data(), identity, sizeof identity);
    payload.insert(payload.end(), indexPath.begin(), indexPath.end());
    return Write(tablePath, kNewTable, 0, 0, payload.data(), static_cast<uint32_t>(payload.size()));
}

bool Journal::Finish(DFile *table) {
    uint32_t error = os::LastError();
    bool flushed = !table || table->Flush();
    // The journal's removal made durable too: a completed change is not rolled back after a power cut. One that
    // could not be removed is tried again by the destructor.
    bool removed = os::RemoveFile(path.c_str()) && os::FlushDirectoryOf(path.c_str());
    if (!removed) {
        table = nullptr;
        return false;
    }
    path.clear();
    saved.clear();
    if (flushed && removed)
        os::SetLastError(error);
    return flushed && removed;
}

Outcome Recover(DFile &table, uint64_t recordsStart) {
    if (!Exists(table.Path().c_str()))
        return Outcome::None;
    // A live writer holds the journal lock until its journal is gone: waiting for it leaves nothing to do.
    ScopedFileLock journalLock;
    if (!LockJournal(table, &journalLock))
        return Outcome::Failed;
    return RecoverHeld(table, recordsStart);
}

Outcome RecoverHeld(DFile &table, uint64_t recordsStart) {
    std::string path = PathFor(table.Path().c_str());
    if (!Exists(table.Path().c_str()))
        return Outcome::None;
    ScopedFileLock rows;
    if (!table.Lock(static_cast<int64_t>(recordsStart), DFile::kToTheEnd, &rows))
        return Outcome::Failed;
    Found found;
    if (!ReadJournal(path, &found))
        return Exists(table.Path().c_str()) ? Outcome::Failed : Outcome::None;
    if (found.valid && found.head.kind == kNewTable) {
        uint64_t identity[3] = {0, 0, 0}, mine[3] = {1, 1, 1};
        if (found.payload.size() >= sizeof identity)
            std::memcpy(identity, found.payload.data(), sizeof identity);
        if (Birth(table, mine) && std::memcmp(identity, mine, sizeof mine) == 0)
            return Outcome::NewTable;
        found.valid = false; // a journal its table outlived: removed below, the table left alone
    }
    // An incomplete journal: its writer died before the first row moved.
    if (found.valid && !RollBackRows(table, found.head.at, found.head.size, found.payload))
        return Outcome::Failed;
    if (!os::RemoveFile(path.c_str()))
        return Outcome::Failed;
    os::FlushDirectoryOf(path.c_str());
    return found.valid ? Outcome::RolledBack : Outcome::Removed;
}

Outcome RecoverNewTable(const char *tablePath) {
    std::string path = PathFor(tablePath);
    Found found;
    if (!ReadJournal(path, &found) || !found.valid || found.head.kind != kNewTable)
        return Outcome::Failed;
    std::string indexPath(found.payload.begin() + std::min<size_t>(24, found.payload.size()), found.payload.end());
    if (!indexPath.empty())
        os::RemoveFile(indexPath.c_str());
    if (!os::RemoveFile(tablePath) || !os::RemoveFile(path.c_str()))
        return Outcome::Failed;
    os::FlushDirectoryOf(path.c_str());
    return Outcome::Removed;
}

} // namespace row_journal
