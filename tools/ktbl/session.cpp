/*
 * Opens tables for the commands and turns failures into one message and an exit code. Both
 * OpenTableOrSay and Guarded report through Problem. The last-error value carries the cause of a
 * failure between the layers, so the order in which it is cleared, read and set again matters.
 */
#include "tools/ktbl/session.h"

#include "appframe/vtfile/fileexceptions.h"
#include "platform/os/os.h"
#include "tables/dtable.h"
#include "tables/index_files.h"
#include "tables/ktbl.h"
#include "tools/ktbl/engine_codes.h"

namespace ktbltool {

uint32_t ReadFlags() { return ktbl::kNoUser | ktbl::kReadOnly; }
uint32_t WriteFlags() { return ktbl::kNoUser; }

iref<Table> OpenTableOrSay(Console &io, const std::string &file, uint32_t flags, uint32_t *openCode) {
    // Cleared first, so that a code left by an earlier call is not taken for a result of this
    // opening.
    os::SetLastError(0);
    iref<Table> table = OpenTable(nullptr, file.c_str(), flags);
    if (openCode)
        *openCode = os::LastError();
    if (!table) {
        // Read before the message is built, because the second opening below may replace it.
        uint32_t code = os::LastError();
        std::string text = file + ": cannot open the table: " + DescribeCode(code);
        // The index link names a file that is not an index file: it is named, and left as it is.
        if (code == (ktbl::kErrorIndexFileNotFound & 0xFFFF0000u) + os::error::FileExists)
            if (iref<Table> bare = OpenTable(nullptr, file.c_str(), ktbl::kNoUser | ktbl::kReadOnly)) {
                const TableStructure &s = static_cast<DTable &>(*bare).Structure();
                text += "; the index file link names " +
                        std::string(IndexFileName(file.c_str(), s.links, s.indexes).c_str()) +
                        ", which is not an index file: it is left as it is";
            }
        Problem(io, text);
        // Puts the first failure's code back for the caller, whatever the second opening and the
        // printing left behind.
        os::SetLastError(code);
    }
    return table;
}

DTable &Engine(Table &table) { return static_cast<DTable &>(table); }

// Exceptions of other types than the three caught here pass on to the caller. The bool one carries
// no cause, so its message takes it from the last error.
int Guarded(Console &io, const std::string &file, const std::function<int()> &body) {
    try {
        return body();
    } catch (const IndexCorrupted &e) {
        return Problem(io, file + ": " + e.Message() + " (run `ktbl rebuild " + file + "`)");
    } catch (const VantorException &e) {
        return Problem(io, file + ": " + e.Message());
    } catch (bool) {
        // The file layer's I/O failure.
        return Problem(io, file + ": the file could not be read or written: " + DescribeCode(os::LastError()));
    }
}

int Problem(Console &io, const std::string &text) {
    io.err << "ktbl: " << text << "\n";
    io.err.flush();
    return kExitProblem;
}

} // namespace ktbltool
