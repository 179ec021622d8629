#include "tabledialog/indexlist.h"

#include "appframe/vtfile/pathsyntax.h"
#include "tables/ktbl.h"
#include "tables/ktbl_testing.h"
#include "tables/structure_dialog.h"

#include <gtest/gtest.h>

#include <cstring>

using ktbl_testing::Field;
using ktbl_testing::Index;
using ktbl_testing::Link;

namespace {
// A path in the target's syntax: "dir" components joined with its separator under its root.
std::string Path(std::initializer_list<const char *> parts) {
#ifdef _WIN32
    // A separator goes before each part, so the root carries none: {"data", "t.KTBL"} gives
    // C:\data\t.KTBL here and /data/t.KTBL elsewhere.
    std::string path = "C:";
    const char *sep = "\\";
#else
    std::string path;
    const char *sep = "/";
#endif
    for (const char *p : parts)
        path += std::string(sep) + p;
    return path;
}

// A table of two fields with one index over the second, in the table's index file "t.KX" (relative).
struct Indexed {
    // Members are initialised in this order, and the arrays and `params` take addresses of the
    // ones above them. Reordering would use members before they exist, and a copied object would
    // still point into the original.
    KTBL_FieldDesc a = Field(1, "Name", ktbl::kText, 20);
    KTBL_FieldDesc b = Field(2, "Price", ktbl::kNumber, 8);
    const KTBL_FieldDesc *fields[2] = {&a, &b};
    KTBL_LinkFileDesc table = Link(ktbl::kLinkTableFile);
    KTBL_LinkFileDesc index = Link(ktbl::kLinkIndexFile, "t.KX", ktbl::kLinkRelative);
    // The order fixes the ordinals: the table file is link 0 and the index file link 1.
    const KTBL_LinkFileDesc *links[2] = {&table, &index};
    // Id 7, link ordinal 1 and a single key over field position 1, which is "Price". The tests
    // below rely on these numbers.
    Index byPrice{7, "ByPrice", 1, {1}, ktbl::kIndexUnique};
    const KTBL_IndexDesc *indexes[1] = {&byPrice.Desc()};
    std::string file = Path({"data", "t.KTBL"});
    CreateTableParams params = {sizeof(CreateTableParams), nullptr, file.c_str(), fields, 2, links, 2, indexes, 1};
};

// `size` and `count` stay zero because Add and Replace fill them in. `name` must fit the array
// with its terminator, as strcpy does not check.
KTBL_IndexDesc Head(uint32_t id, const char *name) {
    KTBL_IndexDesc head;
    std::memset(&head, 0, sizeof head);
    head.id = id;
    std::strcpy(head.name, name);
    return head;
}
} // namespace

TEST(IndexList, LoadFindsTheIndexFileAndTheKeyFields) {
    Indexed t;
    FieldList fields;
    fields.Load(&t.params);
    IndexList list;
    list.Load(&t.params, fields, t.file.c_str());
    EXPECT_EQ(list.LinkOrdinal(), 1);
    EXPECT_STREQ(list.FileName().c_str(), "t.KX");
    EXPECT_TRUE(list.Relative());
    ASSERT_EQ(list.Count(), 1);
    const IndexList::Entry &e = list.At(0);
    EXPECT_EQ(e.head.size, 148u);
    ASSERT_EQ(e.keys.size(), 1u);
    EXPECT_EQ(e.keys[0].field, 0u); // a position in the index's own copies
    EXPECT_STREQ(e.copies[0].name, "Price");
    // Compared by address: the entry has to refer to the working field itself, not to an equal
    // descriptor.
    EXPECT_EQ(e.stands[0], fields.At(1));
    EXPECT_TRUE(e.valid);
    EXPECT_TRUE(list.IsValid());

    // An empty link name stands for the table's base name with ".KX"; a link ordinal past the links for none.
    std::memset(t.index.name, 0, sizeof t.index.name);
    // The parameters point at t.index, so this load sees the cleared name. It also shows that a
    // second load starts afresh.
    list.Load(&t.params, fields, t.file.c_str());
    EXPECT_STREQ(list.FileName().c_str(), "t.KX");
    // There are two links, so ordinal 5 fits none and the list falls back to no link and no name.
    t.byPrice.Desc().link = 5;
    list.Load(&t.params, fields, t.file.c_str());
    EXPECT_EQ(list.LinkOrdinal(), -1);
    EXPECT_STREQ(list.FileName().c_str(), "");
}

TEST(IndexList, RelativeNamesAreTheTablesNeighbours) {
    std::string table = Path({"data", "t.KTBL"});
    std::string full = Path({"data", "t.KX"});
    IndexList list;
    // No name yet: the table's base name.
    EXPECT_TRUE(list.Convert(nullptr, false, table.c_str()));
    EXPECT_EQ(std::string(list.FileName().c_str()), full);
    EXPECT_TRUE(list.Convert(nullptr, true, table.c_str()));
    EXPECT_STREQ(list.FileName().c_str(), "t.KX");
    EXPECT_TRUE(list.Relative());
    // Same name and same flag as before, so nothing changes and the answer is false.
    EXPECT_FALSE(list.Convert(nullptr, true, table.c_str()));
    // Back to the full name: resolved against the table's folder, whatever the current directory is.
    EXPECT_TRUE(list.Convert(nullptr, false, table.c_str()));
    EXPECT_EQ(std::string(list.FileName().c_str()), full);
    // A name elsewhere on the same root becomes relative with "..".
    std::string other = Path({"other", "x"});
    // "x" first gains ".KX"; from the data folder the path then leads one level up and into
    // "other".
    EXPECT_TRUE(list.Convert(other.c_str(), true, table.c_str()));
    EXPECT_EQ(std::string(list.FileName().c_str()),
              std::string("..") + PathSeparator() + "other" + PathSeparator() + "x.KX");
}

// A copy under a new table name gets its own index file while the name is still the old table's default; a name
// chosen by hand stays.
TEST(IndexList, TheDefaultIndexFileNameFollowsTheTable) {
    const std::string table = Path({"data", "t.KTBL"}), copy = Path({"data", "t2.KTBL"});
    const std::string moved = Path({"other", "t2.KTBL"});
    struct Case {
        bool relative;
        const char *given; // null: the default
        std::string table, expected;
        bool changed;
    } cases[] = {
        {false, nullptr, copy, Path({"data", "t2.KX"}), true},
        {true, nullptr, copy, "t2.KX", true},
        {false, nullptr, moved, Path({"other", "t2.KX"}), true},
        {false, nullptr, table, Path({"data", "t.KX"}), false},  // the same table
        {false, "mine", copy, Path({"data", "mine.KX"}), false}, // chosen by hand
    };
    for (const Case &c : cases) {
        IndexList list;
        list.Convert(c.given, c.relative, table.c_str());
        EXPECT_EQ(list.FollowTable(table.c_str(), c.table.c_str()), c.changed) << c.table;
        EXPECT_EQ(std::string(list.FileName().c_str()), c.expected) << c.table;
        EXPECT_EQ(list.Relative(), c.relative);
    }
    // In other case it is still the default; no name at all stays none.
    IndexList upper;
    upper.SetFileName(Path({"DATA", "T.kx"}).c_str());
    EXPECT_TRUE(upper.FollowTable(table.c_str(), copy.c_str()));
    IndexList none;
    EXPECT_FALSE(none.FollowTable(table.c_str(), copy.c_str()));
    EXPECT_STREQ(none.FileName().c_str(), "");
}

TEST(IndexList, ValidationMessages) {
    Indexed t;
    FieldList fields;
    fields.Load(&t.params);
    IndexList list;
    list.Load(&t.params, fields, t.file.c_str());
    struct Case {
        KTBL_IndexDesc head;
        int except;
        const char *message;
    };
    KTBL_IndexDesc longName = Head(9, "");
    // Fills the array without leaving a terminator, the longest name a head can carry, which must
    // be refused as too long.
    std::memset(longName.name, 'n', sizeof longName.name);
    // The loaded index holds id 7 and the name "ByPrice". An `except` of 0 means that index is the
    // one being edited, so its own id and name are free to reuse; a null message means the head
    // must be accepted.
    const Case cases[] = {
        {Head(0, "A"), -1, "Index cannot have zero id"},
        {Head(7, "A"), -1, "Identifier 7 is already in use"},
        {Head(9, ""), -1, "Incorrect index name length"},
        {longName, -1, "Incorrect index name length"},
        {Head(9, "byprice"), -1, "Index name \"byprice\" is already in use"},
        {Head(9, "byprice"), 0, nullptr},
        {Head(7, "Other"), 0, nullptr},
    };
    for (const Case &c : cases) {
        try {
            list.Validate(c.head, c.except);
            // Reached only when nothing was thrown, so a case that expects a message fails here.
            EXPECT_EQ(c.message, nullptr);
        } catch (const VantorException &e) {
            // Has to end the test on failure, since the string comparison below needs a real
            // message.
            ASSERT_NE(c.message, nullptr) << e.Message();
            EXPECT_STREQ(e.Message(), c.message);
        }
    }
}

TEST(IndexList, AnIndexIsInvalidOnceItsFieldChangesOrGoes) {
    Indexed t;
    FieldList fields;
    fields.Load(&t.params);
    IndexList list;
    list.Load(&t.params, fields, t.file.c_str());
    // Moving fields keeps the index valid; its key then names the field's new position.
    ASSERT_TRUE(fields.Move({1}, true));
    EXPECT_TRUE(list.CheckAll(fields));
    EXPECT_EQ(list.WorkingKeys(0, fields)[0].field, 0u);
    // Changing the field makes it invalid.
    fields.Store(Field(2, "Price", ktbl::kNumber, 4, ktbl::kNumberInteger), fields.At(0));
    EXPECT_FALSE(list.CheckAll(fields));
    EXPECT_FALSE(list.IsValid());
    // Replacing the index over the current field heals it; deleting the field breaks it again.
    list.Replace(0, list.At(0).head, list.WorkingKeys(0, fields), fields);
    EXPECT_TRUE(list.CheckAll(fields));
    // Forget comes before Remove, while At(0) still yields the pointer that the entries have to
    // drop.
    list.Forget(fields.At(0));
    fields.Remove(0);
    EXPECT_FALSE(list.CheckAll(fields));
    // A missing field gives -1, which reads as UINT32_MAX in the unsigned field number.
    EXPECT_EQ(list.WorkingKeys(0, fields)[0].field, UINT32_MAX);
}

TEST(IndexList, IndexesExistExactlyWhenTheFileIsNamed) {
    Indexed t;
    FieldList fields;
    fields.Load(&t.params);
    IndexList list;
    list.Load(&t.params, fields, t.file.c_str());
    // The name "t.KX" stays behind when the last index goes, and a name without indexes is not
    // valid.
    list.Remove(0);
    EXPECT_FALSE(list.IsValid());
    list.SetFileName("");
    EXPECT_TRUE(list.IsValid());
    // The key names position 0, an existing field, so the index itself is valid and the empty file
    // name alone makes the list invalid.
    list.Add(Head(3, "ByName"), {{12, 0, 0}}, fields);
    EXPECT_FALSE(list.IsValid());
}

TEST(IndexList, ResultsOfANewTableAddTheIndexFileLink) {
    KTBL_FieldDesc a = Field(1, "Name", ktbl::kText, 20);
    KTBL_FieldDesc b = Field(2, "Price", ktbl::kNumber, 8);
    FieldList fields;
    fields.Store(a, nullptr);
    fields.Store(b, nullptr);
    IndexList list;
    std::string table = Path({"data", "t.KTBL"});
    // The first key is over "Price" at position 1, the second over "Name" at position 0. After the
    // move below the two have swapped places, so the result must say 0 and 1.
    list.Add(Head(5, "ByPrice"), {{12, 1, ktbl::kKeyDescending}, {12, 0, ktbl::kKeyIgnoreCase}}, fields);
    list.Convert(nullptr, true, table.c_str());
    // Fields move after the index was made: the result follows them.
    ASSERT_TRUE(fields.Move({1}, true));
    EditStructParams params;
    list.Results(nullptr, fields, params);
    ASSERT_EQ(params.links.size(), 1u);
    const KTBL_LinkFileDesc &l = params.links[0];
    EXPECT_EQ(l.twelve, 12u);
    EXPECT_EQ(l.one, 1u);
    EXPECT_EQ(l.restSize, 268u);
    EXPECT_EQ(l.kind, ktbl::kLinkIndexFile);
    EXPECT_EQ(l.flags, ktbl::kLinkRelative);
    EXPECT_STREQ(l.name, "t.KX");
    ASSERT_EQ(params.indexes.size(), 1u);
    const KTBL_IndexDesc &d = params.indexes[0].Index();
    // A head of 148 bytes and two keys of 12 bytes each.
    EXPECT_EQ(params.indexes[0].Size(), 148u + 24u);
    EXPECT_EQ(d.size, 172u);
    EXPECT_EQ(d.count, 2u);
    // There were no initial links, so the appended one has ordinal 0.
    EXPECT_EQ(d.link, 0u);
    EXPECT_EQ(d.fields[0].field, 0u);
    EXPECT_EQ(d.fields[0].flags, ktbl::kKeyDescending);
    EXPECT_EQ(d.fields[1].field, 1u);

    // Without indexes: only the initial links.
    list.Remove(0);
    // `params` still holds the first result, so this also proves that Results clears what it
    // finds.
    list.Results(nullptr, fields, params);
    EXPECT_TRUE(params.links.empty());
    EXPECT_TRUE(params.indexes.empty());
}

TEST(IndexList, ResultsOfAnEditedTableReuseItsLink) {
    Indexed t;
    FieldList fields;
    fields.Load(&t.params);
    IndexList list;
    list.Load(&t.params, fields, t.file.c_str());
    // Turns the relative "t.KX" into the full path, so the reused link must change both its name
    // and its flag.
    list.Convert(nullptr, false, t.file.c_str());
    EditStructParams params;
    list.Results(&t.params, fields, params);
    ASSERT_EQ(params.links.size(), 2u);
    // Relative was the link's one flag, so clearing it leaves 0.
    EXPECT_EQ(params.links[1].flags, 0u);
    EXPECT_EQ(std::string(params.links[1].name), Path({"data", "t.KX"}));
    ASSERT_EQ(params.indexes.size(), 1u);
    EXPECT_EQ(params.indexes[0].Index().link, 1u);
    EXPECT_EQ(params.indexes[0].Index().flags, ktbl::kIndexUnique);
    // Inside the list the key's field number is 0, a position among its copies; the result must
    // give the working position 1 again.
    EXPECT_EQ(params.indexes[0].Index().fields[0].field, 1u);
}
