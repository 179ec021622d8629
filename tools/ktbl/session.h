#pragma once
// What the commands share: opening a table with a message on failure, the engine's view of an open table, and
// running a command body so that the engine's exceptions become messages.
#include "tables/table.h"
#include "tools/ktbl/commands.h"

#include <functional>
#include <string>

class DTable;

namespace ktbltool {

// Opening flags of the commands: never ask; reading commands add read-only access.
uint32_t ReadFlags();
uint32_t WriteFlags();

// The table at `file`, or empty after "ktbl: FILE: cannot open the table: CODE (MEANING)" on the error stream.
// `openCode` (when given) receives the last error the opening left, which tells why a table opened without its
// index file.
iref<Table> OpenTableOrSay(Console &io, const std::string &file, uint32_t flags, uint32_t *openCode = nullptr);
// The engine's table behind a client handle (every table the entry points give is one).
DTable &Engine(Table &table);

// Runs `body`; an I/O failure or a damaged index file raised by the engine becomes a message naming `file` and
// the exit code kExitProblem.
int Guarded(Console &io, const std::string &file, const std::function<int()> &body);

// "ktbl: " + text on the error stream; returns kExitProblem.
int Problem(Console &io, const std::string &text);

} // namespace ktbltool
