#pragma once
// The commands of ktbl, each a thin layer over the table engine's client interface (tables/table.h), with
// read-only looks at what that interface does not show (descriptors, the information block, the index file's
// parameters). Output goes to `out`, messages to `err`; each returns the program's exit code.
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

class Table;

namespace ktbltool {

constexpr int kExitOk = 0;      // success
constexpr int kExitProblem = 1; // a problem found, or the operation refused
constexpr int kExitUsage = 2;   // bad usage

struct Console {
    std::ostream &out;
    std::ostream &err;
};

struct DumpOptions {
    std::string file;
    std::string index; // empty: physical order
    bool hasFrom = false, hasTo = false;
    std::string from, to;
    bool hasLimit = false;
    uint64_t limit = 0;
    bool engineText = false; // the engine's text form of every value ("%f" for reals)
};

int Info(Console &io, const std::string &file, bool json);
int Dump(Console &io, const DumpOptions &options);
int Create(Console &io, const std::string &file, const std::vector<std::string> &fields,
           const std::vector<std::string> &indexes, bool force);
struct ImportOptions {
    bool truncate = false; // texts longer than their field are cut to it
    bool lenient = false;  // the engine's own conversions instead of ktbl's exact ones
    bool hasEmpty = false; // an empty number stores `empty` instead of being refused
    std::string empty;
    bool shortRowsEmpty = false;         // a row with fewer values than the header: the missing ones are empty
    std::vector<std::string> columns;    // only these columns of the header (by name); empty: every column
    std::string encoding = "bytes";      // the CSV's text encoding
    std::string tableEncoding;           // the encoding texts are stored in; empty: the CSV's
    bool dryRun = false;                 // check every row, store nothing
    uint32_t problemLimit = 20;          // problems a dry run reports before it only counts them
    std::string tableName = "the table"; // for messages
};

int Import(Console &io, const std::string &file, const std::string &csvFile, ImportOptions options = {});
// The rows of `csv` appended to the open `table`, all of them or, after any problem, none; `csvName` names the
// input in messages; `progressSize` (the input's size, 0 for none) is the work a progress bar on the
// error stream shows (on a terminal only).
// `csv` is read twice (every row is checked before the first is stored), so it must be able to seek.
int ImportRows(Console &io, Table &table, std::istream &csv, const std::string &csvName, uint64_t progressSize,
               const ImportOptions &options = {});
int Check(Console &io, const std::string &file);
int Rebuild(Console &io, const std::string &file);
// Removes every record that repeats a key of a unique index (the first of each key stays), saying which, then
// rebuilds the indexes.
int Repair(Console &io, const std::string &file);
int StarsExport(Console &io, const std::string &file, const std::string &xyzFile, bool engineText = false);
int StarsImport(Console &io, const std::string &xyzFile, const std::string &file);

// The whole program: arguments parsed, the command run, exceptions turned into messages.
int RunKtbl(int argc, const char *const *argv, std::ostream &out, std::ostream &err);

} // namespace ktbltool
