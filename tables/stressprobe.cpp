// Other processes for the table concurrency test.
//   stressprobe append PATH WRITER COUNT
//       appends COUNT rows (WRITER, i, WRITER * 100000 + i) to the table; exits 0 when every store succeeded.
//   stressprobe bulkappend PATH WRITER COUNT
//       the same rows through the chunked appender;
//   stressprobe read PATH READY STOP
//       opens the table read-only, creates READY, then reads every row in a loop until STOP exists; exits 0 when
//       every row read was whole and IsChanged reported the others' writes, 1 for a torn row, 2 if it never
//       noticed a change, 3 if the table did not open;
//   stressprobe scan PATH READY STOP
//       the same with the chunked scan.
//   Every mode exits 5 when the engine raised its I/O failure.
#include "appframe/vtfile/paths.h"
#include "tables/number_text.h"
#include "tables/record_bulk.h"
#include "tables/table_testing.h"

#include <cstdlib>
#include <string>

namespace {

using namespace table_testing;

int Append(const char *path, int writer, int count) {
    iref<Table> table = OpenTable(nullptr, path, 0);
    if (!table)
        return 3;
    for (int i = 1; i <= count; ++i)
        if (!AppendRow(*table, writer, i, writer * 100000.0 + i))
            return 4;
    return 0;
}

int BulkAppend(const char *path, int writer, int count) {
    iref<Table> table = OpenTable(nullptr, path, 0);
    if (!table)
        return 3;
    iref<RecordAppender> appender = AppendRecords(table->Records());
    for (int i = 1; i <= count; ++i) {
        Table::Record *row = appender->Row();
        char text[400];
        const double values[3] = {double(writer), double(i), writer * 100000.0 + i};
        for (int f = 0; f < 3; ++f) {
            FormatFixed(values[f], text, sizeof text);
            if (!Set(*row, 201 + f, text))
                return 4;
        }
        if (!appender->Add())
            return 4;
    }
    return appender->Finish() && appender->Stored() == uint32_t(count) ? 0 : 4;
}

bool ScanAllWhole(Table &table) {
    iref<RecordScan> scan = ScanRecords(table.Records());
    while (Table::Record *r = scan->Next()) {
        double x = std::atof(Text(*r, 201).c_str()), y = std::atof(Text(*r, 202).c_str());
        if (std::atof(Text(*r, 203).c_str()) != x * 100000.0 + y)
            return false;
    }
    return true;
}

bool ReadAllWhole(Table &table) {
    for (iref<Table::Record> r = table.Records()->First(); r; r = r->Next()) {
        double x = std::atof(Text(*r, 201).c_str()), y = std::atof(Text(*r, 202).c_str());
        if (std::atof(Text(*r, 203).c_str()) != x * 100000.0 + y)
            return false;
    }
    return true;
}

int Read(const char *path, const char *ready, const char *stop, bool chunked) {
    iref<Table> table = OpenTable(nullptr, path, ktbl::kReadOnly);
    if (!table)
        return 3;
    os::CloseHandle(os::OpenFile(ready, os::kGenericWrite, 3, os::kCreateAlways, os::kAttributeNormal));
    int changes = 0;
    for (;;) {
        bool last = FileExists(stop);
        if (table->IsChanged()) {
            ++changes;
            table->UpdateStamp(false);
        }
        if (!(chunked ? ScanAllWhole(*table) : ReadAllWhole(*table)))
            return 1;
        if (last)
            break;
    }
    return changes > 0 ? 0 : 2;
}

} // namespace

int main(int argc, char **argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    int result = 100;
    // The engine's I/O failure: exit code 5.
    bool ran = WithoutIOFailure([&]() {
        if (mode == "append" && argc == 5)
            result = Append(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
        else if (mode == "bulkappend" && argc == 5)
            result = BulkAppend(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
        else if ((mode == "read" || mode == "scan") && argc == 5)
            result = Read(argv[2], argv[3], argv[4], mode == "scan");
        return true;
    });
    return ran ? result : 5;
}
