// Fuzzing the table engine on a real file: the bytes are written to a file, opened as a table, and then every
// record is read, a record appended, one inserted at the front, the first removed, and the table opened again.
// After each step the file must still open as a table, or the step must have failed; nothing may crash or escape
// except the engine's I/O failure.
#include "platform/os/os.h"
#include "tables/dtable.h"
#include "tables/ktbl.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string &Path() {
    static const std::string path = os::TempDirectory() + "table_file_fuzz." + std::to_string(::getpid()) + ".KTBL";
    return path;
}

bool StillOpens() { return bool(OpenTable(nullptr, Path().c_str(), ktbl::kReadOnly | ktbl::kNoUser)); }

// Fails the run when a step that succeeded left a file that no longer opens.
void After(bool succeeded) {
    if (succeeded && !StillOpens())
        std::abort();
}

bool ReadAll(Table &table) {
    for (iref<Table::Record> r = table.Records()->First(); r; r = r->Next())
        for (uint32_t i = 1; i <= r->Fields()->Count(); ++i)
            if (iref<Table::Field> f = r->Fields()->Item(i))
                (void)f->Text();
    return true;
}

bool Store(iref<Table::Record> record, const char *text) {
    if (!record)
        return false;
    if (iref<Table::Field> f = record->Fields()->Item(1))
        f->SetText(text);
    return record->Store();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *f = std::fopen(Path().c_str(), "wb");
    if (!f)
        std::abort();
    if (size && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);

    iref<Table> table = OpenTable(nullptr, Path().c_str(), ktbl::kNoUser);
    // A file that opens has a record length the engine accepted; rows of more than 1 MiB only make the run slow.
    if (!table || static_cast<DTable *>(table.Get())->RecordLength() > (1u << 20)) {
        os::RemoveFile(Path().c_str());
        return 0;
    }
    auto step = [&](auto work) { After(WithoutIOFailure(work)); };
    step([&]() { return ReadAll(*table); });
    step([&]() { return Store(table->Records()->Append(), "7"); });
    step([&]() { return Store(table->Records()->Insert(1), "1"); });
    step([&]() {
        iref<Table::Record> first = table->Records()->First();
        return first && first->Remove();
    });
    table = iref<Table>();
    After(true); // what the steps left opens again
    os::RemoveFile(Path().c_str());
    return 0;
}
