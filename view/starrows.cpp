/*
 * Copies stars into table records and back, one record per star, with three looked-up field
 * objects serving each record in turn. Both directions stream through a bulk appender or scan,
 * bind the fields to the current record, convert the coordinates and report progress at intervals.
 * A caller's own progress wins; otherwise the innermost live scope's pointer is used.
 */
#include "view/starrows.h"

#include "tables/number_text.h"
#include "tables/record_bulk.h"
#include "view/truncation.h"

namespace {

constexpr uint32_t kFieldIds[3] = {201, 202, 203};
constexpr uint32_t kProgressStep = 65536; // stars between two progress reports

// The three coordinate fields of one record object, looked up once for as long as the object is the same.
class CoordinateFields {
  public:
    // Compares object identity, not content: while the appender or scan hands out the same object,
    // the lookups are skipped.
    bool Bind(Table::Record *record) {
        if (record == bound)
            return true;
        bound = record;
        for (int i = 0; i < 3; ++i)
            if (!(fields[i] = record->Fields()->ItemById(kFieldIds[i])))
                return false;
        return true;
    }
    Table::Field &operator[](int i) { return *fields[i]; }

  private:
    Table::Record *bound = nullptr;
    iref<Table::Field> fields[3];
};

StarProgress *scopedProgress = nullptr; // the user-interface thread's

} // namespace

// The old pointer is saved before it is replaced, so scopes nest and must end in reverse order.
StarProgressScope::StarProgressScope(StarProgress *progress) : previous(scopedProgress) { scopedProgress = progress; }

StarProgressScope::~StarProgressScope() { scopedProgress = previous; }

bool StoreStars(Table &table, vec<StarPoint *> &stars, StarProgress *progress, CoordinateWriter write) {
    if (!progress)
        progress = scopedProgress;
    iref<RecordAppender> appender = AppendRecords(table.Records());
    CoordinateFields fields;
    const int n = stars.Count();
    // Room for the longest finite "%f" text: sign, 309 digits, point, 6 decimals and terminator
    // make 318.
    char text[400];
    for (int i = 0; i < n; ++i) {
        if (!appender->Row() || !fields.Bind(appender->Row()))
            return false;
        const StarPoint &star = *stars[i];
        const double values[3] = {star.x, star.y, star.z};
        for (int f = 0; f < 3; ++f) {
            if (write) {
                if (!write(fields[f], values[f]))
                    return false;
                continue;
            }
            FormatFixed(values[f], text, sizeof text); // "%f"
            if (!fields[f].SetText(text))
                return false;
        }
        if (!appender->Add())
            return false;
        // With 150000 stars this reports 65536 and 131072; the end itself is not reported.
        if (progress && (i + 1) % kProgressStep == 0)
            progress->Done(static_cast<uint32_t>(i + 1), static_cast<uint32_t>(n));
    }
    return appender->Finish();
}

bool ReadStars(Table &table, ivec<StarPoint> &target, StarProgress *progress) {
    if (!progress)
        progress = scopedProgress;
    iref<RecordScan> scan = ScanRecords(table.Records());
    CoordinateFields fields;
    char text[400];
    uint32_t read = 0;
    for (Table::Record *record = scan->Next(); record; record = scan->Next()) {
        // Added to the current count because existing stars in the target are kept.
        if (read == 0)
            target.Reserve(target.Count() + static_cast<int>(scan->Total()));
        if (!fields.Bind(record))
            return true; // not a constellation table: no stars
        double values[3];
        for (int f = 0; f < 3; ++f) {
            fields[f].CopyText(text, sizeof text);
            // A stored "-2.750000" becomes -2.0.
            values[f] = static_cast<double>(TruncateToInt(ParseAtof(text))); // atof, truncated
        }
        StarPoint *star = new StarPoint{values[0], values[1], values[2]};
        // Until Add succeeds the star belongs to this function.
        if (target.Add(star) < 0) {
            delete star;
            return false;
        }
        // The increment stands first so that it runs even without a progress; the reservation
        // above relies on it happening once.
        if (++read % kProgressStep == 0 && progress)
            progress->Done(read, scan->Total());
    }
    return true;
}
