// Fuzzing the table-file reader with whole file images: a file is either refused with the table-format error
// or read into a structure whose every field converts its first record's bytes to text.
#include "tables/dtable_fields.h"
#include "tables/ktbl_file.h"
#include "tables/memory_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MemoryTableFile file(std::vector<uint8_t>(data, data + size));
    TableLayout layout;
    uint32_t result = ReadTableFile(file, &layout);
    if (result != 0) {
        if (result != ktbl::kErrorTableFormat)
            std::abort();
        return 0;
    }
    // A valid header leaves the record area inside the 32-bit directory's reach.
    DTable::FieldLayout fields(layout.structure.fields);
    uint64_t r = fields.RecordLength();
    if (r == 0)
        std::abort();
    if (layout.recordsPosition + r > size || r > 1 << 20)
        return 0;
    DTable::RecordBuffer record(&fields);
    std::memcpy(record.Data(), data + layout.recordsPosition, static_cast<size_t>(r));
    DTable::FieldsCollection collection(&fields, &record);
    for (uint32_t i = 1; i <= collection.Count(); ++i)
        if (iref<Table::Field> f = collection.Item(i))
            (void)f->Text();
    return 0;
}
