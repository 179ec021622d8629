// Writes a few small valid table files, the seed corpus of the reader's fuzz target, into the given folder.
#include "tables/ktbl_file.h"
#include "tables/ktbl_testing.h"
#include "tables/memory_file.h"

#include <cstdio>
#include <string>

using namespace ktbl_testing;

namespace {

// Returns true only when the structure is accepted, the image is built in memory and the whole of
// it is written and closed. `path` is opened after the image is complete, so a refused structure
// leaves an existing file there untouched.
bool Save(const std::string &path, const std::vector<KTBL_FieldDesc> &fields,
          const std::vector<KTBL_LinkFileDesc> &links, std::vector<Index> indexes, const std::string &records) {
    // These arrays hold pointers into the three parameters, which must not be resized before
    // PrepareTableStructure has read them.
    std::vector<const KTBL_FieldDesc *> f;
    std::vector<const KTBL_LinkFileDesc *> l;
    std::vector<const KTBL_IndexDesc *> x;
    for (const auto &d : fields)
        f.push_back(&d);
    for (const auto &d : links)
        l.push_back(&d);
    for (auto &d : indexes)
        x.push_back(&d.Desc());
    TableStructure s;
    if (PrepareTableStructure(f.data(), static_cast<uint32_t>(f.size()), l.data(), static_cast<uint32_t>(l.size()),
                              x.data(), static_cast<uint32_t>(x.size()), &s) != 0)
        return false;
    MemoryTableFile file;
    uint64_t start;
    if (!WriteTableFile(file, Info(), s, &start))
        return false;
    // No seek comes first: the record bytes land where WriteTableFile leaves the position.
    file.Write(records.data(), static_cast<uint32_t>(records.size()));
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    bool ok = std::fwrite(file.bytes.data(), 1, file.bytes.size(), out) == file.bytes.size();
    // Closing stands first in the condition so that the file is closed even after a short write; a
    // failure to flush buffered bytes counts too.
    return std::fclose(out) == 0 && ok;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::string dir = std::string(argv[1]) + "/";
    // The Save calls run whatever the earlier ones returned, since `&=` does not short-circuit;
    // one failure is enough for exit code 1.
    bool ok = Save(dir + "one-number.KTBL", {Field(1, "X", ktbl::kNumber, 8)}, {}, {}, std::string(20, '\x3f'));
    // The three coordinate fields of a constellation.
    ok &=
        Save(dir + "stars.KTBL",
             {Field(201, "X", ktbl::kNumber, 8), Field(202, "Y", ktbl::kNumber, 8), Field(203, "Z", ktbl::kNumber, 8)},
             {}, {}, std::string(48, '\x40'));
    std::vector<Index> indexes;
    // Key entries count fields from 0, so {1, 0} orders by Name first and by Id among equal names.
    indexes.emplace_back(1, "ByName", 1, std::initializer_list<uint32_t>{1, 0}, ktbl::kIndexUnique);
    ok &= Save(dir + "indexed.KTBL",
               {Field(1, "Id", ktbl::kNumber, 4, ktbl::kNumberInteger | ktbl::kNumberUnsigned),
                Field(2, "Name", ktbl::kText, 12), Field(3, "On", ktbl::kBoolean, 1, ktbl::kBooleanDefaultTrue),
                Field(4, "Blob", ktbl::kBinary, 6, 0, 144), Field(5, "Ext", ktbl::kNumber, 10),
                Field(6, "Small", ktbl::kNumber, 2, ktbl::kNumberInteger), Field(7, "F", ktbl::kNumber, 4)},
               {Link(1), Link(2, "indexed.KX")}, std::move(indexes),
               "\x07\0\0\0seven\0\0\0\0\0\0\0\xff"
               "abcdef");
    return ok ? 0 : 1;
}
