#pragma once
// The rollback journal of a table: a file beside it, named from its own name, that lives only while a change of
// many rows is under way (an insert before the last row, an erase, the copy of a structure edit). It holds what
// the change overwrites, so that a table left half-changed by a process killed part-way is put back as it was.
//
//   offset  size  content
//   0       8     "KTBLJRNL"
//   8       4     kind: 1 rows (the bytes below go back at `at`, the file is cut to `size`); 2 a new table (the
//                 table and the index file named by the payload are removed)
//   12      4     payload length L
//   16      8     the table file's size before the change
//   24      8     `at`: the position of the saved bytes
//   32      8     FNV-1a of bytes 0..31 and of the payload
//   40      L     the payload
//
// A journal that is incomplete (short, or its check differs) was being written when its writer died: nothing had
// moved yet, so it is only removed. A writer holds the table's journal lock (its first byte) from before it
// writes the journal until after it removes it: a journal found while that lock is free is one no live process
// holds. Programs that do not know the journal ignore it.
#include "tables/dfile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace row_journal {

constexpr uint32_t kRows = 1, kNewTable = 2;

// The journal's path for a table file.
std::string PathFor(const char *tablePath);
bool Exists(const char *tablePath);

// The lock a writer holds for the life of its journal: the table file's first byte, which no record or stamp
// lock covers. Waits as long as another process holds it.
bool LockJournal(DFile &table, ScopedFileLock *lock);

// A journal written for one change; removed by Finish. A change of rows that did not finish (a failure, the I/O
// failure) is rolled back by the destructor, under the locks its caller still holds, and its journal removed.
class Journal {
  public:
    Journal() = default;
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // Saves the bytes [at, at + length) of the table and its size, and flushes the journal (and natively its
    // folder) before any row moves. False when the journal could not be written (nothing changed then), also
    // when one is already there (ExistsStale tells the caller to recover first).
    // REQUIRES: the journal lock and the lock of the rows from `at` on are held.
    bool BeginRows(DFile &table, uint64_t at, uint64_t length);
    // The journal of a table just created: if its writer dies, the table and `indexPath` (may be empty) go. It
    // names the table by its identity too, so that it never removes another table given that name later.
    bool BeginNewTable(DFile &table, const std::string &indexPath);
    // The change is whole: the table is flushed (durable from here on) and the journal removed.
    bool Finish(DFile *table);
    bool Active() const { return !path.empty(); }

  private:
    bool Write(const char *tablePath, uint32_t kind, uint64_t size, uint64_t at, const uint8_t *payload,
               uint32_t length);
    std::string path;
    DFile *table = nullptr;
    uint64_t at = 0, size = 0;
    std::vector<uint8_t> saved;
};

// What recovery found: no journal; rows put back; an incomplete journal removed (nothing had moved); the
// journal of a new table whose writer died (the caller closes the table and calls RecoverNewTable); a failure.
enum class Outcome { None, RolledBack, Removed, NewTable, Failed };

// Puts the table back as it was before a change whose journal no live process holds, and removes the journal.
// `table` must be open for writing. Takes the journal lock (waiting for a live writer to finish), then the lock
// of the rows.
Outcome Recover(DFile &table, uint64_t recordsStart);
// The same with the journal lock already held by the caller.
Outcome RecoverHeld(DFile &table, uint64_t recordsStart);
// Removes a new table whose writer died, its index file and its journal. REQUIRES: the table is closed here.
Outcome RecoverNewTable(const char *tablePath);

} // namespace row_journal
