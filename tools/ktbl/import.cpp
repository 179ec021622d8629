// ktbl import: CSV rows appended through the engine's text conversion and Store.
#include "platform/os/console.h"
#include "tables/dtable.h"
#include "tables/dtable_fields.h"
#include "tables/dtable_indexes.h"
#include "tables/dtable_records.h"
#include "tables/record_bulk.h"
#include "tools/ktbl/commands.h"
#include "tools/ktbl/csv.h"
#include "tools/ktbl/engine_codes.h"
#include "tools/ktbl/index_order.h"
#include "tools/ktbl/schema.h"
#include "tools/ktbl/session.h"

#include <fstream>

namespace ktbltool {
namespace {

// Inputs below this size are read without a progress bar.
constexpr uint64_t kProgressThreshold = 1 << 20;

class ProgressBar {
  public:
    ProgressBar(std::ostream &err, uint64_t total) : err(err), total(total) {}
    ~ProgressBar() {
        if (shown)
            err << "\n";
    }
    void Update(uint64_t done) {
        if (total == 0)
            return;
        int percent = static_cast<int>(done * 100 / total);
        if (percent == last)
            return;
        last = percent;
        shown = true;
        int filled = percent * 40 / 100;
        err << "\r[" << std::string(filled, '#') << std::string(40 - filled, '.') << "] " << percent << "%";
        err.flush();
    }

  private:
    std::ostream &err;
    uint64_t total;
    int last = -1;
    bool shown = false;
};

std::string Stored(uint64_t rows) {
    return rows == 1 ? "; the 1 row before it is stored"
                     : "; the " + std::to_string(rows) + " rows before it are stored";
}

std::string FieldKind(Table &table, uint32_t ordinal) {
    const KTBL_FieldDesc &d = Engine(table).Layout().Descriptor(ordinal - 1);
    return "field of type " + TypeName(d) + ", length " + std::to_string(d.length);
}

} // namespace

int ImportRows(Console &io, Table &table, std::istream &csv, const std::string &csvName, uint64_t progressSize) {
    CsvReader reader(csv);
    std::vector<std::string> header, row;
    if (!reader.Next(header))
        return Problem(io, csvName + ":" + std::to_string(reader.Line()) + ": " +
                               (reader.Failed() ? reader.Error() : std::string("no header row")));
    std::vector<uint32_t> ordinals; // the table field of each column
    Table::FieldsCollection *fields = table.Fields();
    for (const std::string &name : header) {
        uint32_t found = 0;
        for (uint32_t i = 1; i <= fields->Count() && !found; ++i)
            if (name == fields->Item(i)->Name().c_str())
                found = i;
        if (!found)
            return Problem(io, csvName + ":1: no field named \"" + name + "\" in the table");
        for (uint32_t o : ordinals)
            if (o == found)
                return Problem(io, csvName + ":1: the field \"" + name + "\" is named twice");
        ordinals.push_back(found);
    }
    DTable &engine = Engine(table);
    if (engine.HasIndexes() && !engine.IndexesOfTable().HasFile())
        return Problem(io, csvName + ": the table's index file cannot be used, so its indexes could not be kept in "
                                     "step (ktbl rebuild re-creates it)");

    ProgressBar progress(io.err, progressSize);
    // Whole chunks of rows with one write where the table allows it (no indexes); record by record otherwise.
    iref<RecordAppender> appender = AppendRecords(table.Records());
    Table::Record *bound = nullptr;
    std::vector<iref<Table::Field>> columns;
    while (reader.Next(row)) {
        std::string where = csvName + ":" + std::to_string(reader.Line()) + ": ";
        if (row.size() != header.size()) {
            appender->Finish();
            return Problem(io, where + std::to_string(row.size()) + " values for " + std::to_string(header.size()) +
                                   " fields" + Stored(appender->Stored()));
        }
        Table::Record *record = appender->Row();
        if (!record)
            return Problem(io, where + "no new record" + Stored(appender->Stored()));
        if (record != bound) {
            bound = record;
            columns.clear();
            for (uint32_t ordinal : ordinals)
                columns.push_back(record->Fields()->Item(ordinal));
        }
        for (size_t c = 0; c < row.size(); ++c) {
            std::string problem;
            if (row[c].find('\0') != std::string::npos)
                problem = "field " + header[c] + ": the value holds a NUL byte";
            else if (!columns[c]->SetText(row[c].c_str()))
                problem = "field " + header[c] + ": \"" + row[c] + "\" does not convert to this " +
                          FieldKind(table, ordinals[c]);
            if (!problem.empty()) {
                appender->Finish();
                return Problem(io, where + problem + Stored(appender->Stored()));
            }
        }
        if (!appender->Add())
            return Problem(io, where + "the engine refused the record: " + DescribeCode(LastRecordError()) +
                                   Stored(appender->Stored()));
        progress.Update(reader.Consumed());
    }
    if (reader.Failed()) {
        appender->Finish();
        return Problem(io, csvName + ":" + std::to_string(reader.Line()) + ": " + reader.Error() +
                               Stored(appender->Stored()));
    }
    if (!appender->Finish())
        return Problem(io, csvName + ": the last rows could not be written: " + DescribeCode(LastRecordError()) +
                               Stored(appender->Stored()));
    uint64_t stored = appender->Stored();
    progress.Update(progressSize);

    io.out << "imported " << stored << (stored == 1 ? " row\n" : " rows\n");
    // An engine that stores rows without entering them into the trees leaves the indexes behind. Counted under
    // the index file's lock, which every store holds from its row to its last index item: other writers' rows
    // and items are then counted alike.
    iref<DTable::IndexesCollection::IndexFile::HdrRef> settled = engine.IndexesOfTable().LockFile(false);
    uint32_t records = table.Records()->Count();
    int rc = kExitOk;
    for (uint32_t i = 0; i < engine.IndexesOfTable().IndexCount(); ++i) {
        IndexOrder order(table, i);
        if (order.Valid() && order.Count() != records)
            rc = Problem(io, "index " + order.Name() + " holds " + std::to_string(order.Count()) + " entries for " +
                                 std::to_string(records) +
                                 " records: this engine did not keep it in step (ktbl rebuild rebuilds it)");
    }
    return rc;
}

int Import(Console &io, const std::string &file, const std::string &csvFile) {
    std::ifstream csv(csvFile, std::ios::binary);
    if (!csv)
        return Problem(io, csvFile + ": cannot read the file");
    uint64_t size = 0;
    if (os::IsTerminal(stderr)) {
        csv.seekg(0, std::ios::end);
        std::streamoff end = csv.tellg();
        csv.seekg(0, std::ios::beg);
        if (end > 0 && static_cast<uint64_t>(end) >= kProgressThreshold)
            size = static_cast<uint64_t>(end);
    }
    iref<Table> table = OpenTableOrSay(io, file, WriteFlags());
    if (!table)
        return kExitProblem;
    return Guarded(io, file, [&] { return ImportRows(io, *table, csv, csvFile, size); });
}

} // namespace ktbltool
