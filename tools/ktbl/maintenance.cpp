// ktbl check and ktbl rebuild.
#include "appframe/vtfile/fileexceptions.h"
#include "platform/os/console.h"
#include "platform/os/os.h"
#include "tables/dtable.h"
#include "tables/dtable_index.h"
#include "tables/dtable_indexes.h"
#include "tables/index_page_ledger.h"
#include "tables/ktbl.h"
#include "tables/record_bulk.h"
#include "tools/ktbl/commands.h"
#include "tools/ktbl/engine_codes.h"
#include "tools/ktbl/index_order.h"
#include "tools/ktbl/progress.h"
#include "tools/ktbl/session.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace ktbltool {
namespace {

// Each kind of finding is listed this many times per index, then counted.
constexpr uint64_t kListed = 20;

// Prints each finding as it comes and keeps the total that Check turns into its closing line and
// exit code. The total also includes findings that were not printed.
class Findings {
  public:
    Findings(Console &io, const std::string &file) : io(io), file(file) {}
    void Add(const std::string &text) {
        ++count;
        io.out << file << ": " << text << "\n";
    }
    // One of many findings of a kind: the first kListed are listed.
    void AddListed(uint64_t &seen, const std::string &text) {
        // The caller owns `seen`, one counter for each kind of finding and index. The 25th finding
        // of a kind prints nothing but still raises the total.
        if (++seen <= kListed)
            Add(text);
        else
            ++count;
    }
    // Call this once after the loops, with the final counter: 25 prints "... and 5 more", 20 or
    // fewer print nothing. The total stays as it is, because AddListed has already counted the
    // unlisted ones.
    void Summarise(uint64_t seen, const std::string &what) {
        if (seen > kListed)
            io.out << file << ": ... and " << seen - kListed << " more " << what << "\n";
    }
    uint64_t Count() const { return count; }

  private:
    Console &io;
    std::string file;
    uint64_t count = 0;
};

// Records that repeat a key of a unique index, found from the rows themselves (the tree may be wrong): each
// group of records with one key, in record order.
struct Repeated {
    std::string index, key;
    std::vector<uint32_t> records;
};

std::string KeyText(DTable::IndexesCollection::Index &index, uint32_t record) {
    std::ostringstream out;
    index.PrintItem(out, record);
    std::string text = out.str();
    size_t colon = text.find("}: ");
    return colon == std::string::npos ? text : text.substr(colon + 3);
}

std::vector<Repeated> RepeatedKeys(Table &table) {
    DTable &engine = Engine(table);
    DTable::IndexesCollection &indexes = engine.IndexesOfTable();
    std::vector<std::vector<uint8_t>> rows(1);
    iref<RecordScan> scan = ScanRecords(table.Records());
    const uint32_t r = engine.RecordLength();
    for (Table::Record *row = scan->Next(); row; row = scan->Next()) {
        const uint8_t *bytes = static_cast<DTable::Record *>(row)->Buffer().Data();
        rows.emplace_back(bytes, bytes + r);
    }
    std::vector<Repeated> found;
    for (uint32_t i = 0; i < indexes.IndexCount(); ++i) {
        DTable::IndexesCollection::Index &index = indexes.IndexAt(i);
        if (!index.IsUnique())
            continue;
        uint32_t fields = index.KeyFieldCount();
        std::vector<uint32_t> order;
        for (uint32_t n = 1; n < rows.size(); ++n)
            order.push_back(n);
        auto compare = [&](uint32_t a, uint32_t b) {
            return index.CompareRows(rows[a].data(), rows[b].data(), fields);
        };
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return compare(a, b) < 0; });
        for (size_t j = 0; j < order.size();) {
            size_t k = j + 1;
            while (k < order.size() && compare(order[j], order[k]) == 0)
                ++k;
            if (k - j > 1) {
                Repeated group{index.Name().c_str(), KeyText(index, order[j]), {}};
                group.records.assign(order.begin() + static_cast<std::ptrdiff_t>(j),
                                     order.begin() + static_cast<std::ptrdiff_t>(k));
                std::sort(group.records.begin(), group.records.end());
                found.push_back(group);
            }
            j = k;
        }
    }
    return found;
}

std::string RecordList(const std::vector<uint32_t> &records) {
    std::string text;
    for (uint32_t n : records)
        text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text;
}

void CheckRecords(Table &table, Findings &findings, ProgressBar &progress) {
    uint32_t count = table.Records()->Count();
    uint64_t walked = 0;
    // Whole chunks of rows under one lock each: a row that cannot be read ends the scan as it ends a walk.
    iref<RecordScan> scan = ScanRecords(table.Records());
    while (scan->Next())
        progress.Update(++walked);
    if (walked != count)
        findings.Add("the table counts " + std::to_string(count) + " records but " + std::to_string(walked) +
                     " could be read");
}

// The index's entries against the table's records: each record once, no record the table lacks.
void CompareIndex(Table &table, uint32_t ordinal, Findings &findings, ProgressBar &progress, uint64_t &done) {
    IndexOrder order(table, ordinal);
    uint32_t records = table.Records()->Count();
    uint32_t entries = order.Count();
    std::string name = "index " + order.Name() + ": ";
    if (entries != records)
        findings.Add(name + "holds " + std::to_string(entries) + " entries for " + std::to_string(records) +
                     " records");
    std::vector<uint8_t> seen(static_cast<size_t>(records) + 1, 0);
    uint64_t foreign = 0, twice = 0, missing = 0;
    std::vector<uint32_t> run; // the items from position runFirst on, a leaf's at a time
    uint32_t runFirst = 1;
    for (uint32_t p = 1; p <= entries; ++p) {
        progress.Update(++done);
        if (p - runFirst >= run.size()) {
            run = order.Items(p, entries - p + 1);
            runFirst = p;
        }
        uint32_t item = run.empty() ? order.ItemAt(p) : run[p - runFirst];
        if (item == 0 || item > records)
            findings.AddListed(foreign, name + "position " + std::to_string(p) + " names record " +
                                            std::to_string(item) + ", which the table does not have");
        else if (seen[item]++)
            findings.AddListed(twice, name + "lists record " + std::to_string(item) + " twice");
    }
    for (uint32_t n = 1; n <= records; ++n)
        if (!seen[n])
            findings.AddListed(missing, name + "misses record " + std::to_string(n));
    findings.Summarise(foreign, "entries naming missing records");
    findings.Summarise(twice, "records listed twice");
    findings.Summarise(missing, "records missed");
}

// After a tree check failed: the positions whose records are not in the index's order (each key after the one
// before; in a non-unique index equal keys by record number), named one by one.
void NameDisorder(DTable::IndexesCollection::Index &index, const std::string &name, Findings &findings) {
    uint64_t named = 0;
    try {
        uint32_t count = index.ItemCount(), before = kx::kNoItem;
        iref<Table::Record> previous;
        for (uint32_t p = 1; p <= count; ++p) {
            uint32_t item = index.ItemAt(p);
            if (item == kx::kNoItem)
                break;
            iref<Table::Record> record = index.RecordOf(item);
            if (previous) {
                int c = index.CompareRecords(previous.Get(), record.Get(), DTable::IndexesCollection::Index::kToTheEnd);
                if (c == 0 && !index.IsUnique())
                    c = before < item ? -1 : before > item ? 1 : 0;
                if (c >= 0)
                    findings.AddListed(
                        named, name + "positions " + std::to_string(p - 1) + " and " + std::to_string(p) +
                                   (before == item ? " both hold record " + std::to_string(item)
                                                   : " are out of key order (records " + std::to_string(before) +
                                                         " and " + std::to_string(item) + ")"));
            }
            previous = record;
            before = item;
        }
    } catch (const IndexCorrupted &) {
        // A position naming a record the table lacks: the tree check's finding says enough.
    }
    findings.Summarise(named, "positions out of order");
}

void CheckIndexes(Table &table, uint32_t openCode, Findings &findings, ProgressBar &progress) {
    DTable &engine = Engine(table);
    DTable::IndexesCollection &indexes = engine.IndexesOfTable();
    if (!engine.HasIndexes())
        return;
    if (!indexes.HasFile()) {
        findings.Add("the index file cannot be used" + (openCode ? ": " + DescribeCode(openCode) : std::string()) +
                     " (ktbl rebuild re-creates it)");
        return;
    }
    if (indexes.IndexCount() != engine.Structure().indexes.size())
        findings.Add("the index file holds " + std::to_string(indexes.IndexCount()) + " of the table's " +
                     std::to_string(engine.Structure().indexes.size()) + " indexes");
    iref<DTable::IndexesCollection::IndexFile::HdrRef> lock;
    try {
        lock = indexes.LockFile(false);
    } catch (const IndexCorrupted &) {
        // The maintenance mark: a store, erase or rebuild was cut off. check reads; it does not mend.
        findings.Add("the index file was left in the middle of a change by a process that ended: the next program "
                     "that opens the table for writing rebuilds it (or run `ktbl rebuild " +
                     std::string(engine.File().Path().c_str()) + "`)");
        return;
    }
    if (!lock || !lock->Succeeded()) {
        findings.Add("the index file cannot be locked: " + DescribeCode(os::LastError()));
        return;
    }
    uint64_t done = table.Records()->Count(); // the records' walk came first
    // The keys compared from the rows read once, when they fit in memory (no store changes them while the lock
    // is held); otherwise each comparison reads its rows.
    std::vector<uint8_t> rows;
    bool held = indexes.ReadRows(rows, 0);
    uint32_t heldCount = held ? static_cast<uint32_t>(rows.size() / engine.RecordLength()) : 0;
    // One walk over every tree, so that a page two trees share is seen; then every page of the file accounted for.
    CheckWalk walk(indexes.FileObject());
    bool complete = true;
    for (uint32_t i = 0; i < indexes.IndexCount(); ++i) {
        DTable::IndexesCollection::Index &index = indexes.IndexAt(i);
        std::string name = "index " + std::string(index.Name().c_str()) + ": ";
        uint32_t refused = walk.Refused();
        try {
            // The keys compared from the rows held, when they could be read at once.
            DTable::IndexesCollection::Index::RowsInMemory keys(&index, held ? rows.data() : nullptr, heldCount);
            index.CheckIn(walk);
        } catch (const IndexCorrupted &e) {
            complete = false;
            if (walk.Refused() != refused)
                findings.Add(name + "its tree meets page " + std::to_string(walk.Refused()) +
                             " a second time (twice in one tree, or in two trees)");
            else
                findings.Add(name + e.Message());
            NameDisorder(index, name, findings);
            continue; // a broken tree cannot be compared
        }
        CompareIndex(table, i, findings, progress, done);
    }
    IndexPageLedger ledger(*indexes.FileObject());
    ledger.Audit(complete ? &walk.Pages() : nullptr);
    for (const IndexPageLedger::Finding &f : ledger.Findings())
        findings.Add(f.text);
}

} // namespace

int Check(Console &io, const std::string &file) {
    uint32_t openCode = 0;
    iref<Table> table = OpenTableOrSay(io, file, ReadFlags(), &openCode);
    if (!table)
        return kExitProblem;
    return Guarded(io, file, [&] {
        Findings findings(io, file);
        // The records' walk, then each index's entries (about as many).
        uint64_t records = table->Records()->Count();
        ProgressBar progress(io.err, records * (1 + Engine(*table).IndexesOfTable().IndexCount()), true);
        CheckRecords(*table, findings, progress);
        for (const Repeated &group : RepeatedKeys(*table))
            findings.Add("unique index " + group.index + ": the key " + group.key + " is held by records " +
                         RecordList(group.records) + " (ktbl repair keeps record " +
                         std::to_string(group.records.front()) + " and removes the others)");
        CheckIndexes(*table, openCode, findings, progress);
        if (findings.Count() == 0) {
            io.out << "ok\n";
            return kExitOk;
        }
        io.out << findings.Count() << (findings.Count() == 1 ? " problem\n" : " problems\n");
        return kExitProblem;
    });
}

int Rebuild(Console &io, const std::string &file) {
    // A missing or incompatible index file is re-created: the rebuild fills it.
    iref<Table> table = OpenTableOrSay(io, file, ktbl::kNoUser | ktbl::kNewIndexFile);
    if (!table)
        return kExitProblem;
    return Guarded(io, file, [&] {
        DTable &engine = Engine(*table);
        if (!engine.HasIndexes()) {
            io.out << file << ": the table has no indexes\n";
            return kExitOk;
        }
        os::SetLastError(0);
        // The engine's rebuild reports no progress: a terminal is told what is under way.
        if (os::IsTerminal(stderr) && table->Records()->Count() >= kProgressMinimum)
            io.err << "rebuilding the indexes over " << table->Records()->Count() << " records...\n" << std::flush;
        if (!table->Indexes()->Rebuild())
            return Problem(io, file + ": the engine did not rebuild the indexes" +
                                   (os::LastError() ? ": " + DescribeCode(os::LastError()) : std::string()) +
                                   " (this engine build may not rebuild indexes yet)");
        uint32_t records = table->Records()->Count();
        int rc = kExitOk;
        std::vector<Repeated> repeated;
        bool asked = false;
        for (uint32_t i = 0; i < engine.IndexesOfTable().IndexCount(); ++i) {
            IndexOrder order(*table, i);
            if (order.Count() == records)
                continue;
            if (!asked) {
                repeated = RepeatedKeys(*table);
                asked = true;
            }
            // Records that repeat a unique key cannot all be in the index: the rows need a repair, not a rebuild.
            uint64_t extra = 0;
            for (const Repeated &group : repeated)
                if (group.index == order.Name())
                    extra += group.records.size() - 1;
            if (extra && order.Count() + extra == records)
                rc = Problem(io, file + ": unique index " + order.Name() + " holds " + std::to_string(order.Count()) +
                                     " entries for " + std::to_string(records) + " records: " + std::to_string(extra) +
                                     " records repeat a key of another (ktbl check names them; ktbl repair keeps the "
                                     "first record of each key and removes the others)");
            else
                rc = Problem(io, file + ": index " + order.Name() + " holds " + std::to_string(order.Count()) +
                                     " entries for " + std::to_string(records) + " records after the rebuild");
        }
        if (rc == kExitOk)
            io.out << file << ": rebuilt " << engine.IndexesOfTable().IndexCount() << " index(es) over " << records
                   << " records\n";
        return rc;
    });
}

int Repair(Console &io, const std::string &file) {
    iref<Table> table = OpenTableOrSay(io, file, ktbl::kNoUser | ktbl::kNewIndexFile);
    if (!table)
        return kExitProblem;
    return Guarded(io, file, [&] {
        DTable &engine = Engine(*table);
        if (!engine.HasIndexes() || !engine.IndexesOfTable().HasFile()) {
            io.out << file << ": the table has no usable indexes: nothing to repair\n";
            return kExitOk;
        }
        // Trees made from the rows first: each unique index then holds the first record of each key, and the
        // removals below keep it in step.
        if (!table->Indexes()->Rebuild())
            return Problem(io, file + ": the indexes could not be rebuilt: " + DescribeCode(os::LastError()));
        std::vector<std::pair<uint32_t, std::string>> removals;
        for (const Repeated &group : RepeatedKeys(*table))
            for (size_t i = 1; i < group.records.size(); ++i)
                removals.emplace_back(group.records[i], "repeats the key " + group.key + " of record " +
                                                            std::to_string(group.records.front()) + " in index " +
                                                            group.index);
        // From the last record back, so that the numbers still to remove stay as they were.
        std::sort(removals.begin(), removals.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        uint32_t last = 0;
        for (const auto &removal : removals) {
            if (removal.first == last)
                continue; // repeats keys of two indexes: removed once
            last = removal.first;
            iref<Table::Record> record = table->Records()->Item(removal.first);
            if (!record || !record->Remove())
                return Problem(io, file + ": record " + std::to_string(removal.first) +
                                       " could not be removed: " + DescribeCode(os::LastError()));
            io.out << file << ": removed record " << removal.first << ", which " << removal.second << "\n";
        }
        if (!table->Indexes()->Rebuild())
            return Problem(io, file + ": the indexes could not be rebuilt: " + DescribeCode(os::LastError()));
        io.out << file << ": repaired: " << table->Records()->Count() << " records\n";
        return kExitOk;
    });
}

} // namespace ktbltool
