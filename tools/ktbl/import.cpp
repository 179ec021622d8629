// ktbl import: CSV rows appended to a table, all of them or none. Every row is converted and checked first; only
// then are the rows stored, and a store that still fails removes again what this import appended.
#include "appframe/vtfile/fileexceptions.h"
#include "platform/os/console.h"
#include "platform/os/os.h"
#include "tables/dtable.h"
#include "tables/dtable_fields.h"
#include "tables/dtable_indexes.h"
#include "tables/dtable_records.h"
#include "tables/ktbl.h"
#include "tables/record_bulk.h"
#include "tools/ktbl/commands.h"
#include "tools/ktbl/csv.h"
#include "tools/ktbl/engine_codes.h"
#include "tools/ktbl/index_order.h"
#include "tools/ktbl/progress.h"
#include "tools/ktbl/schema.h"
#include "tools/ktbl/session.h"
#include "tools/ktbl/text_encoding.h"
#include "tools/ktbl/value_text.h"

#include <algorithm>
#include <fstream>

namespace ktbltool {
namespace {

std::string Plural(uint64_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A CSV column that goes to a table field.
struct Column {
    size_t value;      // its place in a row
    uint32_t ordinal;  // the field's
    std::string label; // "age (integer, 4 bytes)"
    uint32_t type;
    uint32_t length;
};

// The header's columns matched to the table's fields. False with `problem` set.
bool MatchColumns(Table &table, const std::vector<std::string> &header, const ImportOptions &o,
                  std::vector<Column> *columns, std::string *problem) {
    Table::FieldsCollection *fields = table.Fields();
    const DTable::FieldLayout &layout = Engine(table).Layout();
    std::string names;
    for (uint32_t i = 1; i <= fields->Count(); ++i)
        names += std::string(i > 1 ? ", " : "") + fields->Item(i)->Name().c_str();
    for (const std::string &wanted : o.columns)
        if (std::find(header.begin(), header.end(), wanted) == header.end()) {
            *problem = "--columns names \"" + wanted + "\", which is not in the header";
            return false;
        }
    for (size_t c = 0; c < header.size(); ++c) {
        const std::string &name = header[c];
        if (!o.columns.empty() && std::find(o.columns.begin(), o.columns.end(), name) == o.columns.end())
            continue;
        uint32_t found = 0;
        for (uint32_t i = 1; i <= fields->Count() && !found; ++i)
            if (name == fields->Item(i)->Name().c_str())
                found = i;
        if (!found) {
            *problem = "no field named " + Excerpt(name) + " in the table (its fields: " + names +
                       (o.columns.empty() ? "; --columns imports some columns only)" : ")");
            return false;
        }
        for (const Column &other : *columns)
            if (other.ordinal == found) {
                *problem = "the field \"" + name + "\" is named twice";
                return false;
            }
        const KTBL_FieldDesc &d = layout.Descriptor(found - 1);
        columns->push_back(
            {c, found, name + " (" + TypeName(d) + ", " + Plural(d.length, "byte", "bytes") + ")", d.type, d.length});
    }
    if (columns->empty()) {
        *problem = "no column to import";
        return false;
    }
    return true;
}

// Converts rows into the fields of one record, exactly or as the options allow.
class RowConverter {
  public:
    RowConverter(const ImportOptions &o, size_t width, Encoding from, Encoding to)
        : o(o), width(width), from(from), to(to) {
        rules.truncate = o.truncate;
        rules.lenient = o.lenient;
    }

    // Binds the columns to `record`'s fields when it is not the record of the last call.
    void Bind(Table::Record *record, const std::vector<Column> &columns) {
        if (record == bound)
            return;
        bound = record;
        handles.clear();
        fields.clear();
        for (const Column &c : columns) {
            handles.push_back(record->Fields()->Item(c.ordinal));
            fields.push_back(static_cast<DTable::Field *>(handles.back().Get()));
        }
    }

    // Sets the bound record's fields from `row`. False with `problem` naming the field and the value.
    bool Convert(std::vector<std::string> &row, const std::vector<Column> &columns, std::string *problem) {
        if (row.size() > width) {
            *problem = std::to_string(row.size()) + " values for the header's " + std::to_string(width);
            return false;
        }
        if (row.size() < width) {
            if (!o.shortRowsEmpty) {
                *problem = std::to_string(row.size()) + " values for the header's " + std::to_string(width) +
                           " (--short-rows empty takes the missing ones as empty)";
                return false;
            }
            row.resize(width);
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            const Column &c = columns[i];
            const std::string &given = row[c.value];
            const std::string *value = &given;
            std::string what;
            if (c.type == ktbl::kText && !Recoded(given, &what))
                value = nullptr;
            else if (c.type == ktbl::kText) {
                // A UTF-8 text is cut between characters, never inside one.
                if (o.truncate && to == Encoding::Utf8 && recoded.size() > c.length) {
                    size_t cut = c.length;
                    while (cut > 0 && (static_cast<unsigned char>(recoded[cut]) & 0xC0) == 0x80)
                        --cut;
                    recoded.resize(cut);
                }
                value = &recoded;
            } else if (given.empty() && c.type == ktbl::kNumber) {
                if (o.hasEmpty)
                    value = &o.empty;
                else if (!o.lenient) {
                    value = nullptr;
                    what = "is empty, and the field holds numbers (--empty VALUE stores VALUE for an empty number)";
                }
            }
            if (!value || !StoreValue(*fields[i], *value, rules, &what)) {
                *problem = "field " + c.label + ": " + Excerpt(value ? *value : given) + " " + what;
                return false;
            }
        }
        return true;
    }

  private:
    bool Recoded(const std::string &text, std::string *problem) {
        if (Recode(text, from, to, &recoded))
            return true;
        // Which side refused it: the text read, or the table's encoding.
        std::string checked;
        if (!Recode(text, from, from, &checked))
            *problem = std::string("is not valid ") + EncodingName(from) + " text (--encoding)";
        else
            *problem = std::string("holds characters that ") + EncodingName(to) + " cannot write";
        return false;
    }

    const ImportOptions &o;
    size_t width;
    Encoding from, to;
    ConversionRules rules;
    std::string recoded;
    Table::Record *bound = nullptr;
    std::vector<iref<Table::Field>> handles;
    std::vector<DTable::Field *> fields;
};

// Removes the records after the first `keep`, the last first, which moves no other record. Returns how many of
// them are still there.
uint32_t RemoveAppended(Table &table, uint32_t keep) {
    try {
        Table::RecordsCollection *records = table.Records();
        for (uint32_t n = records->Count(); n > keep; n = records->Count()) {
            iref<Table::Record> last = records->Item(n);
            if (!last || !last->Remove())
                return n - keep;
        }
        return 0;
    } catch (...) {
        try {
            uint32_t n = table.Records()->Count();
            return n > keep ? n - keep : 0;
        } catch (...) {
            return 1;
        }
    }
}

// The end of a message after a store failed and the appended records were taken out again (or not).
std::string AfterRollback(uint32_t left, const ImportOptions &o, bool indexDamaged) {
    if (left == 0)
        return "; what this import had stored is removed again: nothing imported" +
               (indexDamaged ? "; run `ktbl rebuild " + o.tableName + "`" : std::string());
    return "; " + Plural(left, "record", "records") + " of this import could not be removed again (the last ones " +
           "of the table): run `ktbl " + (indexDamaged ? "rebuild " : "check ") + o.tableName + "`";
}

} // namespace

int ImportRows(Console &io, Table &table, std::istream &csv, const std::string &csvName, uint64_t progressSize,
               const ImportOptions &o) {
    Encoding from = Encoding::Bytes, to = Encoding::Bytes;
    if (!EncodingByName(o.encoding, &from) ||
        !EncodingByName(o.tableEncoding.empty() ? o.encoding : o.tableEncoding, &to)) {
        Problem(io, "unknown encoding: use utf-8, windows-1252 or bytes");
        return kExitUsage;
    }
    const std::streampos start = csv.tellg();
    CsvReader reader(csv);
    std::vector<std::string> header, row;
    if (!reader.Next(header))
        return Problem(io, csvName + ":" + std::to_string(reader.Line()) + ": " +
                               (reader.Failed() ? reader.Error() : std::string("no header row")) +
                               "; nothing imported");
    std::vector<Column> columns;
    std::string problem;
    if (!MatchColumns(table, header, o, &columns, &problem))
        return Problem(io, csvName + ":1: " + problem + "; nothing imported");
    DTable &engine = Engine(table);
    if (engine.HasIndexes() && !engine.IndexesOfTable().HasFile())
        return Problem(io, csvName +
                               ": the table's index file cannot be used, so its indexes could not be kept in "
                               "step: run `ktbl rebuild " +
                               o.tableName + "` (it re-creates it); nothing imported");
    // Stores follow the trees only along their own paths; damage elsewhere would be built upon unseen.
    if (engine.HasIndexes()) {
        try {
            table.Indexes()->Check();
        } catch (const IndexCorrupted &e) {
            return Problem(io, csvName + ": the table's index file is damaged (" + e.Message() +
                                   "; `ktbl check` names the damage): nothing imported; run `ktbl rebuild " +
                                   o.tableName + "`");
        }
    }

    ProgressBar progress(io.err, o.dryRun ? progressSize : 2 * progressSize);
    RowConverter converter(o, header.size(), from, to);
    // Every row converted into a record that is never stored.
    iref<Table::Record> scratch = table.Records()->Blank();
    if (!scratch)
        return Problem(io, csvName + ": no memory for a record; nothing imported");
    converter.Bind(scratch.Get(), columns);
    uint64_t rows = 0, problems = 0;
    while (reader.Next(row)) {
        ++rows;
        if (!converter.Convert(row, columns, &problem)) {
            progress.Clear();
            if (++problems <= o.problemLimit)
                Problem(io, csvName + ":" + std::to_string(reader.Line()) + ": " + problem);
            if (!o.dryRun)
                break;
        }
        progress.Update(reader.Consumed());
    }
    progress.Clear();
    if (reader.Failed() && ++problems <= o.problemLimit)
        Problem(io, csvName + ":" + std::to_string(reader.Line()) + ": " + reader.Error());
    if (o.dryRun) {
        if (problems > o.problemLimit)
            Problem(io, "... and " + Plural(problems - o.problemLimit, "more problem", "more problems"));
        if (problems)
            return Problem(io, csvName + ": " + Plural(problems, "problem", "problems") + " in " +
                                   Plural(rows, "row", "rows") + "; nothing stored (a dry run)");
        io.out << "would import " << Plural(rows, "row", "rows") << " (a dry run: nothing stored)\n";
        return kExitOk;
    }
    if (problems)
        return Problem(io, csvName + ": nothing imported");

    // Every row holds: now they are stored, read a second time.
    csv.clear();
    csv.seekg(start);
    CsvReader again(csv);
    if (!csv || !again.Next(header))
        return Problem(io, csvName + ": cannot read the file a second time; nothing imported");
    const uint32_t before = table.Records()->Count();
    std::string failure;
    bool indexDamaged = false;
    try {
        // The whole file is one piece of work: its rows go in with few writes and the trees are built from their
        // sorted keys (record by record only where the engine cannot do that).
        iref<RecordAppender> appender = AppendRecordsInBulk(table.Records());
        while (failure.empty() && again.Next(row)) {
            std::string where = csvName + ":" + std::to_string(again.Line()) + ": ";
            Table::Record *record = appender->Row();
            if (!record) {
                failure = where + "no new record: " + DescribeCode(os::LastError());
                break;
            }
            converter.Bind(record, columns);
            if (!converter.Convert(row, columns, &problem))
                failure = where + problem + " (the file changed while it was imported)";
            else if (!appender->Add())
                failure = where + "the engine refused the record: " + DescribeCode(LastRecordError());
            progress.Update(progressSize + again.Consumed());
        }
        if (failure.empty() && again.Failed())
            failure = csvName + ":" + std::to_string(again.Line()) + ": " + again.Error() +
                      " (the file changed while it was imported)";
        if (failure.empty() && !appender->Finish())
            failure = csvName + ": the last rows could not be written: " + DescribeCode(LastRecordError());
    } catch (const IndexCorrupted &e) {
        failure = o.tableName + ": " + e.Message();
        indexDamaged = true;
    } catch (const VantorException &e) {
        failure = o.tableName + ": " + e.Message();
    } catch (bool) {
        failure = o.tableName + ": the file could not be read or written: " + DescribeCode(os::LastError());
    }
    progress.Clear();
    if (!failure.empty())
        return Problem(io, failure + AfterRollback(RemoveAppended(table, before), o, indexDamaged));
    uint64_t stored = table.Records()->Count() - before;

    io.out << "imported " << Plural(stored, "row", "rows") << "\n";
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
                                 " records: this engine did not keep it in step (run `ktbl rebuild " + o.tableName +
                                 "`)");
    }
    return rc;
}

int Import(Console &io, const std::string &file, const std::string &csvFile, ImportOptions options) {
    std::ifstream csv(csvFile, std::ios::binary);
    if (!csv)
        return Problem(io, csvFile + ": cannot read the file");
    csv.seekg(0, std::ios::end);
    std::streamoff end = csv.tellg();
    csv.seekg(0, std::ios::beg);
    uint64_t size = end > 0 ? static_cast<uint64_t>(end) : 0; // the bar itself decides whether it is shown
    // The table is the import's alone while it runs: no reader sees part of it, and no other writer's rows come
    // after the ones a failed import takes out again.
    iref<Table> table = OpenTableOrSay(io, file, options.dryRun ? ReadFlags() : WriteFlags() | ktbl::kExclusive);
    if (!table)
        return Problem(io, file + ": nothing imported" +
                               (os::LastError() == os::error::SharingViolation
                                    ? " (the import needs the table to itself: close the programs using it)"
                                    : std::string()));
    options.tableName = file;
    return Guarded(io, file, [&] { return ImportRows(io, *table, csv, csvFile, size, options); });
}

} // namespace ktbltool
