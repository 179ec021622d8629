// ktbl stars export / import: constellations to and from XYZ text. Import saves through the viewer's own save (its
// structure and its safe replacement of the file) with each coordinate's double stored as it was read; export
// prints the stored coordinates (fields 201, 202 and 203) in the shortest text that reads back to them, so the two
// give each other's values back exactly. The viewer itself truncates every coordinate to an integer when it loads.
#include "tables/dtable_fields.h"
#include "tables/record_bulk.h"
#include "tools/ktbl/commands.h"
#include "tools/ktbl/session.h"
#include "tools/ktbl/value_text.h"
#include "tools/ktbl/xyz.h"
#include "view/constellationfile.h"

#include <cstring>
#include <fstream>

namespace ktbltool {
namespace {

constexpr uint32_t kCoordinateIds[3] = {201, 202, 203};

// The value's 8 bytes in an 8-byte real field; the engine's text otherwise (any other field the file may have).
bool WriteExactly(Table::Field &field, double value) {
    auto *engine = dynamic_cast<DTable::Field *>(&field);
    if (engine && engine->Type() == ktbl::kNumber && !(engine->Options() & ktbl::kNumberInteger) &&
        engine->Length() == 8 && engine->Data()) {
        std::memcpy(engine->Data(), &value, 8);
        return true;
    }
    return field.SetText(ShortestText(value).c_str());
}

} // namespace

int StarsExport(Console &io, const std::string &file, const std::string &xyzFile, bool engineText) {
    iref<Table> table = OpenTableOrSay(io, file, ReadFlags());
    if (!table)
        return kExitProblem;
    for (uint32_t id : kCoordinateIds)
        if (!table->Fields()->ItemById(id))
            return Problem(io, file + ": not a constellation: it has no field with the id " + std::to_string(id));
    std::ofstream target;
    if (!xyzFile.empty()) {
        target.open(xyzFile, std::ios::binary | std::ios::trunc);
        if (!target)
            return Problem(io, xyzFile + ": cannot write the file");
    }
    std::ostream &out = xyzFile.empty() ? io.out : target;
    int rc = Guarded(io, file, [&] {
        iref<RecordScan> scan = ScanRecords(table->Records());
        Table::Record *bound = nullptr;
        iref<Table::Field> fields[3];
        for (Table::Record *r = scan->Next(); r; r = scan->Next()) {
            if (r != bound) {
                bound = r;
                for (int i = 0; i < 3; ++i)
                    fields[i] = r->Fields()->ItemById(kCoordinateIds[i]);
            }
            out << ValueText(*fields[0], engineText) << ' ' << ValueText(*fields[1], engineText) << ' '
                << ValueText(*fields[2], engineText) << '\n';
        }
        return kExitOk;
    });
    out.flush();
    if (rc == kExitOk && !out)
        return Problem(io, (xyzFile.empty() ? std::string("standard output") : xyzFile) + ": write failed");
    return rc;
}

int StarsImport(Console &io, const std::string &xyzFile, const std::string &file) {
    std::ifstream in(xyzFile, std::ios::binary);
    if (!in)
        return Problem(io, xyzFile + ": cannot read the file");
    ivec<StarPoint> stars;
    uint64_t line = 0;
    std::string error;
    if (!ReadXyz(in, stars, &line, &error))
        return Problem(io, xyzFile + ":" + std::to_string(line) + ": " + error + "; nothing written");
    if (!SaveConstellation(nullptr, file.c_str(), stars, WriteExactly)) // its own message is on the error stream
        return kExitProblem;
    io.out << stars.Count() << " stars written to " << file << "\n";
    return kExitOk;
}

} // namespace ktbltool
