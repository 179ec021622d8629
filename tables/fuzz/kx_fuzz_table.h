#pragma once
// The fixed table beside the index files of the index-file fuzz target and its seeds: an Integer key, a Text
// name and ten records, with a non-unique index on the key and a unique one on the name. Its index file is the
// table's path followed by ".KX".
#include "tables/index_testing.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kx_fuzz {

inline std::unique_ptr<index_testing::KeyedTable> MakeTable() {
    ktbl_testing::Index byName(2, "ByName", 0, {1}, ktbl::kIndexUnique);
    byName.Key(0).flags = ktbl::kKeyIgnoreCase;
    std::unique_ptr<index_testing::KeyedTable> t(
        new index_testing::KeyedTable({ktbl_testing::Field(1, "Key", ktbl::kNumber, 4, ktbl::kNumberInteger),
                                       ktbl_testing::Field(2, "Name", ktbl::kText, 6)},
                                      {{1, "ByKey", 0, {0}}, byName}));
    if (!t->table)
        return nullptr;
    const char *names[] = {"j", "i", "h", "g", "f", "e", "d", "c", "b", "a"};
    for (int32_t i = 0; i < 10; ++i) {
        std::vector<uint8_t> name(6, 0);
        name[0] = static_cast<uint8_t>(names[i][0]);
        int32_t key = (i * 7) % 4;
        t->Append({{1, index_testing::KeyedTable::Bytes(&key, 4)}, {2, name}});
    }
    return t;
}

inline std::vector<uint8_t> ReadFile(const std::string &path) {
    std::vector<uint8_t> bytes;
    if (FILE *in = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(in);
    }
    return bytes;
}

inline bool WriteFile(const std::string &path, const uint8_t *data, size_t size) {
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && ok;
}

} // namespace kx_fuzz
