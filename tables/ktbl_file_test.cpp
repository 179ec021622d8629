/*
 * Builds table files in memory and checks what the writer produces and what the reader and the
 * field check accept or refuse. Input holds descriptors by value and turns them into the pointer
 * arrays that preparation takes; Write prepares and writes them, and Read parses the resulting
 * bytes. The reader tests patch a valid file at fixed offsets, which hold only while the tables
 * they start from keep their sizes. The writer tests spoil an Input before it is prepared and
 * expect 87.
 */
#include "tables/ktbl_file.h"
#include "tables/ktbl_testing.h"
#include "tables/memory_file.h"

#include <gtest/gtest.h>

#include <string>

using namespace ktbl_testing;

namespace {

// Descriptors as the engine's creation receives them: arrays of pointers.
struct Input {
    std::vector<KTBL_FieldDesc> fields;
    std::vector<KTBL_LinkFileDesc> links;
    std::vector<Index> indexes;
    // Filled by Prepare and pointing into the three vectors above; after one of those grows, or
    // the Input is copied, they are stale until the next Prepare.
    std::vector<const KTBL_FieldDesc *> fieldPtrs;
    std::vector<const KTBL_LinkFileDesc *> linkPtrs;
    std::vector<const KTBL_IndexDesc *> indexPtrs;

    // Rebuilds the pointer lists on each call, so edits and copies made since the last one are
    // taken up. The counts come from the value vectors.
    uint32_t Prepare(TableStructure *out) {
        fieldPtrs.clear();
        linkPtrs.clear();
        indexPtrs.clear();
        for (auto &f : fields)
            fieldPtrs.push_back(&f);
        for (auto &l : links)
            linkPtrs.push_back(&l);
        for (auto &x : indexes)
            indexPtrs.push_back(&x.Desc());
        return PrepareTableStructure(fieldPtrs.data(), static_cast<uint32_t>(fields.size()), linkPtrs.data(),
                                     static_cast<uint32_t>(links.size()), indexPtrs.data(),
                                     static_cast<uint32_t>(indexes.size()), out);
    }
};

// Two fields (X: 8-byte Number, Name: 10-byte Text), both links and one index on X.
Input Indexed() {
    Input in;
    in.fields = {Field(201, "X", ktbl::kNumber, 8), Field(202, "Name", ktbl::kText, 10)};
    in.links = {Link(1), Link(2, "t.KX")};
    // Link ordinal 1 is the kind-2 link; key field ordinal 0 is X.
    in.indexes.emplace_back(1, "ByX", 1, std::initializer_list<uint32_t>{0});
    return in;
}

// Takes a copy because Prepare changes the pointer lists. The ASSERT macros need a void function,
// so this one uses EXPECT and returns bytes even after a failure.
std::vector<uint8_t> Write(Input in) {
    TableStructure s;
    EXPECT_EQ(in.Prepare(&s), 0u);
    MemoryTableFile file;
    uint64_t records = 0;
    EXPECT_TRUE(WriteTableFile(file, Info(), s, &records));
    // No records follow the headers, so the record area must start exactly at the end of the
    // bytes.
    EXPECT_EQ(records, file.bytes.size());
    return file.bytes;
}

// Copies instead of casting because offsets such as 127 are unaligned. The caller keeps at + 4
// within the vector.
uint32_t U32(const std::vector<uint8_t> &b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Replaces all four bytes, so a character value also clears the three after it: 'x' at 580 turns
// Name into x.
void Put(std::vector<uint8_t> &b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Works on its own copy, which leaves the caller's bytes intact for the next case.
uint32_t Read(std::vector<uint8_t> bytes, TableLayout *layout = nullptr) {
    MemoryTableFile file(std::move(bytes));
    TableLayout local;
    return ReadTableFile(file, layout ? layout : &local);
}

} // namespace

TEST(TableFile, OneNumberFieldHasTheWorkedSizes) {
    Input in;
    in.fields = {Field(1, "X", ktbl::kNumber, 8)};
    std::vector<uint8_t> b = Write(in);
    // 256 + 24 + 128 = 408, then 8 + 148 for the field area and 8 each for the empty link and
    // index areas.
    ASSERT_EQ(b.size(), 580u);
    // The directory's own size, then information block, records, fields, links and indexes
    // relative to 256: records at 580 give 324, fields at 408 give 152.
    const uint32_t directory[] = {24, 24, 324, 152, 308, 316};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(U32(b, 256 + 4 * i), directory[i]) << "directory word " << i;
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(b.data())), "Vantor");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(b.data() + 7)), "Vantor Table File Format");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(b.data() + 47)), "Vantor Tables");
    EXPECT_EQ(U32(b, 127), 256u);
    for (size_t i = 131; i < 256; ++i)
        ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(U32(b, 408), 1u); // field area header {1, 8}
    EXPECT_EQ(U32(b, 412), 8u);
    EXPECT_EQ(U32(b, 416), 148u);
    EXPECT_EQ(U32(b, 564), 0u); // link area header {0, 8}
    EXPECT_EQ(U32(b, 568), 8u);
    EXPECT_EQ(U32(b, 572), 0u); // index area header {0, 8}

    TableLayout layout;
    ASSERT_EQ(Read(b, &layout), 0u);
    // The reader returns absolute positions: the stored 324 becomes 580 and 24 becomes 280.
    EXPECT_EQ(layout.recordsPosition, 580u);
    EXPECT_EQ(layout.infoPosition, 280u);
    EXPECT_EQ(layout.info.changeCount, 1u);
    ASSERT_EQ(layout.structure.fields.size(), 1u);
    EXPECT_EQ(layout.structure.RecordLength(), 8u);
}

TEST(TableFile, IndexedTableReadsBackItsStructure) {
    std::vector<uint8_t> b = Write(Indexed());
    // The fields end at 408 + 8 + 2 * 148 = 712, the links at 712 + 8 + 2 * 280 = 1280, the index
    // at 1280 + 8 + 160 = 1448.
    EXPECT_EQ(b.size(), 1448u);
    TableLayout layout;
    ASSERT_EQ(Read(b, &layout), 0u);
    EXPECT_EQ(layout.structure.fields.size(), 2u);
    EXPECT_EQ(layout.structure.links.size(), 2u);
    EXPECT_EQ(layout.structure.IndexFileLink(), 1);
    ASSERT_EQ(layout.structure.indexes.size(), 1u);
    EXPECT_STREQ(layout.structure.indexes[0].Index().name, "ByX");
    EXPECT_EQ(layout.recordsPosition, 1448u);
}

// Layout of Indexed(): info 280, field area 408 (fields at 416 and 564), link area 712 (links at 720 and 1000),
// index area 1280 (index at 1288, its key entry at 1436), records from 1448 (R = 18).
TEST(TableFile, ReaderRefusesEveryBrokenHeader) {
    // One overwrite at an absolute file offset. Width 1 changes a single signature character and
    // leaves its neighbours alone.
    struct Patch {
        size_t at;
        uint32_t value;
        int width = 4;
    };
    // Each case damages the valid file in one respect. The second kind-2 link also gets a name,
    // since a kind-2 link without one is refused anyway. The counts near 0x7FFFFFFF pass the upper
    // limit, but multiplied by a descriptor size they no longer fit in 32 bits.
    struct Case {
        const char *what;
        std::vector<Patch> patches;
        // 0 keeps the full length; 279 is one byte short of signature plus directory.
        size_t truncateTo = 0;
    } cases[] = {
        {"shorter than 280 bytes", {}, 279},
        {"maker tag", {{0, 'v', 1}}},
        {"maker tag's NUL", {{6, 0x41, 1}}},
        {"format name's NUL", {{31, 0x41, 1}}},
        {"signature size", {{127, 257}}},
        {"directory size", {{256, 23}}},
        {"information block beyond the file", {{260, 0x7FFFFF00}}},
        {"information block size", {{280, 127}}},
        {"zero word at 36", {{280 + 36, 1}}},
        {"zero word at 40", {{280 + 40, 1}}},
        {"zero word at 44", {{280 + 44, 1}}},
        {"zero word at 48", {{280 + 48, 0x80000000}}},
        {"no fields", {{408, 0}}},
        {"field count above 0x7FFFFFFF", {{408, 0x80000000}}},
        {"field count near 0x7FFFFFFF", {{408, 0x7FFFFFFF}}},
        {"field header size", {{412, 7}}},
        {"field area not before the record area", {{264, 152}}},
        {"fields running into the record area", {{264, 400}}},
        {"field descriptor size 143", {{416, 143}}},
        {"field descriptor size past the end", {{416, 0xFFFFFFF0}}},
        {"Number descriptor of 144 bytes", {{416, 144}}},
        {"field id 0", {{420, 0}}},
        {"field id above 0x7FFFFFFF", {{420, 0x80000000}}},
        {"field type 5", {{428, 5}}},
        {"Integer Number of length 8", {{560, 1}}},
        {"Unsigned without Integer", {{560, 2}}},
        {"non-integer Number of length 2", {{424, 2}}},
        {"Number option bit 2", {{560, 4}}},
        {"empty field name", {{432, 0}}},
        {"Text of length 0", {{572, 0}}},
        {"Text option bit 1", {{708, 2}}},
        {"repeated field id", {{568, 201}}},
        {"repeated field name ignoring case", {{580, 'x'}}},
        {"link count near 0x7FFFFFFF", {{712, 0x7FFFFFFF}}},
        {"link word 0", {{720, 13}}},
        {"link word 4", {{724, 2}}},
        {"link word 12", {{732, 269}}},
        {"link flag bit 9", {{728, 0x300}}},
        {"second kind-2 link", {{736, 2}, {740, 'a'}}},
        {"kind-2 link without a name", {{1020, 0}}},
        {"no index with a kind-2 link", {{1280, 0}}},
        {"indexes without a kind-2 link", {{1016, 3}}},
        {"index count above 0x7FFFFFFF", {{1280, 0x80000000}}},
        {"index size 147", {{1288, 147}}},
        {"index size past the end", {{1288, 0xFFFFFFF0}}},
        {"index size not 148 + 12 n", {{1288, 172}}},
        {"index id 0", {{1292, 0}}},
        {"index id above 0x7FFFFFFF", {{1292, 0x80000000}}},
        {"no key fields", {{1296, 0}}},
        {"more key fields than fields", {{1296, 3}}},
        {"link ordinal of the kind-1 link", {{1300, 0}}},
        {"index flag bit 1", {{1304, 2}}},
        {"empty index name", {{1308, 0}}},
        {"key entry size", {{1436, 11}}},
        {"key field ordinal", {{1440, 2}}},
        {"key flag bit 1", {{1444, 2}}},
    };
    std::vector<uint8_t> valid = Write(Indexed());
    valid.resize(valid.size() + 45, 0x5A); // 2.5 records, so oversized reads have bytes to find
    // The unpatched file must be accepted, or the refusals below would prove nothing. It also
    // shows that a partial last record, 9 of 18 bytes, is tolerated.
    ASSERT_EQ(Read(valid), 0u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = valid;
        for (const Patch &p : c.patches)
            if (p.width == 1)
                b[p.at] = static_cast<uint8_t>(p.value);
            else
                Put(b, p.at, p.value);
        if (c.truncateTo)
            b.resize(c.truncateTo);
        EXPECT_EQ(Read(b), ktbl::kErrorTableFormat);
    }
}

TEST(TableFile, ReaderAcceptsWhatItDoesNotExamine) {
    // Offset 40 lies behind the format name's NUL at 31, and 280 + 60 behind the zero words
    // checked at 316 to 331. Offset 736 is the kind of the first link, which the index does not
    // use.
    struct Case {
        const char *what;
        size_t at;
        uint8_t value;
    } cases[] = {
        {"creator name", 47, 'X'},
        {"rest of the format name field", 40, 'X'},
        {"zero tail of the signature", 200, 1},
        {"information block tail", 280 + 60, 7},
        {"link kind other than 2", 736, 7},
        {"index area header size", 1284, 0},
    };
    std::vector<uint8_t> valid = Write(Indexed());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = valid;
        b[c.at] = c.value;
        EXPECT_EQ(Read(b), 0u);
    }
    // The index file's own signature is not a table file's.
    std::vector<uint8_t> b = valid;
    // Both format names take 25 bytes, so the terminator stays at 31 and the name itself must
    // cause the refusal.
    std::memcpy(b.data() + 7, ktbl::kIndexFormatName, sizeof ktbl::kIndexFormatName);
    EXPECT_EQ(Read(b), ktbl::kErrorTableFormat);
}

TEST(TableFile, FieldDescriptorValidity) {
    // The name field has 128 bytes: 127 characters leave room for the NUL, 128 leave none.
    std::string n127(127, 'n'), n128(128, 'n');
    // The last two Field arguments are options and size. Untyped and Binary pass with 144 bytes,
    // where Text needs 148. A Number with option 2 is refused unless bit 1 is set too, and
    // 0xFFFFF000 is one more than the longest Binary.
    struct Case {
        const char *what;
        KTBL_FieldDesc field;
        bool valid;
    } cases[] = {
        {"name of 127 characters", Field(1, n127.c_str(), ktbl::kText, 5), true},
        {"name of 128 characters", Field(1, n128.c_str(), ktbl::kText, 5), false},
        {"untyped of any length", Field(1, "u", ktbl::kUntyped, 0, 0xFF, 144), true},
        {"Text multiline", Field(1, "t", ktbl::kText, 0x7FFFFFFF, 1), true},
        {"Text of 144 bytes", Field(1, "t", ktbl::kText, 5, 0, 144), false},
        {"Integer 1, 2 and 4", Field(1, "i", ktbl::kNumber, 2, 3), true},
        {"Integer of 8", Field(1, "i", ktbl::kNumber, 8, 1), false},
        {"float 10", Field(1, "f", ktbl::kNumber, 10), true},
        {"float 2", Field(1, "f", ktbl::kNumber, 2), false},
        {"Unsigned alone", Field(1, "f", ktbl::kNumber, 4, 2), false},
        {"Boolean default true", Field(1, "b", ktbl::kBoolean, 1, 1), true},
        {"Boolean of 2", Field(1, "b", ktbl::kBoolean, 2), false},
        {"Binary of 144 bytes", Field(1, "x", ktbl::kBinary, 0xFFFFEFFF, 77, 144), true},
        {"Binary too long", Field(1, "x", ktbl::kBinary, 0xFFFFF000, 0, 144), false},
        {"Binary empty", Field(1, "x", ktbl::kBinary, 0), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidFieldDesc(c.field), c.valid) << c.what;
}

TEST(TableFile, WriterPreparesTheLinkList) {
    // A kind-2 link with no index: every link is dropped.
    Input noIndex = Indexed();
    noIndex.indexes.clear();
    TableStructure s;
    ASSERT_EQ(noIndex.Prepare(&s), 0u);
    EXPECT_TRUE(s.links.empty());
    TableLayout layout;
    ASSERT_EQ(Read(Write(noIndex), &layout), 0u);
    EXPECT_TRUE(layout.structure.links.empty());

    // Indexes and a kind-2 link but no kind-1: the default kind-1 goes first, ordinals move up.
    Input noTableLink;
    noTableLink.fields = Indexed().fields;
    // A kind-2 link may have flags 0, whereas a kind-1 link needs 0x100.
    noTableLink.links = {Link(2, "t.KX", 0)};
    // Ordinal 0 is the kind-2 link here, the single entry of the list as passed in.
    noTableLink.indexes.emplace_back(1, "ByX", 0, std::initializer_list<uint32_t>{0});
    noTableLink.indexes.emplace_back(2, "ByName", 0, std::initializer_list<uint32_t>{1, 0});
    ASSERT_EQ(noTableLink.Prepare(&s), 0u);
    ASSERT_EQ(s.links.size(), 2u);
    KTBL_LinkFileDesc tableLink = Link(1);
    EXPECT_EQ(std::memcmp(&s.links[0], &tableLink, sizeof tableLink), 0);
    EXPECT_EQ(s.links[1].kind, 2u);
    // The inserted link moves the kind-2 link from 0 to 1; an index left at 0 would name the
    // kind-1 link.
    EXPECT_EQ(s.indexes[0].Index().link, 1u);
    EXPECT_EQ(s.indexes[1].Index().link, 1u);
    // The reader refuses an ordinal on a kind-1 link, so success confirms the shift in the stored
    // file.
    ASSERT_EQ(Read(Write(noTableLink)), 0u);

    // An index passed in a larger buffer is written with exactly 148 + 12 n bytes.
    Input spare = Indexed();
    spare.indexes.clear();
    // The size word says 160 while the buffer holds 200 bytes; the 40 spare ones must not reach
    // the file.
    spare.indexes.emplace_back(1, "ByX", 1, std::initializer_list<uint32_t>{0}, 0, 40);
    EXPECT_EQ(Write(spare).size(), 1448u);
}

TEST(TableFile, WriterRejectsInvalidInput) {
    struct Case {
        const char *what;
        void (*spoil)(Input &);
    } cases[] = {
        {"invalid field", [](Input &in) { in.fields[1].length = 0; }},
        {"repeated field id", [](Input &in) { in.fields[1].id = 201; }},
        {"repeated field name", [](Input &in) { std::strcpy(in.fields[1].name, "x"); }},
        {"no fields", [](Input &in) { in.fields.clear(), in.indexes.clear(); }},
        {"link word 0", [](Input &in) { in.links[0].twelve = 11; }},
        {"link word 4", [](Input &in) { in.links[1].one = 0; }},
        {"link word 12", [](Input &in) { in.links[1].restSize = 267; }},
        {"link flag bit 0", [](Input &in) { in.links[1].flags = 0x101; }},
        {"link kind 3", [](Input &in) { in.links[1].kind = 3; }},
        {"kind 1 not first", [](Input &in) { std::swap(in.links[0], in.links[1]); }},
        {"kind 1 without 0x100", [](Input &in) { in.links[0].flags = 0; }},
        {"kind 1 with a name", [](Input &in) { in.links[0].name[0] = 'a'; }},
        {"second kind 2", [](Input &in) { in.links.push_back(Link(2, "u.KX")); }},
        {"kind 2 without a name", [](Input &in) { in.links[1].name[0] = 0; }},
        {"index without links", [](Input &in) { in.links.clear(); }},
        {"index size", [](Input &in) { in.indexes[0].Desc().size = 161; }},
        {"index id 0", [](Input &in) { in.indexes[0].Desc().id = 0; }},
        {"index id above 0x7FFFFFFF", [](Input &in) { in.indexes[0].Desc().id = 0x80000000; }},
        {"no key fields", [](Input &in) { in.indexes[0].Desc().count = 0; }},
        {"more keys than fields",
         [](Input &in) {
             // Rebuilds the index because raising count alone would leave key entries outside its
             // buffer. Three keys exceed the two fields.
             in.indexes[0] = Index(1, "ByX", 1, std::initializer_list<uint32_t>{0, 1, 0});
         }},
        {"link ordinal past the list", [](Input &in) { in.indexes[0].Desc().link = 2; }},
        {"link ordinal on kind 1", [](Input &in) { in.indexes[0].Desc().link = 0; }},
        {"index flag bit 1", [](Input &in) { in.indexes[0].Desc().flags = 2; }},
        {"empty index name", [](Input &in) { in.indexes[0].Desc().name[0] = 0; }},
        {"key entry size", [](Input &in) { in.indexes[0].Key(0).size = 13; }},
        {"key field ordinal", [](Input &in) { in.indexes[0].Key(0).field = 2; }},
        {"key flag bit 1", [](Input &in) { in.indexes[0].Key(0).flags = 2; }},
        {"field twice in an index",
         [](Input &in) {
             // Two keys are allowed with two fields and each entry is valid alone, so the repeated
             // ordinal must cause the refusal.
             in.indexes[0] = Index(1, "ByX", 1, std::initializer_list<uint32_t>{0, 0});
         }},
        {"repeated index id",
         [](Input &in) { in.indexes.emplace_back(1, "Other", 1, std::initializer_list<uint32_t>{1}); }},
        {"repeated index name",
         [](Input &in) { in.indexes.emplace_back(2, "byx", 1, std::initializer_list<uint32_t>{1}); }},
    };
    TableStructure s;
    Input good = Indexed();
    // The unspoiled Input must pass, so that each 87 below comes from its own change.
    ASSERT_EQ(good.Prepare(&s), 0u);
    for (const Case &c : cases) {
        Input in = Indexed();
        c.spoil(in);
        EXPECT_EQ(in.Prepare(&s), 87u) << c.what;
    }
    // A missing descriptor.
    Input in = Indexed();
    // Called to fill the pointer lists. The calls below bypass Prepare, which would refill them
    // and overwrite the null pointer.
    in.Prepare(&s);
    in.fieldPtrs[1] = nullptr;
    EXPECT_EQ(PrepareTableStructure(in.fieldPtrs.data(), 2, in.linkPtrs.data(), 2, in.indexPtrs.data(), 1, &s), 87u);
    // Restored so that the missing link descriptor is the one fault in the second call.
    in.fieldPtrs[1] = &in.fields[1];
    in.linkPtrs[1] = nullptr;
    EXPECT_EQ(PrepareTableStructure(in.fieldPtrs.data(), 2, in.linkPtrs.data(), 2, in.indexPtrs.data(), 1, &s), 87u);
}

// One Number field X (layout of OneNumberFieldHasTheWorkedSizes) and two zero records: directory words at 260
// (info), 264 (records), 268 (fields), 272 (links), 276 (indexes), all relative to 256.
TEST(TableFile, ReaderRefusesOverlappingAreasAndRecordsBeyondTheEnd) {
    Input in;
    in.fields = {Field(1, "X", ktbl::kNumber, 8)};
    std::vector<uint8_t> valid = Write(in);
    // Two 8-byte records bring the file to 596 bytes, or 340 relative to 256.
    valid.resize(valid.size() + 16, 0);
    // The moved link and index areas land on bytes that read as a count of 0, so their position
    // has to be what is refused. 24 + 60 hits the zero tail of the information block, and 152 + 8
    // + 20 the zeros after X in the field name. A record area at 324 + 16 starts at the end of the
    // file and holds no records.
    const struct {
        const char *what;
        size_t word;
        uint32_t value;
        uint32_t expected;
    } cases[] = {
        // The record area starts with zeros, which read as an empty index area: the first stored row would
        // change the index count, and the file would no longer open.
        {"index area in the record area", 276, 324, ktbl::kErrorTableFormat},
        {"link area in the information block", 272, 24 + 60, ktbl::kErrorTableFormat},
        {"link area in a field name", 272, 152 + 8 + 20, ktbl::kErrorTableFormat},
        {"index area over the link area", 276, 308, ktbl::kErrorTableFormat},
        {"record area beyond the end of the file", 264, 0x10000000, ktbl::kErrorTableFormat},
        {"record area one byte beyond the end", 264, 324 + 17, ktbl::kErrorTableFormat},
        {"record area at the end of the file", 264, 324 + 16, 0},
        {"as written", 264, 324, 0},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> b = valid;
        Put(b, c.word, c.value);
        EXPECT_EQ(Read(b), c.expected) << c.what;
    }
}
