/*
 * Exercises the paged index file, from its bytes on disk up to its use by tables: creation,
 * naming, the checks made on opening, page allocation, nested locking, page caching and reset. The
 * lower-level tests build a file from descriptors or a small keyed table, close it or release its
 * lock, and compare the bytes at fixed offsets or through kx_audit. Later tests go through
 * OpenTable and CreateTable with an index file that is absent, damaged or of another kind. The
 * last two start a helper process that allocates from the same file, so the lock is tried between
 * processes.
 */
#include "tables/index_files.h"

#include "appframe/vtapp/boxrecorder.h"
#include "appframe/vtfile/fileexceptions.h"
#include "appframe/vtfile/paths.h"
#include "tables/index_testing.h"
#include "tables/ktbl.h"
#include "tables/kx_audit_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace table_testing;
using index_testing::KeyedTable;

// Copies the bytes instead of casting the pointer, because some offsets are unaligned (the
// signature size lies at 127). The value is in the machine's byte order, and the caller must make
// sure that at + 4 does not pass the end of the vector.
uint32_t U32(const std::vector<uint8_t> &bytes, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

void SetU32(std::vector<uint8_t> &bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

// The eight parameters follow the 256-byte signature, in the order of KX_Params: block size (256),
// structure version (260), format version (264), page size (268), page count (272), free-list head
// (276), index count (280) and first index header page (284). Other tests poke these offsets
// directly.
std::vector<uint32_t> Params(const std::vector<uint8_t> &file) {
    std::vector<uint32_t> p;
    for (int i = 0; i < 8; ++i)
        p.push_back(U32(file, 256 + 4 * i));
    return p;
}

// Descriptors for indexes with the given ids, all naming link 0, and the one link "NAME" relative to the table.
struct Descriptors {
    // Each id gives one descriptor with the same name and key, so the ids and their order are what
    // tells the indexes apart.
    Descriptors(std::initializer_list<uint32_t> ids, const std::string &name) {
        for (uint32_t id : ids) {
            ktbl_testing::Index x(id, "I", 0, {0});
            indexes.emplace_back(x.bytes.data(), static_cast<uint32_t>(x.bytes.size()), 148);
        }
        links.push_back(ktbl_testing::Link(ktbl::kLinkIndexFile, name.c_str()));
    }
    std::vector<KTBL_LinkFileDesc> links;
    std::vector<DescriptorBytes> indexes;
};

// A table path in the temporary directory and its index file beside it.
struct IndexPaths {
    // Members are initialized in the order they are declared, so temp must stay ahead of name and
    // index, which are both built from its path. name is the bare file name for the link; index is
    // the path the tests read and write.
    IndexPaths() : name(FileNamePart(temp.path.c_str()).c_str() + std::string(".KX")), index(temp.path + ".KX") {}
    // Tests declare the paths before any DFile, so the file is already closed when this removes
    // it. It also runs for tests that left no index file behind.
    ~IndexPaths() { os::RemoveFile(index.c_str()); }
    TempPath temp;
    std::string name;
    std::string index;
};

// The last four parameters (page count, free-list head, index count, first index header page) are
// left zero for the creation to fill in. The structure version 7 is passed through and must come
// back unchanged.
KX_Params DefaultParams(uint32_t pageSize = 2048) { return KX_Params{32, 7, 1, pageSize, 0, 0, 0, 0}; }

TEST(IndexFile, NewFileForTwoIndexes) {
    IndexPaths p;
    Descriptors d({11, 12}, p.name);
    KX_Params params = DefaultParams();
    std::unique_ptr<DFile> file(CreateIndexFile(nullptr, p.temp.path.c_str(), 0, d.links, d.indexes, &params));
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->IsTemporary());
    // Closes the file, so that what is read next is its final content.
    file.reset();
    std::vector<uint8_t> bytes = ReadBytes(p.index);
    // One page for the file header and one for each of the two indexes: 3 * 2048 = 6144.
    ASSERT_EQ(bytes.size(), 6144u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes.data())), "Vantor");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes.data()) + 7), "Vantor Index File Format");
    EXPECT_EQ(U32(bytes, 127), 256u);
    // Pages 0 to 2 are taken, so the page count is 3. A free-list head equal to the page count
    // means an empty list. The two indexes have their header pages from page 1 on.
    EXPECT_EQ(Params(bytes), (std::vector<uint32_t>{32, 7, 1, 2048, 3, 3, 2, 1}));
    // The signature and the 32 bytes of parameters end at 288; the rest of the header page must be
    // zero.
    for (size_t i = 288; i < 2048; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    // An index header starts its page with a 28-byte record: its own size, the index id, then five
    // more values. In a new file the third value is 0xFFFFFFFF and the last is 1, unlike after a
    // reset, which leaves zeros there.
    for (uint32_t i = 0; i < 2; ++i) {
        size_t at = (1 + i) * 2048;
        EXPECT_EQ(U32(bytes, at), 28u);
        EXPECT_EQ(U32(bytes, at + 4), 11u + i);
        EXPECT_EQ(U32(bytes, at + 8), 0xFFFFFFFFu);
        EXPECT_EQ(U32(bytes, at + 12), 0u);
        EXPECT_EQ(U32(bytes, at + 16), 0u);
        EXPECT_EQ(U32(bytes, at + 20), 0u);
        EXPECT_EQ(U32(bytes, at + 24), 1u);
    }
    std::unique_ptr<DFile> opened(OpenIndexFile(nullptr, p.temp.path.c_str(), 0, d.links, d.indexes));
    EXPECT_TRUE(opened);
    kx_audit::Audit audit = kx_audit::Check(bytes);
    EXPECT_EQ(audit.error, "");
    EXPECT_EQ(audit.items.size(), 2u);
}

// The file header needs 256 + 32 = 288 bytes, which is more than two pages of 128, so it takes
// pages 0 to 2. The index header then lies on page 3 and the file has 4 pages. Code that takes
// page 1 for the first index header fails here.
TEST(IndexFile, SmallPagesTakeThreeHeaderPages) {
    IndexPaths p;
    Descriptors d({5}, p.name);
    KX_Params params = DefaultParams(128);
    std::unique_ptr<DFile> file(CreateIndexFile(nullptr, p.temp.path.c_str(), 0, d.links, d.indexes, &params));
    ASSERT_TRUE(file);
    file.reset();
    std::vector<uint8_t> bytes = ReadBytes(p.index);
    ASSERT_EQ(bytes.size(), 4u * 128);
    EXPECT_EQ(Params(bytes), (std::vector<uint32_t>{32, 7, 1, 128, 4, 4, 1, 3}));
    EXPECT_EQ(U32(bytes, 3 * 128 + 4), 5u);
}

// A refused creation must leave the disk as it was: no new file for bad parameters, and the same
// three bytes in a file that was already there. Each case differs from acceptable parameters in
// one value, with 127 just below the smallest page size, or asks for creation with the read-only
// flag.
TEST(IndexFile, CreationRefusesBadParametersAndKeepsAnExistingFile) {
    IndexPaths p;
    Descriptors d({5}, p.name);
    struct Case {
        const char *what;
        KX_Params params;
        uint32_t flags;
    } cases[] = {
        {"block size", {31, 0, 1, 2048, 0, 0, 0, 0}, 0},
        {"format version", {32, 0, 2, 2048, 0, 0, 0, 0}, 0},
        {"page size", {32, 0, 1, 127, 0, 0, 0, 0}, 0},
        {"read-only", {32, 0, 1, 2048, 0, 0, 0, 0}, ktbl::kReadOnly},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CreateIndexFile(nullptr, p.temp.path.c_str(), c.flags, d.links, d.indexes, &c.params), nullptr)
            << c.what;
        EXPECT_EQ(os::LastError(), os::error::InvalidParameter) << c.what;
        EXPECT_FALSE(FileExists(p.index.c_str())) << c.what;
    }
    EXPECT_EQ(CreateIndexFile(nullptr, p.temp.path.c_str(), 0, d.links, d.indexes, nullptr), nullptr);

    WriteBytes(p.index, {1, 2, 3});
    KX_Params params = DefaultParams();
    EXPECT_EQ(CreateIndexFile(nullptr, p.temp.path.c_str(), 0, d.links, d.indexes, &params), nullptr);
    EXPECT_EQ(os::LastError(), os::error::FileExists);
    EXPECT_EQ(ReadBytes(p.index), (std::vector<uint8_t>{1, 2, 3}));
    // Replacing is for index files (a damaged one included): any other file stays the user's.
    EXPECT_EQ(CreateIndexFile(nullptr, p.temp.path.c_str(), ktbl::kNewIndexFile, d.links, d.indexes, &params), nullptr);
    EXPECT_EQ(os::LastError(), os::error::FileExists);
    EXPECT_EQ(ReadBytes(p.index), (std::vector<uint8_t>{1, 2, 3}));
    // Starts with a genuine index file header and is brought to 300 bytes, far short of a whole
    // 2048-byte page. It is recognized as an index file though it could not be opened, and that is
    // enough for kNewIndexFile to replace it.
    std::vector<uint8_t> damaged = IndexFileHeader(params);
    damaged.resize(300, 7);
    WriteBytes(p.index, damaged);
    std::unique_ptr<DFile> replaced(
        CreateIndexFile(nullptr, p.temp.path.c_str(), ktbl::kNewIndexFile, d.links, d.indexes, &params));
    ASSERT_TRUE(replaced);
    replaced.reset();
    // The replacement is a fresh file for one index: the header page and one index header page.
    EXPECT_EQ(ReadBytes(p.index).size(), 4096u);
}

TEST(IndexFile, TemporaryFileGoesWhenClosed) {
    IndexPaths p;
    Descriptors d({5}, p.name);
    KX_Params params = DefaultParams();
    std::unique_ptr<DFile> file(
        CreateIndexFile(nullptr, p.temp.path.c_str(), ktbl::kTemporary, d.links, d.indexes, &params));
    ASSERT_TRUE(file);
    // The real path must be taken while the file is open, since closing it deletes the file.
    // DisplayName keeps giving the path the index file would have had, which is not created on
    // disk.
    std::string real = file->Path().c_str();
    EXPECT_EQ(FileNamePart(real.c_str()).c_str()[0], 'K');
    EXPECT_EQ(std::string(file->DisplayName().c_str()), std::string(FullPath(p.index.c_str()).c_str()));
    EXPECT_FALSE(FileExists(p.index.c_str()));
    EXPECT_TRUE(FileExists(real.c_str()));
    file.reset();
    EXPECT_FALSE(FileExists(real.c_str()));
}

// A relative link name is joined to the directory of the table, and an absolute one is returned as
// it is, whatever the table's path. With the link's flags cleared the name also comes back
// unchanged, without the directory.
TEST(IndexFileName, NamesTheLinkOfEveryIndex) {
    IndexPaths p;
    std::string dir = DirectoryPart(FullPath(p.temp.path.c_str()).c_str()).c_str();
    Descriptors d({1, 2}, "x.KX");
    EXPECT_EQ(std::string(IndexFileName(p.temp.path.c_str(), d.links, d.indexes).c_str()), dir + "x.KX");
    std::string absolute = dir + "elsewhere.KX";
    Descriptors a({1}, absolute);
    EXPECT_EQ(std::string(IndexFileName("t", a.links, a.indexes).c_str()), absolute);
    Descriptors plain({1}, "plain.KX");
    plain.links[0].flags = 0;
    EXPECT_EQ(std::string(IndexFileName(p.temp.path.c_str(), plain.links, plain.indexes).c_str()), "plain.KX");

    // An empty name has two meanings, told apart by the last error, which is therefore cleared
    // before each call. No indexes, or indexes naming different links, set InvalidParameter; a
    // common link ordinal beyond the link list leaves the error at 0.
    os::SetLastError(0);
    EXPECT_TRUE(IndexFileName("t", d.links, {}).IsEmpty());
    EXPECT_EQ(os::LastError(), os::error::InvalidParameter);
    Descriptors mixed({1, 2}, "x.KX");
    const_cast<KTBL_IndexDesc &>(mixed.indexes[1].Index()).link = 1;
    os::SetLastError(0);
    EXPECT_TRUE(IndexFileName("t", mixed.links, mixed.indexes).IsEmpty());
    EXPECT_EQ(os::LastError(), os::error::InvalidParameter);
    // Now both indexes agree on link 1, but there is one link, with ordinal 0.
    const_cast<KTBL_IndexDesc &>(mixed.indexes[0].Index()).link = 1;
    os::SetLastError(0);
    EXPECT_TRUE(IndexFileName("t", mixed.links, mixed.indexes).IsEmpty()) << "ordinal beyond the links";
    EXPECT_EQ(os::LastError(), 0u);
}

// Opening fails with 0x2001000B for each damage, in the order of the checks.
TEST(IndexFile, OpeningValidatesInOrder) {
    IndexPaths p;
    Descriptors d({11, 12}, p.name);
    KX_Params params = DefaultParams();
    // The temporary unique_ptr closes the file at the end of this statement, so the good bytes are
    // read from a finished file.
    std::unique_ptr<DFile>(CreateIndexFile(nullptr, p.temp.path.c_str(), 0, d.links, d.indexes, &params));
    const std::vector<uint8_t> good = ReadBytes(p.index);
    struct Case {
        const char *what;
        size_t at;
        uint32_t value;
        bool opens;
    } cases[] = {
        {"maker", 0, 0x646E6156, false},
        {"format name", 7 + 20, 0x656D6F53, false},
        {"signature size", 127, 255, false},
        {"block size 4 is enough", 256, 4, true},
        {"block size 3", 256, 3, false},
        {"format version", 264, 2, false},
        {"page size below 128", 268, 127, false},
        {"no indexes", 280, 0, false},
        {"more indexes than the table's", 280, 3, false},
        {"page count below H + N", 272, 2, false},
        {"free-list head in the header", 276, 0, false},
        {"first index header page in the header", 284, 0, false},
        {"header record size", 2048, 27, false},
        {"index id", 2048 + 4, 13, false},
        {"structure version is not examined", 260, 0xDEAD, true},
    };
    // Each case starts again from the good bytes and changes a single value, so a refusal can be
    // put down to that value. For the page count, one header page and two indexes need at least 3,
    // so 2 is refused.
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = good;
        SetU32(bytes, c.at, c.value);
        WriteBytes(p.index, bytes);
        os::SetLastError(0);
        std::unique_ptr<DFile> file(OpenIndexFile(nullptr, p.temp.path.c_str(), 0, d.links, d.indexes));
        EXPECT_EQ(static_cast<bool>(file), c.opens) << c.what;
        if (!c.opens) {
            EXPECT_EQ(os::LastError(), ktbl::kErrorIndexFileFormat) << c.what;
        }
    }
    // Both ids are still present but have changed places. The header pages must follow the order
    // of the table's descriptors; it is not enough that each id occurs somewhere.
    std::vector<uint8_t> swapped = good;
    SetU32(swapped, 2048 + 4, 12);
    SetU32(swapped, 4096 + 4, 11);
    WriteBytes(p.index, swapped);
    EXPECT_FALSE(std::unique_ptr<DFile>(OpenIndexFile(nullptr, p.temp.path.c_str(), 0, d.links, d.indexes)))
        << "ids in another order";
    EXPECT_EQ(os::LastError(), ktbl::kErrorIndexFileFormat);
    // The lengths stop before any byte, inside the signature, right after the parameters, before
    // the first index header page, and one byte short of its 28-byte record. A short file must
    // give the format error and not a read failure.
    for (size_t size : {0, 100, 288, 2048, 2048 + 27}) {
        WriteBytes(p.index, std::vector<uint8_t>(good.begin(), good.begin() + size));
        EXPECT_FALSE(std::unique_ptr<DFile>(OpenIndexFile(nullptr, p.temp.path.c_str(), 0, d.links, d.indexes)))
            << "truncated to " << size;
        EXPECT_EQ(os::LastError(), ktbl::kErrorIndexFileFormat);
    }
    // A missing file keeps its own error, so callers can tell it from a damaged one. With no
    // indexes the answer is InvalidParameter even though the file is still missing: without an
    // index there is no file name to look for.
    os::RemoveFile(p.index.c_str());
    EXPECT_FALSE(std::unique_ptr<DFile>(OpenIndexFile(nullptr, p.temp.path.c_str(), 0, d.links, d.indexes)));
    EXPECT_EQ(os::LastError(), os::error::FileNotFound);
    EXPECT_FALSE(std::unique_ptr<DFile>(OpenIndexFile(nullptr, p.temp.path.c_str(), 0, d.links, {})));
    EXPECT_EQ(os::LastError(), os::error::InvalidParameter);
}

// A freed page goes to the front of the free list and links to the previous head, so pages come
// back last in, first out. Freeing the last page of the file cuts it off instead. The checks
// follow the parameters held under the lock and then the bytes on disk.
TEST(IndexFile, AllocatesFromTheEndAndFromTheFreeList) {
    KeyedTable t({ktbl_testing::Field(1, "Key", ktbl::kNumber, 4, ktbl::kNumberInteger)}, {{5, "ByKey", 0, {0}}});
    ASSERT_TRUE(t.table);
    auto &f = t.File();
    ASSERT_TRUE(f.Lock(true));
    EXPECT_EQ(f.Params().pageCount, 2u);
    EXPECT_EQ(f.AllocatePage(nullptr), 2u);
    // Page 2 was appended: the count goes from 2 to 3, and the head moves with it, since a head at
    // the page count stands for an empty list.
    EXPECT_EQ(f.Params().pageCount, 3u);
    EXPECT_EQ(f.Params().freeListHead, 3u);
    EXPECT_EQ(f.File().Size(), 3 * 2048);
    EXPECT_EQ(f.AllocatePage(nullptr), 3u);
    EXPECT_EQ(f.AllocatePage(nullptr), 4u);
    // A page in the middle comes back first, and the head it replaced returns.
    f.FreePage(3);
    // Page 3 is now the head and links to 5, the old head, which is also the page count. Taking
    // page 3 again brings the head back to 5.
    EXPECT_EQ(f.Params().freeListHead, 3u);
    EXPECT_EQ(f.AllocatePage(nullptr), 3u);
    EXPECT_EQ(f.Params().freeListHead, 5u);
    // The last page shortens the file and keeps the list.
    f.FreePage(2);
    // Page 2 joins the list while the count is still 5. Freeing page 4, the last one, then drops
    // the count to 4 with page 2 still at the head. Once page 2 is taken again, the next page must
    // be 4, the new end of the file, and not 5.
    f.FreePage(4);
    EXPECT_EQ(f.File().Size(), 4 * 2048);
    EXPECT_EQ(f.Params().pageCount, 4u);
    EXPECT_EQ(f.Params().freeListHead, 2u);
    EXPECT_EQ(f.AllocatePage(nullptr), 2u);
    EXPECT_EQ(f.AllocatePage(nullptr), 4u) << "an emptied list appends";
    // Pages that are not tree pages are never given back.
    f.FreePage(0);
    f.FreePage(1);
    f.FreePage(9);
    EXPECT_EQ(f.Params().pageCount, 5u);
    ASSERT_TRUE(f.Unlock());
    // The one lock has been released, so another unlock has nothing to release and reports false.
    EXPECT_FALSE(f.Unlock());
    std::vector<uint8_t> bytes = ReadBytes(t.IndexPath());
    EXPECT_EQ(bytes.size(), 5u * 2048);
    EXPECT_EQ(U32(bytes, 272), 5u);
    // Pages handed out and never used belong to nothing; given back, the file is whole again.
    EXPECT_EQ(kx_audit::Check(bytes).error, "page 2 belongs to nothing");
    ASSERT_TRUE(f.Lock(true));
    // Pages 2 and 3 go on the list, and page 4, being last, is cut off. Page 3 then ends the file
    // but stays on the list, so two free pages remain in a file of four pages.
    f.FreePage(2);
    f.FreePage(3);
    f.FreePage(4);
    ASSERT_TRUE(f.Unlock());
    bytes = ReadBytes(t.IndexPath());
    kx_audit::Audit audit = kx_audit::Check(bytes);
    EXPECT_EQ(audit.error, "");
    EXPECT_EQ(audit.freePages, 2u);
    EXPECT_EQ(bytes.size(), 4u * 2048);
}

// The allocator must look at the list before it takes a page from it. A bad link would otherwise
// hand out a page already in use, such as an index header, and the next write would destroy it.
// The throw must also leave the head alone, so a failed allocation changes nothing.
TEST(IndexFile, DamagedFreeListsStopTheAllocatorInsteadOfHandingOutAPage) {
    KeyedTable t({ktbl_testing::Field(1, "Key", ktbl::kNumber, 4, ktbl::kNumberInteger)}, {{5, "ByKey", 0, {0}}});
    ASSERT_TRUE(t.table);
    auto &f = t.File();
    ASSERT_TRUE(f.Lock(true));
    for (int i = 0; i < 4; ++i)
        f.AllocatePage(nullptr); // pages 2, 3, 4, 5
    // Pages 2 to 5 are in use and the count is 6, so page 3 becomes the head with a link to 6, the
    // end of the list.
    f.FreePage(3);
    index_testing::TreeWriter w(f);
    struct Case {
        const char *what;
        uint32_t page, link;
    } cases[] = {
        {"a page naming itself", 3, 3}, {"a link to the index header page", 3, 1}, {"a link to the file header", 3, 0}};
    for (const Case &c : cases) {
        // Offset 0 of a free page holds the link to the next one. All three links are below the
        // page count, so checking against the end of the file would not catch them.
        w.Poke(c.page, 0, c.link);
        EXPECT_THROW(f.AllocatePage(nullptr), IndexCorrupted) << c.what;
        EXPECT_EQ(f.Params().freeListHead, 3u) << c.what << ": nothing taken";
    }
    // A loop over two pages: 3 -> 4 -> 3.
    f.FreePage(4);
    // Page 4 became the head with a link to 3, and now 3 points back to 4. Both numbers are those
    // of free pages, so the loop shows only when the list is followed beyond the head's own link.
    w.Poke(3, 0, 4);
    EXPECT_THROW(f.AllocatePage(nullptr), IndexCorrupted) << "a loop";
    // A head on a page that holds data (a live tree page).
    w.Poke(4, 0, 6);
    // The link to 6 ends the list properly, so the nonzero value at offset 8 is what gives the
    // page away as not free.
    w.Poke(4, 8, 77);
    EXPECT_THROW(f.AllocatePage(nullptr), IndexCorrupted) << "a page that is not free";
    // Mended, the list hands out its pages once each, then the file grows.
    w.Poke(4, 8, 0);
    // The list is now 4 -> 3 -> 6, where 6 is the page count and so the end. Pages 4 and 3 are
    // handed out in that order, and the third allocation appends page 6.
    w.Poke(4, 0, 3);
    w.Poke(3, 0, 6);
    EXPECT_EQ(f.AllocatePage(nullptr), 4u);
    EXPECT_EQ(f.AllocatePage(nullptr), 3u);
    EXPECT_EQ(f.AllocatePage(nullptr), 6u);
    ASSERT_TRUE(f.Unlock());
}

// The parameters are loaded by the outermost lock, changed in memory and written back by the last
// unlock. An inner unlock must not write them, and an outermost lock must not rely on values kept
// from an earlier one.
TEST(IndexFile, NestedLockCachesTheParametersUntilTheLastUnlock) {
    KeyedTable t({ktbl_testing::Field(1, "Key", ktbl::kNumber, 4, ktbl::kNumberInteger)}, {{5, "ByKey", 0, {0}}});
    ASSERT_TRUE(t.table);
    auto &f = t.File();
    ASSERT_TRUE(f.Lock(true));
    ASSERT_TRUE(f.Lock(false));
    EXPECT_EQ(f.Nesting(), 2u);
    EXPECT_EQ(f.AllocatePage(nullptr), 2u);
    ASSERT_TRUE(f.Unlock());
    EXPECT_EQ(U32(ReadBytes(t.IndexPath()), 272), 2u) << "written only by the last unlock";
    ASSERT_TRUE(f.Unlock());
    EXPECT_EQ(U32(ReadBytes(t.IndexPath()), 272), 3u);
    EXPECT_FALSE(f.ParamsChanged());

    // Another writer's parameters are what the next outermost lock sees.
    std::vector<uint8_t> bytes = ReadBytes(t.IndexPath());
    // Done with no lock held, as another process could between two locks. Count and head are both
    // 9, an empty list at the end of nine pages, so the next page must be 9; parameters kept from
    // before would give 3.
    SetU32(bytes, 272, 9);
    SetU32(bytes, 276, 9);
    bytes.resize(9 * 2048);
    WriteBytes(t.IndexPath(), bytes);
    ASSERT_TRUE(f.Lock(true));
    EXPECT_EQ(f.AllocatePage(nullptr), 9u);
    ASSERT_TRUE(f.Unlock());
}

// While the lock is held a page is read from the file once, however many operations look at it. A later lock
// uses the kept pages again when nothing has changed (it reads only the parameters and the table's stamp), and
// reads again what another writer changed in between.
TEST(IndexFile, PagesAreReadOncePerLockAndKeptWhileNothingChanges) {
    KeyedTable t({ktbl_testing::Field(1, "Key", ktbl::kNumber, 4, ktbl::kNumberInteger)}, {{5, "ByKey", 0, {0}}});
    ASSERT_TRUE(t.table);
    for (int32_t k = 0; k < 2000; ++k)
        ASSERT_NE(t.AppendValue(1, k), 0u);
    // Opened afresh: nothing kept yet.
    t.table = OpenTable(nullptr, t.temp.path.c_str(), ktbl::kNoUser);
    ASSERT_TRUE(t.table);
    auto &f = t.File();
    auto &index = t.Index();
    ASSERT_TRUE(f.Lock(false));
    // The count is taken after locking, so the reads made by the lock itself are left out.
    uint64_t reads = os::FileCalls(os::FileCall::ReadFile);
    // The keys were appended in ascending order, so position p in the index is record p. The 286
    // lookups are spread over the whole tree and touch each leaf many times, yet must cost six
    // reads.
    for (uint32_t p = 1; p <= 2000; p += 7)
        ASSERT_EQ(index.ItemAt(p), p);
    // The header page, the root and the four leaves.
    EXPECT_EQ(os::FileCalls(os::FileCall::ReadFile) - reads, 6u);
    EXPECT_EQ(f.Cache().Pages(), 6u);
    ASSERT_TRUE(f.Unlock());

    // This time the count starts before the lock, so the two reads that prove the kept pages
    // current are included.
    reads = os::FileCalls(os::FileCall::ReadFile);
    ASSERT_TRUE(f.Lock(false));
    for (uint32_t p = 1; p <= 2000; p += 7)
        ASSERT_EQ(index.ItemAt(p), p);
    ASSERT_TRUE(f.Unlock());
    EXPECT_EQ(os::FileCalls(os::FileCall::ReadFile) - reads, 2u) << "the parameters and the stamp only";

    // Another writer (a second open of the table) removes the first record: the trees renumber every item.
    {
        iref<Table> other = OpenTable(nullptr, t.temp.path.c_str(), ktbl::kNoUser);
        ASSERT_TRUE(other);
        ASSERT_TRUE(other->Records()->Item(1)->Remove());
    }
    // Read before locking, because the lock is what notices the other writer's change and moves
    // the epoch on.
    uint64_t epoch = f.Epoch();
    ASSERT_TRUE(f.Lock(false));
    EXPECT_NE(f.Epoch(), epoch);
    EXPECT_EQ(index.ItemCount(), 1999u);
    // Removing record 1 moves each later record down by one, so position p again gives record p,
    // now up to 1999. Pages kept from the earlier lock would still give the old numbers.
    for (uint32_t p = 1; p <= 1999; p += 7)
        ASSERT_EQ(index.ItemAt(p), p);
    ASSERT_TRUE(f.Unlock());
}

TEST(IndexFile, ResetLeavesTheHeaderAndEmptyIndexHeaders) {
    KeyedTable t({ktbl_testing::Field(1, "Key", ktbl::kNumber, 4, ktbl::kNumberInteger)},
                 {{5, "ByKey", 0, {0}}, {6, "Again", 0, {0}}});
    ASSERT_TRUE(t.table);
    ASSERT_TRUE(t.File().Lock(true));
    // Takes pages 3 to 6 behind the two index header pages, so the reset has something to drop:
    // the count must fall from 7 back to 3.
    for (int i = 0; i < 4; ++i)
        t.File().AllocatePage(nullptr);
    t.Indexes().ResetFile();
    EXPECT_EQ(t.File().Params().pageCount, 3u);
    EXPECT_EQ(t.File().AllocatePage(nullptr), 3u) << "the rebuild's pages follow the index header pages";
    ASSERT_TRUE(t.File().Unlock());
    std::vector<uint8_t> bytes = ReadBytes(t.IndexPath());
    ASSERT_EQ(bytes.size(), 4u * 2048);
    // The structure version is 1 here, and the count and head are 4 because one page was allocated
    // after the reset.
    EXPECT_EQ(Params(bytes), (std::vector<uint32_t>{32, 1, 1, 2048, 4, 4, 2, 1}));
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(U32(bytes, (1 + i) * 2048), 28u);
        EXPECT_EQ(U32(bytes, (1 + i) * 2048 + 4), 5u + i);
        // After the size and the id the record is zero, which differs from the header of a newly
        // created file.
        for (uint32_t k = 8; k < 28; k += 4)
            EXPECT_EQ(U32(bytes, (1 + i) * 2048 + k), 0u);
    }
    EXPECT_EQ(t.Index(1).HeaderPage(), 2u);
    EXPECT_EQ(kx_audit::Check(bytes).error, "page 3 belongs to nothing") << "allocated, never used";
}

// --- the table opener with real index files ---

struct IndexedTable {
    // gtest's fatal assertions cannot be used in a constructor, so the result is kept for the test
    // to assert.
    IndexedTable() { created = static_cast<bool>(CreateIndexedTable(temp.path)); }
    ~IndexedTable() { os::RemoveFile(Index().c_str()); }
    std::string Index() const { return temp.path + ".KX"; }
    TempPath temp;
    bool created;
};

// Each row gives the state of the index file, the flags and the answer to a possible question,
// then whether the table opens and whether a new index file is made. A table can open without its
// index file and then has no indexes. Read-only overrides the flag that re-creates, and a file
// that is not an index file is left alone whatever the flags or the answer.
TEST(OpenTable, IndexFileThatCannotBeUsedFollowsTheFlags) {
    struct Case {
        const char *what;
        int damaged; // 0 missing, 1 an index file damaged after its signature, 2 not an index file
        uint32_t flags;
        int answer; // 0: no question expected
        bool opens;
        bool creates;
    } cases[] = {
        {"missing, read-only never re-creates", 0, 0x01 | 0x02 | 0x04, 0, true, false},
        {"missing, read-only without flags", 0, 0x04, 0, true, false},
        {"missing, 0x02 re-creates without asking", 0, 0x02, 0, true, true},
        {"missing, 0x01 goes on without it", 0, 0x01, 0, true, false},
        {"incompatible, asked, Cancel", 1, 0, box::IdCancel, false, false},
        {"incompatible, asked, OK", 1, 0, box::IdOk, true, true},
        {"not an index file, asked, OK: never replaced", 2, 0, box::IdOk, false, false},
        {"not an index file, 0x02: never replaced", 2, 0x02, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        IndexedTable t;
        ASSERT_TRUE(t.created);
        // 300 bytes of 7 are no index file at all. For case 1 the first 256 bytes are the real
        // signature, so the file is recognized but its parameters, from offset 256 on, are
        // nonsense.
        std::vector<uint8_t> damage(300, 7);
        if (c.damaged == 1)
            std::copy_n(ReadBytes(t.Index()).begin(), 256, damage.begin()); // the signature stays
        if (c.damaged)
            WriteBytes(t.Index(), damage);
        else
            os::RemoveFile(t.Index().c_str());
        BoxRecorder boxes;
        if (c.answer)
            boxes.Answer(c.answer);
        iref<Table> table = OpenTable(nullptr, t.temp.path.c_str(), c.flags);
        EXPECT_EQ(static_cast<bool>(table), c.opens);
        // Counting the boxes also catches a question asked where none is expected.
        ASSERT_EQ(boxes.boxes.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(boxes.boxes[0].text, "Unable to open index file " +
                                               std::string(FullPath(t.Index().c_str()).c_str()) +
                                               " - incompatible file format or file not found (Error code "
                                               "0x2001000B). Try to create new index file?");
            EXPECT_EQ(boxes.boxes[0].type & 0xF, box::OkCancel);
        }
        // The two refusals have different codes: a recognized but damaged file gives the format
        // error, while a file of another kind gives the code for an existing file that may not be
        // replaced.
        if (!c.opens) {
            EXPECT_EQ(os::LastError(), c.damaged == 2 ? 0x20010050u : ktbl::kErrorIndexFileFormat);
        }
        if (table) {
            EXPECT_EQ(table->Indexes()->Count(), c.creates ? 1u : 0u);
        }
        // Releases the table, so its files are closed before the index file is read back.
        table = iref<Table>();
        std::vector<uint8_t> bytes = ReadBytes(t.Index());
        if (c.creates) {
            EXPECT_EQ(bytes.size(), 4096u);
            EXPECT_EQ(U32(bytes, 260), 1u) << "the table's structure version";
        } else {
            // Without re-creation the file must be exactly as the test left it: the damaged bytes,
            // or nothing where it was removed.
            EXPECT_EQ(bytes, c.damaged ? damage : std::vector<uint8_t>());
        }
    }
}

TEST(OpenTable, OnAFileSetTakesTheIndexFile) {
    IndexedTable t;
    ASSERT_TRUE(t.created);
    iref<Table> table = OpenTable(nullptr, t.temp.path.c_str(), 0);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Indexes()->Count(), 1u);
    // MakeFiles returns an object the caller owns. It holds two files, the table and its index
    // file, and the second open gets both from this set instead of from a path.
    std::unique_ptr<Files> files(static_cast<DTable *>(table.Get())->MakeFiles());
    ASSERT_EQ(files->Count(), 2u);
    iref<Table> other = OpenTable(nullptr, 0, *files);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Indexes()->Count(), 1u);
    iref<Table::Index> index = other->Indexes()->Item(1);
    ASSERT_TRUE(index);
    EXPECT_EQ(std::string(index->Name().c_str()), "ByKey");
    EXPECT_EQ(index->Id(), 5u);
    // Ordinals start at 1, so both 0 and one past the count give null. An unknown id does the
    // same.
    EXPECT_FALSE(other->Indexes()->Item(0));
    EXPECT_FALSE(other->Indexes()->Item(2));
    EXPECT_TRUE(other->Indexes()->ItemById(5));
    EXPECT_FALSE(other->Indexes()->ItemById(6));
}

TEST(CreateTable, FailedIndexFileCreationRemovesTheTableFile) {
    TempPath temp;
    KTBL_FieldDesc f = ktbl_testing::Field(1, "Key", ktbl::kNumber, 4, ktbl::kNumberInteger);
    const KTBL_FieldDesc *fields[1] = {&f};
    // The index file would lie in a directory that does not exist.
    KTBL_LinkFileDesc link = ktbl_testing::Link(ktbl::kLinkIndexFile, "no-such-directory/t.KX");
    const KTBL_LinkFileDesc *links[1] = {&link};
    ktbl_testing::Index index(5, "ByKey", 0, {0});
    const KTBL_IndexDesc *indexes[1] = {&index.Desc()};
    EXPECT_FALSE(CreateTable(nullptr, temp.path.c_str(), 0, fields, 1, links, 1, indexes, 1));
    // Windows says the path is not found, POSIX that the file is not.
    EXPECT_TRUE(os::LastError() == 0x20010003u || os::LastError() == 0x20010002u) << os::LastError();
    EXPECT_FALSE(FileExists(temp.path.c_str()));
}

// The counterpart of the refusal in CreateIndexFile, seen from the table: the existing index file
// keeps its two bytes, and no table file is left without its index.
TEST(CreateTable, ExistingIndexFileFailsTheCreationAndStaysUntouched) {
    IndexPaths p;
    WriteBytes(p.index, {9, 9});
    EXPECT_FALSE(CreateIndexedTable(p.temp.path));
    EXPECT_EQ(os::LastError(), 0x20010050u);
    EXPECT_FALSE(FileExists(p.temp.path.c_str()));
    EXPECT_EQ(ReadBytes(p.index), (std::vector<uint8_t>{9, 9}));
}

} // namespace

namespace {

// Gives the path of the helper program in the directory of the running test. If that path has no
// separator, cut is npos and cut + 1 wraps to 0, which leaves an empty directory part. The size
// check keeps size() - 4 from wrapping on a short name.
std::string IndexProbe() {
    std::string self = os::ModulePath(nullptr);
    size_t cut = self.find_last_of("/\\");
    bool exe = self.size() > 4 && self.compare(self.size() - 4, 4, ".exe") == 0;
    return self.substr(0, cut + 1) + "tables_indexprobe" + (exe ? ".exe" : "");
}

// Two processes allocate pages under the nested lock at the same time: each outermost lock reloads the
// parameters the other wrote back, so no page is handed out twice and none is skipped.
TEST(IndexFileConcurrency, TwoProcessesSeeEachOthersAllocations) {
#ifdef _WIN32
    const int each = 100; // every lock is a round trip to the Wine server
#else
    const int each = 500;
#endif
    IndexedTable t;
    ASSERT_TRUE(t.created);
    TempPath out;
    iref<Table> table = OpenTable(nullptr, t.temp.path.c_str(), 0);
    ASSERT_TRUE(table);
    auto *file = static_cast<DTable *>(table.Get())->IndexesOfTable().FileObject();
    ASSERT_TRUE(file);
    os::Handle probe = os::StartProcess({IndexProbe(), "alloc", t.temp.path, std::to_string(each), out.path});
    ASSERT_NE(probe, os::kInvalidHandle);
    std::vector<uint32_t> pages;
    for (int i = 0; i < each; ++i) {
        // The lock is taken and released around each single page, so the two processes can take
        // turns and each must pick up the count the other left.
        ASSERT_TRUE(file->Lock(true));
        pages.push_back(file->AllocatePage(nullptr));
        ASSERT_TRUE(file->Unlock());
    }
    // Starts nonzero, so a code that was not filled in cannot pass for success.
    uint32_t code = 0xDEAD;
    if (!os::WaitProcess(probe, 600000, &code))
        os::KillProcess(probe);
    ASSERT_EQ(code, 0u);
    std::ifstream in(out.path);
    for (uint32_t p; in >> p;)
        pages.push_back(p);
    ASSERT_EQ(pages.size(), size_t(2 * each));
    // Which process got which page depends on timing, so the two lists are merged and sorted.
    // Pages 0 and 1 are the file header and the one index header, so the numbers must run from 2
    // without a gap. With 500 each that is 2 to 1001, in a file of 1002 pages.
    std::sort(pages.begin(), pages.end());
    for (size_t i = 0; i < pages.size(); ++i)
        ASSERT_EQ(pages[i], 2 + i) << "every page once, none skipped";
    EXPECT_EQ(ReadBytes(t.Index()).size(), (2u + 2 * each) * 2048);
}

// While one process holds the lock the other waits for it, then allocates after the holder's page.
TEST(IndexFileConcurrency, TheOtherProcessWaitsForTheLock) {
    IndexedTable t;
    ASSERT_TRUE(t.created);
    TempPath out;
    iref<Table> table = OpenTable(nullptr, t.temp.path.c_str(), 0);
    ASSERT_TRUE(table);
    auto *file = static_cast<DTable *>(table.Get())->IndexesOfTable().FileObject();
    ASSERT_TRUE(file->Lock(true));
    os::Handle probe = os::StartProcess({IndexProbe(), "alloc", t.temp.path, "1", out.path});
    ASSERT_NE(probe, os::kInvalidHandle);
    uint32_t code = 0xDEAD;
    // The probe should still be waiting when this time is up, so the wait must report false.
    EXPECT_FALSE(os::WaitProcess(probe, 500, &code)) << "the probe got the lock we hold";
    EXPECT_EQ(file->AllocatePage(nullptr), 2u);
    ASSERT_TRUE(file->Unlock());
    if (!os::WaitProcess(probe, 600000, &code))
        os::KillProcess(probe);
    ASSERT_EQ(code, 0u);
    std::ifstream in(out.path);
    // Starts at 0, so an empty output file cannot look like the expected page. Page 3 shows that
    // the probe read the parameters after it got the lock; with those from before it would have
    // taken page 2 as well.
    uint32_t page = 0;
    in >> page;
    EXPECT_EQ(page, 3u);
}

} // namespace
