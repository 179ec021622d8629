#pragma once
// Helpers for the table tests and the stress and benchmark programs: a path that is removed afterwards, tables
// of three numbers (the constellation shape), and reading a whole table back.
#include "platform/os/os.h"
#include "tables/ktbl.h"
#include "tables/ktbl_testing.h"
#include "tables/number_text.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace table_testing {

// A fresh path in the temporary directory (no file there); the file is removed at the end.
struct TempPath {
    // The unique name is only kept while this object holds it: the file itself is removed at once.
    TempPath() : held(os::TempFileName(os::TempDirectory().c_str(), "TBT")), path(held + ".t") {}
    ~TempPath() {
        os::RemoveFile(path.c_str());
        os::RemoveFile(held.c_str());
    }
    TempPath(const TempPath &) = delete;
    TempPath &operator=(const TempPath &) = delete;
    std::string held;
    std::string path;
};

inline std::vector<uint8_t> ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Three 8-byte Number fields with the ids 201, 202 and 203.
inline iref<Table> CreateThreeNumbers(const std::string &path, uint32_t flags) {
    KTBL_FieldDesc f[3] = {ktbl_testing::Field(201, "X", ktbl::kNumber, 8),
                           ktbl_testing::Field(202, "Y", ktbl::kNumber, 8),
                           ktbl_testing::Field(203, "Z", ktbl::kNumber, 8)};
    const KTBL_FieldDesc *fields[3] = {&f[0], &f[1], &f[2]};
    return CreateTable(nullptr, path.c_str(), flags, fields, 3, nullptr, 0, nullptr, 0);
}

// A table with an index-file link and one index on its Integer field 1 ("Key"); the index file is the table's
// path followed by ".KX". Empty when it could not be created.
inline iref<Table> CreateIndexedTable(const std::string &path) {
    KTBL_FieldDesc f = ktbl_testing::Field(1, "Key", ktbl::kNumber, 4, ktbl::kNumberInteger);
    const KTBL_FieldDesc *fields[1] = {&f};
    std::string indexName = path.substr(path.find_last_of("/\\") + 1) + ".KX";
    KTBL_LinkFileDesc link = ktbl_testing::Link(ktbl::kLinkIndexFile, indexName.c_str());
    const KTBL_LinkFileDesc *links[1] = {&link};
    ktbl_testing::Index index(5, "ByKey", 0, {0});
    const KTBL_IndexDesc *indexes[1] = {&index.Desc()};
    return CreateTable(nullptr, path.c_str(), 0, fields, 1, links, 1, indexes, 1);
}

inline std::string Text(Table::Record &record, uint32_t id) {
    iref<Table::Field> f = record.Fields()->ItemById(id);
    return f ? std::string(f->Text().c_str()) : std::string("<none>");
}

inline bool Set(Table::Record &record, uint32_t id, const std::string &text) {
    iref<Table::Field> f = record.Fields()->ItemById(id);
    return f && f->SetText(text.c_str());
}

// Appends one row of three numbers; Store's result.
inline bool AppendRow(Table &table, double x, double y, double z) {
    iref<Table::Record> r = table.Records()->Append();
    char text[3][400]; // "%f"
    FormatFixed(x, text[0], sizeof text[0]);
    FormatFixed(y, text[1], sizeof text[1]);
    FormatFixed(z, text[2], sizeof text[2]);
    return Set(*r, 201, text[0]) && Set(*r, 202, text[1]) && Set(*r, 203, text[2]) && r->Store();
}

// Every row's first field, from First along Next.
inline std::vector<double> FirstColumn(Table &table) {
    std::vector<double> values;
    for (iref<Table::Record> r = table.Records()->First(); r; r = r->Next())
        values.push_back(std::atof(Text(*r, 201).c_str()));
    return values;
}

} // namespace table_testing
