/*
 * Checks the reference-counted handles and the block allocator beneath their bodies. The handle
 * tests follow Shares() and Counted's list of deaths to see that an object dies with its last
 * handle and not before. The allocator tests write whole blocks, look for reuse by size, and make
 * and drop bodies across threads.
 */
#include "foundation/counted_test_helper.h"
#include "foundation/keeper.h"
#include "foundation/ref.h"
#include "foundation/small_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {
class RefTest : public ::testing::Test {
  protected:
    void SetUp() override { Counted::Reset(); }
    void TearDown() override { EXPECT_EQ(Counted::alive, 0); }
};
} // namespace

TEST_F(RefTest, TheLastHandleDestroysTheObject) {
    {
        iref<Counted> a(new Counted(1));
        EXPECT_EQ(a.Shares(), 1u);
        {
            iref<Counted> b(a);
            // A plain ref copied from an iref joins the same body, which makes the count 3.
            ref<Counted> c = b;
            EXPECT_EQ(a.Shares(), 3u);
            EXPECT_EQ(c->id, 1);
        }
        EXPECT_EQ(a.Shares(), 1u);
        EXPECT_EQ(Counted::alive, 1);
    }
    EXPECT_EQ(Counted::Deaths(), std::vector<int>{1});
}

TEST_F(RefTest, AnEmptyHandleHasABodyHoldingNull) {
    iref<Counted> empty;
    EXPECT_TRUE(empty.IsNull());
    EXPECT_TRUE(empty == nullptr);
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.Shares(), 1u);
    iref<Counted> other;
    // Both hold null, but each default construction made a body of its own.
    EXPECT_FALSE(empty == other) << "handles compare by body";
    iref<Counted> copy(empty);
    EXPECT_TRUE(copy == empty);
}

TEST_F(RefTest, SelfAssignmentKeepsTheBody) {
    iref<Counted> a(new Counted(1));
    iref<Counted> &alias = a;
    // Rebind counts the body before dropping it, so the count goes 1, 2, 1 and never touches 0.
    a = alias;
    EXPECT_EQ(a.Shares(), 1u);
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(Counted::alive, 1);
    // Assigning the object it already holds must not make a second body, or two bodies would each
    // delete the object.
    a = a.Get();
    EXPECT_EQ(a.Shares(), 1u);
    EXPECT_EQ(Counted::alive, 1);
}

TEST_F(RefTest, AssignmentMovesToTheNewBody) {
    iref<Counted> a(new Counted(1));
    iref<Counted> b(new Counted(2));
    iref<Counted> keepB(b);
    a = b;
    EXPECT_EQ(Counted::Deaths(), std::vector<int>{1}) << "the old body had no other handle";
    // The three are a, b and keepB.
    EXPECT_EQ(b.Shares(), 3u);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a->id, 2);
}

TEST_F(RefTest, AssigningAnObjectMakesAFreshBody) {
    iref<Counted> a(new Counted(1));
    iref<Counted> sharer(a);
    a = new Counted(2);
    EXPECT_EQ(a.Shares(), 1u);
    EXPECT_EQ(sharer.Shares(), 1u);
    EXPECT_EQ(sharer->id, 1) << "other handles keep the old object";
    EXPECT_FALSE(a == sharer);
    // The typed null is assigned as an object: `sharer` was the last handle on object 1, which
    // dies, and gets a new body holding null.
    sharer = static_cast<Counted *>(nullptr);
    EXPECT_EQ(Counted::Deaths(), std::vector<int>{1});
    EXPECT_TRUE(sharer.IsNull());
}

TEST_F(RefTest, KeeperRestoresAHandle) {
    iref<Counted> current(new Counted(1));
    {
        keeper<iref<Counted>> keep(current);
        EXPECT_EQ(current.Shares(), 2u);
        // Object 1 now lives only through the keeper's saved copy. At the end of the block that
        // copy is assigned back, object 2 loses its last handle, and the keeper's own copy goes,
        // leaving a count of 1.
        current = new Counted(2);
    }
    EXPECT_EQ(current->id, 1);
    EXPECT_EQ(current.Shares(), 1u);
    EXPECT_EQ(Counted::Deaths(), std::vector<int>{2});
}

TEST_F(RefTest, ArrayHandleDestroysTheWholeArray) {
    {
        aref<Counted> a = aref<Counted>::Adopt(new Counted[3]);
        aref<Counted> b(a);
        EXPECT_EQ(b.Shares(), 2u);
        EXPECT_TRUE(a == b);
        EXPECT_EQ(&b[2], a.Get() + 2);
    }
    EXPECT_EQ(Counted::Deaths().size(), 3u);
    aref<int> empty;
    EXPECT_TRUE(empty.IsNull());
}

TEST(SmallBlocks, EverySizeGetsAWholeWritableBlock) {
    // Class edges and the sizes kept whole or given straight to the heap.
    for (size_t n :
         {size_t(1), size_t(15), size_t(16), size_t(17), size_t(255), size_t(256), size_t(257), size_t(4096)}) {
        SCOPED_TRACE(n);
        std::vector<unsigned char *> blocks;
        for (int i = 0; i < 3; ++i) {
            auto *b = static_cast<unsigned char *>(small_blocks::Get(n));
            ASSERT_NE(b, nullptr);
            // All three blocks are filled, each with its own value, before one is read back, so an
            // overlap shows up as a wrong byte.
            std::memset(b, 0xA0 + i, n);
            blocks.push_back(b);
        }
        for (int i = 0; i < 3; ++i)
            for (size_t k = 0; k < n; ++k)
                ASSERT_EQ(blocks[i][k], 0xA0 + i) << "blocks overlap";
        for (unsigned char *b : blocks)
            small_blocks::Put(b, n);
    }
    small_blocks::Put(nullptr, 16); // harmless
}

TEST(SmallBlocks, ADroppedObjectsBlockServesTheNextOneOfItsSize) {
#ifdef SKYGLASS_SMALL_BLOCKS_OFF
    GTEST_SKIP() << "every block goes to the heap under AddressSanitizer";
#else
    struct Pooled : SmallBlockObject {
        // Virtual so that deleting through the base reports the size of the derived object to the
        // allocator.
        virtual ~Pooled() = default;
        int id = 0;
    };
    struct Bigger : Pooled {
        // Forty extra bytes put Bigger in another size class than Pooled.
        char more[40] = {};
    };
    Pooled *a = new Bigger();
    void *first = a;
    delete a; // through the base: the derived size comes back
    Pooled *small = new Pooled();
    // The block of `a` is free at this point, yet a smaller object must not be given it.
    EXPECT_NE(static_cast<void *>(small), first) << "another size class";
    Pooled *b = new Bigger();
    EXPECT_EQ(static_cast<void *>(b), first);
    delete b;
    delete small;
#endif
}

TEST_F(RefTest, HandlesMadeAndDroppedOnOtherThreadsStaySound) {
    // Bodies made on one thread and dropped on another, threads that end holding kept blocks, and this thread
    // using what they gave back.
    std::vector<iref<Counted>> made(200);
    std::thread maker([&] {
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = iref<Counted>(new Counted(static_cast<int>(i)));
    });
    // The counts are plain integers, so each thread is joined before another touches the handles.
    maker.join();
    std::thread dropper([&] {
        // Empties the even places: 100 objects made by the maker die on this thread, and the 100
        // at odd places must survive.
        for (size_t i = 0; i < made.size(); i += 2)
            made[i] = iref<Counted>();
        iref<Counted> mine(new Counted(1000));
        EXPECT_EQ(mine->id, 1000);
    });
    dropper.join();
    for (size_t i = 1; i < made.size(); i += 2)
        EXPECT_EQ(made[i]->id, static_cast<int>(i));
    made.clear();
    // More handles than before, so that returned blocks and new ones are both likely to be used; a
    // block handed out twice would spoil an id.
    std::vector<iref<Counted>> again;
    for (int i = 0; i < 300; ++i)
        again.push_back(iref<Counted>(new Counted(i)));
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(again[i]->id, i);
    again.clear();
    EXPECT_EQ(Counted::alive, 0);
}
