#include "tools/ktbl/session.h"

#include "appframe/vtfile/fileexceptions.h"
#include "platform/os/os.h"
#include "tables/dtable.h"
#include "tables/ktbl.h"
#include "tools/ktbl/engine_codes.h"

namespace ktbltool {

uint32_t ReadFlags() { return ktbl::kNoUser | ktbl::kReadOnly; }
uint32_t WriteFlags() { return ktbl::kNoUser; }

iref<Table> OpenTableOrSay(Console &io, const std::string &file, uint32_t flags, uint32_t *openCode) {
    os::SetLastError(0);
    iref<Table> table = OpenTable(nullptr, file.c_str(), flags);
    if (openCode)
        *openCode = os::LastError();
    if (!table)
        Problem(io, file + ": cannot open the table: " + DescribeCode(os::LastError()));
    return table;
}

DTable &Engine(Table &table) { return static_cast<DTable &>(table); }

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
