// Fuzz target: arbitrary bytes as the CSV of `ktbl import` into a table of every field type with a unique and a
// non-unique index, under options the first bytes choose. Every input either imports whole or stops with a
// message and leaves the record count as it was; after each batch the table must pass `ktbl check` (the indexes
// in step with the records, whatever was refused).
#include "platform/os/os.h"
#include "tables/ktbl.h"
#include "tools/ktbl/commands.h"
#include "tools/ktbl/session.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

constexpr int kRunsPerTable = 200;

struct Fixture {
    std::string held = os::TempFileName(os::TempDirectory().c_str(), "KCF");
    std::string path = held + ".KTBL";
    std::ostringstream out, err;
    ktbltool::Console io{out, err};
    iref<Table> table;
    int runs = 0;

    void Fresh() {
        table = iref<Table>();
        const char *argv[] = {"ktbl",       "create",
                              path.c_str(), "--force",
                              "--field",    "t:text:6",
                              "--field",    "i:integer:1",
                              "--field",    "u:unsigned:2",
                              "--field",    "f:number:4",
                              "--field",    "d:number",
                              "--field",    "x:number:10",
                              "--field",    "b:boolean",
                              "--field",    "bin:binary:3",
                              "--index",    "byt:t:unique:nocase",
                              "--index",    "byi:i+d:descending"};
        if (ktbltool::RunKtbl(sizeof argv / sizeof *argv, argv, out, err) != 0)
            std::abort();
        table = OpenTable(nullptr, path.c_str(), ktbl::kNoUser);
        if (!table)
            std::abort();
    }
    void Verify() {
        out.str("");
        err.str("");
        if (ktbltool::Check(io, path) != ktbltool::kExitOk) {
            std::fprintf(stderr, "check failed:\n%s%s", out.str().c_str(), err.str().c_str());
            std::abort();
        }
    }
};

Fixture &TheFixture() {
    static Fixture fixture;
    return fixture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Fixture &f = TheFixture();
    if (f.runs++ % kRunsPerTable == 0)
        f.Fresh();
    // A header of the table's fields in a fixed order, or the input's own first line: both paths matter. The
    // second byte picks the options.
    std::string text(reinterpret_cast<const char *>(data), size);
    uint8_t choice = size > 1 ? data[1] : 0;
    if (size > 0 && data[0] & 1)
        text = "t,i,u,f,d,x,b,bin\n" + text.substr(std::min<size_t>(size, 2));
    ktbltool::ImportOptions options;
    options.truncate = choice & 1;
    options.lenient = choice & 2;
    options.hasEmpty = choice & 4;
    options.empty = choice & 8 ? "0" : "x";
    options.shortRowsEmpty = choice & 16;
    if (choice & 32)
        options.columns = {"t", "d", "b"};
    options.encoding = choice & 64 ? "utf-8" : "windows-1252";
    if (choice & 128)
        options.tableEncoding = choice & 64 ? "windows-1252" : "utf-8";
    options.dryRun = (choice & 0x81) == 0x81;
    std::istringstream csv(text);
    f.out.str("");
    f.err.str("");
    uint32_t before = f.table->Records()->Count();
    int rc = ktbltool::ImportRows(f.io, *f.table, csv, "fuzz.csv", 0, options);
    if (rc != ktbltool::kExitOk && f.table->Records()->Count() != before) {
        std::fprintf(stderr, "a refused import left rows:\n%s", f.err.str().c_str());
        std::abort();
    }
    if (f.runs % 50 == 0)
        f.Verify();
    return 0;
}
