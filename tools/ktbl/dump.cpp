// ktbl dump: records as CSV, in physical order or in an index's order, optionally over a range of its first key
// field.
#include "tables/dtable.h"
#include "tables/record_bulk.h"
#include "tools/ktbl/commands.h"
#include "tools/ktbl/csv.h"
#include "tools/ktbl/index_order.h"
#include "tools/ktbl/progress.h"
#include "tools/ktbl/session.h"
#include "tools/ktbl/value_text.h"

namespace ktbltool {
namespace {

void WriteHeader(std::ostream &out, Table &table) {
    std::vector<std::string> names;
    Table::FieldsCollection *fields = table.Fields();
    for (uint32_t i = 1; i <= fields->Count(); ++i)
        names.push_back(fields->Item(i)->Name().c_str());
    WriteCsvRecord(out, names);
}

void WriteRecord(std::ostream &out, Table::Record &record, bool engineText) {
    std::vector<std::string> values;
    Table::FieldsCollection *fields = record.Fields();
    for (uint32_t i = 1; i <= fields->Count(); ++i)
        values.push_back(ValueText(*fields->Item(i), engineText));
    WriteCsvRecord(out, values);
}

int DumpPhysical(Console &io, Table &table, const DumpOptions &o) {
    WriteHeader(io.out, table);
    uint64_t written = 0;
    iref<RecordScan> scan = ScanRecords(table.Records());
    // The limit is tested after the fetch: with a limit of 2, a third record is read but not
    // written.
    for (Table::Record *r = scan->Next(); r && (!o.hasLimit || written < o.limit); r = scan->Next()) {
        WriteRecord(io.out, *r, o.engineText);
        ++written;
    }
    return kExitOk;
}

int DumpIndexed(Console &io, Table &table, const DumpOptions &o) {
    IndexOrder order(table, o.index);
    if (!order.Valid())
        return Problem(io, o.file + ": " + order.Error());
    uint32_t count = order.Count(), records = table.Records()->Count();
    // An index with missing or surplus entries would give a dump that looks complete and is not,
    // so differing counts are refused before any output.
    if (count != records)
        return Problem(io, o.file + ": index " + order.Name() + " holds " + std::to_string(count) + " entries for " +
                               std::to_string(records) + " records: it is out of step with the table (`ktbl check " +
                               o.file + "` tells more; run `ktbl rebuild " + o.file + "`)");
    // Positions count from 1 and `end` is one past the last: 5 entries give 1 and 6.
    uint32_t first = 1, end = count + 1;
    iref<Table::Record> bound;
    if (o.hasFrom) {
        if (!order.MakeBound(o.from, &bound))
            return Problem(io, o.file + ": --from: " + order.Error());
        // Only the position found is kept, so `bound` can be used again for --to.
        first = order.Search(bound.Get(), false);
    }
    if (o.hasTo) {
        if (!order.MakeBound(o.to, &bound))
            return Problem(io, o.file + ": --to: " + order.Error());
        end = order.Search(bound.Get(), true);
    }
    // Written after both bounds are resolved, so a bad --from or --to leaves the output empty.
    WriteHeader(io.out, table);
    uint64_t written = 0;
    // The positions are unsigned. When --from lies past --to, `end - first` could wrap to a huge
    // total, so the work is given as 0; the loop then writes nothing and only the header appears.
    ProgressBar progress(io.err, end > first ? end - first : 0, true);
    iref<RecordScan> scan = order.Scan(first, end);
    for (uint32_t p = first; p < end && (!o.hasLimit || written < o.limit); ++p) {
        progress.Update(p - first);
        Table::Record *r = scan->Next();
        // The range promised a record here, so a null is a failure and not the end. Rows already
        // written stay in the output.
        if (!r)
            return Problem(io, o.file + ": index " + order.Name() + ": record at position " + std::to_string(p) +
                                   " cannot be read");
        WriteRecord(io.out, *r, o.engineText);
        ++written;
    }
    return kExitOk;
}

} // namespace

int Dump(Console &io, const DumpOptions &options) {
    iref<Table> table = OpenTableOrSay(io, options.file, ReadFlags());
    if (!table)
        return kExitProblem;
    return Guarded(io, options.file, [&] {
        // An empty index name selects physical order. The flush is done inside the guarded call,
        // while the table is still open.
        int rc = options.index.empty() ? DumpPhysical(io, *table, options) : DumpIndexed(io, *table, options);
        io.out.flush();
        return rc;
    });
}

} // namespace ktbltool
