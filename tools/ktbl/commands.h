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
};

int Info(Console &io, const std::string &file, bool json);
int Dump(Console &io, const DumpOptions &options);
int Create(Console &io, const std::string &file, const std::vector<std::string> &fields,
           const std::vector<std::string> &indexes, bool force);
int Import(Console &io, const std::string &file, const std::string &csvFile);
// The rows of `csv` appended to the open `table`; `csvName` names the input in messages; `progressSize` (the
// input's size, 0 for none) draws a progress bar on the error stream.
int ImportRows(Console &io, Table &table, std::istream &csv, const std::string &csvName, uint64_t progressSize);
int Check(Console &io, const std::string &file);
int Rebuild(Console &io, const std::string &file);
// Removes every record that repeats a key of a unique index (the first of each key stays), saying which, then
// rebuilds the indexes.
int Repair(Console &io, const std::string &file);
int StarsExport(Console &io, const std::string &file, const std::string &xyzFile);
int StarsImport(Console &io, const std::string &xyzFile, const std::string &file);

// The whole program: arguments parsed, the command run, exceptions turned into messages.
int RunKtbl(int argc, const char *const *argv, std::ostream &out, std::ostream &err);

} // namespace ktbltool
