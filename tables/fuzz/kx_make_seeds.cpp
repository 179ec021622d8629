// Writes index files for the fixed table of the index-file fuzz target into the given folder: a new file, one
// with a sound two-leaf tree per index, and one with small pages and a free list.
#include "tables/fuzz/kx_fuzz_table.h"
#include "tables/index_files.h"

#include <cstdio>
#include <string>

namespace {

bool Save(const index_testing::KeyedTable &t, const std::string &path) {
    std::vector<uint8_t> bytes = kx_fuzz::ReadFile(t.IndexPath());
    return !bytes.empty() && kx_fuzz::WriteFile(path, bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::string dir = std::string(argv[1]) + "/";
    std::unique_ptr<index_testing::KeyedTable> t = kx_fuzz::MakeTable();
    if (!t)
        return 1;
    bool ok = Save(*t, dir + "new.KX");
    {
        // Keys (i * 7) % 4 of records 1..10: 0 3 2 1 0 3 2 1 0 3; names j..a.
        index_testing::TreeWriter w(t->File());
        KX_PageDesc a = w.Leaf({1, 5, 9, 4, 8}), b = w.Leaf({3, 7, 2, 6, 10});
        w.SetRoot(t->Index(0).HeaderPage(), w.Directory({a, b}), 1);
        KX_PageDesc c = w.Leaf({10, 9, 8, 7, 6}), d = w.Leaf({5, 4, 3, 2, 1});
        w.SetRoot(t->Index(1).HeaderPage(), w.Directory({c, d}), 1);
        // A free page in the middle of the file.
        KX_PageDesc spare = w.Leaf({1});
        w.Leaf({2});
        w.file.FreePage(spare.page);
    }
    ok &= Save(*t, dir + "trees.KX");
    {
        KX_Params small = {32, 1, 1, 128, 0, 0, 0, 0};
        std::vector<DescriptorBytes> indexes = t->D().Structure().indexes;
        std::unique_ptr<DFile> file(CreateIndexFile(nullptr, (t->temp.path + ".small").c_str(), ktbl::kTemporary,
                                                    t->D().Structure().links, indexes, &small));
        if (file) {
            std::vector<uint8_t> bytes(static_cast<size_t>(file->Size()));
            file->Seek(0);
            file->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
            ok &= kx_fuzz::WriteFile(dir + "small-pages.KX", bytes.data(), bytes.size());
        }
    }
    return ok ? 0 : 1;
}
