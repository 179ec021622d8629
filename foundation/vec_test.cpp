/*
 * Tests the vectors, from plain values to owned pointers, copying lists and maps. The plain vec
 * tests check positions, clamping and storage layout. The owning tests use Counted objects, which
 * record their ids as they die and count those still alive, so that both the order of destruction
 * and a leak show up. Tables of cases give the arguments with the expected result and the
 * remaining contents. The fixture resets the shared counters before each of its tests and checks
 * them afterwards.
 */
#include "foundation/counted_test_helper.h"
#include "foundation/text.h"
#include "foundation/vec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Opaque; // never defined: a vector that only stores pointers must not need it

#pragma pack(push, 1)
// Packed, so the fields take 1 + 2 + 2 + 1 = 6 bytes; with the usual alignment of uint16_t there
// would be padding and the size would be 8.
struct SixBytes {
    uint8_t flags;
    uint16_t key;
    uint16_t cmd;
    uint8_t pad;
};
#pragma pack(pop)
static_assert(sizeof(SixBytes) == 6, "one accelerator-sized block");

// The ids in slot order, with -1 for a null slot, so that contents can be compared in one step.
std::vector<int> Ids(const vec<Counted *> &v) {
    std::vector<int> ids;
    for (int i = 0; i < v.Count(); ++i)
        ids.push_back(v[i] ? v[i]->id : -1);
    return ids;
}

// An owning vector holding Counted 0..n-1.
void Fill(ivec<Counted> &v, int n) {
    for (int i = 0; i < n; ++i)
        v.Add(new Counted(i));
}

// For Sort: qsort passes the addresses of two slots, so each argument points to a Counted pointer,
// not to a Counted.
int CompareCountedIds(const void *a, const void *b) {
    int x = (*static_cast<Counted *const *>(a))->id, y = (*static_cast<Counted *const *>(b))->id;
    return x < y ? -1 : x > y ? 1 : 0;
}

// For Search and IndexOf, which pass the key first: `key` points to an int and `element` to a
// slot. The two sides differ in type, so this cannot serve Sort.
int CompareIdKey(const void *key, const void *element) {
    int x = *static_cast<const int *>(key), y = (*static_cast<Counted *const *>(element))->id;
    return x < y ? -1 : x > y ? 1 : 0;
}

class OwnedTest : public ::testing::Test {
  protected:
    void SetUp() override { Counted::Reset(); }
    // Runs after the test body has returned, when its local vectors have already destroyed what
    // they own.
    void TearDown() override { EXPECT_EQ(Counted::alive, 0) << "an element leaked or was deleted twice"; }
};

} // namespace

TEST(Vec, InsertAppends) {
    vec<int> v;
    EXPECT_EQ(v.Insert(0), 0);
    v[0] = 7;
    EXPECT_EQ(v.Insert(-1), 1);
    // A position past the end is clamped, so 99 gives index 2, not 99.
    EXPECT_EQ(v.Insert(99), 2);
    EXPECT_EQ(v.Count(), 3);
    EXPECT_EQ(v[0], 7);
}

TEST(Vec, InsertPlacesTheSlotAndKeepsTheOthers) {
    struct Case {
        int pos;
        int expectedIndex;
        std::vector<int> after; // 0 marks the new slot
    } cases[] = {
        {0, 0, {0, 1, 2, 3}},  {1, 1, {1, 0, 2, 3}},  {3, 3, {1, 2, 3, 0}},
        {-1, 3, {1, 2, 3, 0}}, {50, 3, {1, 2, 3, 0}}, {-7, 3, {1, 2, 3, 0}},
    };
    for (const Case &c : cases) {
        vec<int> v;
        // Insert finishes before operator[] reads the array's address, so a growth that moves the
        // array does no harm here.
        for (int x : {1, 2, 3})
            v[v.Insert(-1)] = x;
        int at = v.Insert(c.pos);
        ASSERT_EQ(at, c.expectedIndex) << "pos " << c.pos;
        // The new slot's content is undefined, so it is set before the whole vector is compared.
        v[at] = 0;
        EXPECT_EQ(std::vector<int>(v.begin(), v.end()), c.after) << "pos " << c.pos;
    }
}

TEST(Vec, DeleteRemovesAndClamps) {
    struct Case {
        int from, count, removed;
        std::vector<int> after;
    } cases[] = {
        {0, 1, 1, {2, 3, 4}}, {1, 2, 2, {1, 4}},       {2, -1, 2, {1, 2}},       {1, 100, 3, {1}},
        {0, -1, 4, {}},       {4, 1, 0, {1, 2, 3, 4}}, {-1, 1, 0, {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        vec<int> v;
        for (int x : {1, 2, 3, 4})
            v[v.Insert(-1)] = x;
        EXPECT_EQ(v.Delete(c.from, c.count), c.removed) << c.from << "," << c.count;
        EXPECT_EQ(std::vector<int>(v.begin(), v.end()), c.after) << c.from << "," << c.count;
    }
    vec<int> v;
    v[v.Insert(-1)] = 5;
    v[v.Insert(-1)] = 6;
    EXPECT_EQ(v.Delete(0), 1);
    EXPECT_EQ(v[0], 6);
}

TEST(Vec, BlocksHaveTheElementSize) {
    vec<unsigned char> bytes;
    EXPECT_EQ(bytes.buffer.blockSize, 1);
    vec<SixBytes> accels;
    EXPECT_EQ(accels.buffer.blockSize, 6);
    // Twenty elements exceed the default growth step of 16, so the layout is checked after the
    // storage has had to grow.
    for (int i = 0; i < 20; ++i)
        accels[accels.Insert(-1)] = SixBytes{1, static_cast<uint16_t>(i), static_cast<uint16_t>(100 + i), 0};
    // One contiguous array, as a table handed to the system must be.
    EXPECT_EQ(reinterpret_cast<unsigned char *>(&accels[19]) - reinterpret_cast<unsigned char *>(&accels[0]), 19 * 6);
    // EXPECT_EQ binds references to its arguments, and a reference cannot bind to a packed field
    // that may be misaligned.
    uint16_t cmd = accels[19].cmd; // a packed member: read it by value
    EXPECT_EQ(cmd, 119);
}

TEST(Vec, StoresPointersToIncompleteTypes) {
    vec<Opaque *> v;
    // A made-up address, only stored and compared. Nothing follows it, and the plain vec removes
    // the slot without deleting a pointer.
    Opaque *fake = reinterpret_cast<Opaque *>(uintptr_t{0x1000});
    v[v.Insert(-1)] = fake;
    EXPECT_EQ(v.IndexOf(&fake, vec<Opaque *>::DefaultCompare), 0);
    EXPECT_EQ(v.Delete(0, -1), 1);
}

TEST(Vec, CopyHoldsTheSameValues) {
    vec<int> a;
    for (int x : {4, 5, 6})
        a[a.Insert(-1)] = x;
    vec<int> b(a);
    // Changed after the copy, so `b` keeps its 4 only if it has storage of its own.
    a[0] = 9;
    EXPECT_EQ(std::vector<int>(b.begin(), b.end()), (std::vector<int>{4, 5, 6}));
    // Assignment clears the target before copying; without the check for self-assignment this
    // would leave `b` empty.
    b = b;
    EXPECT_EQ(b.Count(), 3);
    b = a;
    EXPECT_EQ(b[0], 9);
}

TEST(Vec, DefaultCompareOrdersPointersUnsignedAndValuesByValue) {
    int *low = reinterpret_cast<int *>(uintptr_t{0x10});
    int *high = reinterpret_cast<int *>(~uintptr_t{0} - 15); // negative if read as a signed number
    EXPECT_EQ(vec<int *>::DefaultCompare(&low, &high), -1);
    EXPECT_EQ(vec<int *>::DefaultCompare(&high, &low), 1);
    EXPECT_EQ(vec<int *>::DefaultCompare(&low, &low), 0);
    // Plain values must keep their sign: compared as unsigned numbers, -5 would come after 3.
    int m = -5, p = 3;
    EXPECT_EQ(vec<int>::DefaultCompare(&m, &p), -1);
    EXPECT_EQ(vec<int>::DefaultCompare(&p, &m), 1);
}

TEST_F(OwnedTest, SortSearchAndIndexOf) {
    ivec<Counted> v;
    for (int id : {5, 1, 4, 1, 3})
        v.Add(new Counted(id));
    // The ids are 5, 1, 4, 1, 3, so slot 3 holds the second 1. Searching by pointer must give 3,
    // while searching by id stops at slot 1.
    Counted *secondOne = v[3];
    EXPECT_EQ(v.IndexOf(&secondOne, ivec<Counted>::DefaultCompare), 3) << "finds the very pointer";
    int one = 1;
    EXPECT_EQ(v.IndexOf(&one, CompareIdKey), 1) << "first match wins";
    int missing = 2;
    EXPECT_EQ(v.IndexOf(&missing, CompareIdKey), -1);

    // Search needs this order; IndexOf above works on the unsorted vector.
    v.Sort(CompareCountedIds);
    EXPECT_EQ(Ids(v), (std::vector<int>{1, 1, 3, 4, 5}));
    for (int id : {1, 3, 4, 5}) {
        int at = v.Search(&id, CompareIdKey);
        ASSERT_GE(at, 0) << id;
        // The id is checked, not the index, because bsearch may return either of the two elements
        // with id 1.
        EXPECT_EQ(v[at]->id, id);
    }
    EXPECT_EQ(v.Search(&missing, CompareIdKey), -1);

    // An empty vector may have no storage, so searching and sorting must cope without elements.
    ivec<Counted> empty;
    EXPECT_EQ(empty.Search(&one, CompareIdKey), -1);
    EXPECT_EQ(empty.IndexOf(&one, CompareIdKey), -1);
    empty.Sort(CompareCountedIds);
}

TEST_F(OwnedTest, DeleteAllDestroysLastFirst) {
    ivec<Counted> v;
    Fill(v, 4);
    EXPECT_EQ(v.Delete(0, -1), 4);
    EXPECT_EQ(v.Count(), 0);
    EXPECT_EQ(Counted::Deaths(), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(v.Delete(0, -1), 0) << "an empty vector removes nothing";
}

TEST_F(OwnedTest, DeleteRangeIsClampedAndDestroysOnlyTheRange) {
    struct Case {
        int from, count, removed;
        std::vector<int> deaths, left;
    } cases[] = {
        {1, 2, 2, {2, 1}, {0, 3, 4}},    {3, -1, 2, {4, 3}, {0, 1, 2}},  {3, 100, 2, {4, 3}, {0, 1, 2}},
        {-1, 2, 0, {}, {0, 1, 2, 3, 4}}, {5, 1, 0, {}, {0, 1, 2, 3, 4}}, {9, -1, 0, {}, {0, 1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        // The previous row's vector recorded more deaths when it went out of scope; they must not
        // count in this row.
        Counted::Reset();
        {
            ivec<Counted> v;
            Fill(v, 5);
            EXPECT_EQ(v.Delete(c.from, c.count), c.removed) << c.from << "," << c.count;
            EXPECT_EQ(Counted::Deaths(), c.deaths) << c.from << "," << c.count;
            EXPECT_EQ(Ids(v), c.left) << c.from << "," << c.count;
        }
        EXPECT_EQ(Counted::alive, 0);
    }
}

TEST_F(OwnedTest, SingleDeleteDestroysThroughTheOwningOverride) {
    ivec<Counted> v;
    Fill(v, 3);
    // Called through the base type, the one-argument Delete forwards to the virtual two-argument
    // one, so ivec's override still destroys the element.
    vec<Counted *> &asVec = v;
    EXPECT_EQ(asVec.Delete(1), 1);
    EXPECT_EQ(Counted::Deaths(), std::vector<int>{1});
    EXPECT_EQ(Ids(v), (std::vector<int>{0, 2}));
}

TEST_F(OwnedTest, DestructorDestroysOwnedElementsOnly) {
    // These live on the stack, so a vector that deleted them would be an error. They are built in
    // place, with no temporaries whose deaths would be recorded.
    Counted kept[2] = {Counted(10), Counted(11)};
    {
        ivec<Counted> borrowed(false);
        borrowed.Add(&kept[0]);
        borrowed.Add(&kept[1]);
        // Removes the slot and returns 1, though the object itself lives on.
        EXPECT_EQ(borrowed.Delete(0, 1), 1);
    }
    EXPECT_TRUE(Counted::Deaths().empty()) << "a borrowing vector destroys nothing";
    {
        ivec<Counted> owning;
        Fill(owning, 3);
        // The slots are now 0, null, 1, 2. Deleting the null records nothing, so the deaths read
        // 2, 1, 0.
        owning.Insert(1); // a null element is skipped
    }
    EXPECT_EQ(Counted::Deaths(), (std::vector<int>{2, 1, 0}));
}

TEST_F(OwnedTest, DeletesThroughTheElementsVirtualDestructor) {
    struct Derived : Counted {
        explicit Derived(int id, bool *gone) : Counted(id), gone(gone) {}
        ~Derived() override { *gone = true; }
        // Points to a flag outside the object, which can still be read once the object is gone.
        bool *gone;
    };
    bool gone = false;
    {
        ivec<Counted> v;
        v.Add(new Derived(1, &gone));
    }
    EXPECT_TRUE(gone);
}

TEST_F(OwnedTest, InsertStoresNullOrTheItem) {
    ivec<Counted> v;
    EXPECT_EQ(v.Insert(0), 0);
    EXPECT_EQ(v[0], nullptr);
    // Goes in before the null, which moves to slot 1; the next two items therefore land at 2 and
    // 3.
    EXPECT_EQ(v.Insert(0, new Counted(7)), 0);
    EXPECT_EQ(v.Insert(-1, new Counted(8)), 2);
    EXPECT_EQ(v.Add(new Counted(9)), 3);
    EXPECT_EQ(Ids(v), (std::vector<int>{7, -1, 8, 9}));
}

TEST_F(OwnedTest, ReplaceDestroysTheOldElementUnlessItIsTheNewOne) {
    ivec<Counted> v;
    Fill(v, 2);
    Counted *same = v[1];
    // Replace compares the old and new pointers; without that it would delete the element it had
    // just stored.
    EXPECT_EQ(v.Replace(1, same), 1);
    EXPECT_TRUE(Counted::Deaths().empty()) << "replacing an element by itself must not destroy it";
    EXPECT_EQ(v[1]->id, 1);

    EXPECT_EQ(v.Replace(0, new Counted(5)), 0);
    EXPECT_EQ(Counted::Deaths(), std::vector<int>{0});

    v.Insert(2); // null
    EXPECT_EQ(v.Replace(2, new Counted(6)), 2);
    EXPECT_EQ(Counted::Deaths(), std::vector<int>{0}) << "a null slot has nothing to destroy";

    // The vector holds 5, 1, 6 here. Both -1 and 40 lie outside it, so the items are appended at 3
    // and 4 and nothing is destroyed.
    EXPECT_EQ(v.Replace(-1, new Counted(7)), 3);
    EXPECT_EQ(v.Replace(40, new Counted(8)), 4);
    EXPECT_EQ(Ids(v), (std::vector<int>{5, 1, 6, 7, 8}));

    Counted outside(20);
    ivec<Counted> borrowed(false);
    borrowed.Add(&outside);
    Counted other(21);
    EXPECT_EQ(borrowed.Replace(0, &other), 0);
    // Reads the replaced object, which must still be alive because the vector did not own it.
    EXPECT_EQ(outside.id, 20);
    EXPECT_EQ(Counted::Deaths(), std::vector<int>{0}) << "a borrowing vector destroys nothing";
}

TEST_F(OwnedTest, ListCopiesEachElement) {
    ivec<Counted> source;
    Fill(source, 3);
    source.Insert(1); // null stays null in the copy
    {
        list<Counted> copy(source);
        EXPECT_EQ(Ids(copy), (std::vector<int>{0, -1, 1, 2}));
        // Three in the source and three in the copy; the null slot adds none. The second copy
        // makes nine.
        EXPECT_EQ(Counted::alive, 6);
        EXPECT_NE(copy[0], source[0]);

        list<Counted> second(copy);
        EXPECT_EQ(Counted::alive, 9);
        second = source; // clears, then copies
        // Still nine: the three old elements are deleted and three new ones made.
        EXPECT_EQ(Counted::alive, 9);
        EXPECT_EQ(Ids(second), (std::vector<int>{0, -1, 1, 2}));
        second = second;
        EXPECT_EQ(Ids(second), (std::vector<int>{0, -1, 1, 2})) << "self-assignment keeps the elements";
    }
    // Both lists have destroyed their own copies, leaving the three that `source` owns.
    EXPECT_EQ(Counted::alive, 3);
}

TEST(List, CopiesOfHandlesShareTheirBodies) {
    list<aref<char>> texts;
    texts.Add(new aref<char>("alpha"));
    list<aref<char>> copy(texts);
    // The list copies each handle, not the characters, so the two handles are separate objects on
    // one text.
    EXPECT_EQ(copy[0]->Get(), texts[0]->Get());
    EXPECT_EQ(texts[0]->Shares(), 2u);
}

TEST(Map, AddAndFindInInsertionOrder) {
    map<int, int> m;
    EXPECT_EQ(m.Find(1), nullptr);
    EXPECT_EQ(m.Add(3, 30), 0);
    EXPECT_EQ(m.Add(1, 10), 1);
    EXPECT_EQ(m.Add(3, 31), 2) << "duplicates are not checked";
    ASSERT_NE(m.Find(3), nullptr);
    // Find walks from index 0, so it meets the pair holding 30 before the later one holding 31.
    EXPECT_EQ(*m.Find(3), 30) << "the first pair wins";
    EXPECT_EQ(*m.Find(1), 10);
    EXPECT_EQ(m.Find(2), nullptr);
    *m.Find(1) = 11;
    // Find returns a pointer to the value inside the stored pair, so the write shows up through
    // the index as well.
    EXPECT_EQ(m[1]->value, 11);
}

TEST(Map, TextKeysAreCaseSensitive) {
    map<aref<char>, int> m;
    // The literal converts to an aref<char> key. Find takes two keys as equal when neither is
    // less, and the text order separates "Name" from "name", so each keeps its own value.
    m.Add("Name", 1);
    m.Add("name", 2);
    ASSERT_NE(m.Find("name"), nullptr);
    EXPECT_EQ(*m.Find("name"), 2);
    EXPECT_EQ(*m.Find("Name"), 1);
    EXPECT_EQ(m.Find("NAME"), nullptr);
    // A null key reads as "", which matches neither stored name.
    EXPECT_EQ(m.Find(aref<char>()), nullptr);
}

TEST(Vec, ReserveGrowsOnceForTheWholeCount) {
    vec<int> v(16);
    ASSERT_TRUE(v.Reserve(1000));
    EXPECT_EQ(v.Count(), 0);
    // Taken before filling. With a growth step of 16, a vector without the reservation would have
    // to grow many times on the way to 1000.
    const int *storage = v.begin();
    for (int i = 0; i < 1000; ++i)
        v.Insert(-1);
    EXPECT_EQ(v.begin(), storage); // never moved while it filled
    EXPECT_EQ(v.Count(), 1000);
    ASSERT_TRUE(v.Reserve(10)); // a smaller reservation keeps what is there
    EXPECT_EQ(v.begin(), storage);
    EXPECT_EQ(v.Count(), 1000);
    EXPECT_FALSE(v.Reserve(-1));
}
