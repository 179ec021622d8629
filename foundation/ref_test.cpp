#include "foundation/counted_test_helper.h"
#include "foundation/keeper.h"
#include "foundation/ref.h"

#include <gtest/gtest.h>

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
    EXPECT_FALSE(empty == other) << "handles compare by body";
    iref<Counted> copy(empty);
    EXPECT_TRUE(copy == empty);
}

TEST_F(RefTest, SelfAssignmentKeepsTheBody) {
    iref<Counted> a(new Counted(1));
    iref<Counted>& alias = a;
    a = alias;
    EXPECT_EQ(a.Shares(), 1u);
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(Counted::alive, 1);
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
    sharer = static_cast<Counted*>(nullptr);
    EXPECT_EQ(Counted::Deaths(), std::vector<int>{1});
    EXPECT_TRUE(sharer.IsNull());
}

TEST_F(RefTest, KeeperRestoresAHandle) {
    iref<Counted> current(new Counted(1));
    {
        keeper<iref<Counted>> keep(current);
        EXPECT_EQ(current.Shares(), 2u);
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
