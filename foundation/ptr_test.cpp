/*
 * Checks who deletes what, and when, for the single owners, and that keeper writes the saved value
 * back. Counted's record of live and dead objects serves as the evidence.
 */
#include "foundation/counted_test_helper.h"
#include "foundation/keeper.h"
#include "foundation/ptr.h"

#include <gtest/gtest.h>

#include <utility>

namespace {
class PtrTest : public ::testing::Test {
protected:
    void SetUp() override { Counted::Reset(); }
    // An object still alive here was leaked by the test that just ran.
    void TearDown() override { EXPECT_EQ(Counted::alive, 0); }
};
} // namespace

TEST_F(PtrTest, OwnsOneObject) {
    {
        ptr<Counted> p(new Counted(1));
        EXPECT_EQ(p->id, 1);
        EXPECT_EQ((*p).id, 1);
        Counted* raw = p;
        EXPECT_EQ(raw, p.Get());

        // Deleting first would leave `p` pointing to a dead object.
        p = p.Get(); // the same object: kept
        EXPECT_TRUE(Counted::Deaths().empty());
        p = new Counted(2);
        EXPECT_EQ(Counted::Deaths(), std::vector<int>{1});

        ptr<Counted> moved(std::move(p));
        EXPECT_EQ(p.Get(), nullptr);
        EXPECT_EQ(moved->id, 2);
        // `p` is empty after the move above, so this assignment deletes nothing and object 2 dies
        // once, at the end.
        p = std::move(moved);
        EXPECT_EQ(p->id, 2);
        EXPECT_EQ(moved.Get(), nullptr);
    }
    EXPECT_EQ(Counted::Deaths(), (std::vector<int>{1, 2}));
}

TEST_F(PtrTest, ReleaseGivesTheObjectUp) {
    Counted* raw;
    {
        ptr<Counted> p(new Counted(3));
        raw = p.Release();
        EXPECT_EQ(p.Get(), nullptr);
    }
    EXPECT_EQ(Counted::alive, 1);
    delete raw;
}

TEST_F(PtrTest, ArrayOwnerDestroysEveryElement) {
    {
        aptr<Counted> a(new Counted[3]);
        a.Get()[1].id = 7;
        EXPECT_EQ(a[1].id, 7);
        EXPECT_EQ(Counted::alive, 3);
        a = new Counted[2];
        EXPECT_EQ(Counted::alive, 2);
    }
    // Three elements died at the assignment and two at the end of the block.
    EXPECT_EQ(Counted::Deaths().size(), 5u);
}

TEST(Keeper, RestoresTheVariable) {
    bool busy = false;
    {
        keeper<bool> keep(busy, true);
        EXPECT_TRUE(busy);
        busy = false;
        {
            keeper<bool> inner(busy);
            busy = true;
        }
        EXPECT_FALSE(busy);
        // Differs from the saved false, so the outer restore is visible.
        busy = true;
    }
    EXPECT_FALSE(busy);
}
