/*
 * Checks the star group, its geometry helpers, the slab storage behind the stars and the order of
 * the virtual slots. Small helper classes override Process and RemoveAt to record what the group
 * calls, and the numeric tests compare Move with RotatePair as an independent form of the same
 * rotation. Values that AddPoint produces are compared exactly because they are whole numbers;
 * turned values mostly need a tolerance. The slot tests depend on the declaration order of the
 * virtual methods in the header.
 */
#include "view/stargroup.h"
#include "view/starslab.h"
#include "view/visgroup.h"
#include "view/vtableslot_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {
constexpr double Pi = 3.14159265358979323846;

// Counts the stars it sees and mirrors those with a positive x.
class MirrorPositive : public PointIterator {
  public:
    bool Process(StarPoint &p) override {
        ++seen;
        // Zero and negative values report no change, so a second pass over the same stars must
        // return false.
        if (p.x <= 0)
            return false;
        p.x = -p.x;
        return true;
    }
    int seen = 0;
};

// Records the indexes that RemoveAt receives.
class RemovalLog : public StarGroup {
  public:
    void RemoveAt(int index) override {
        removed.push_back(index);
        // Forwarding keeps the removal real; without it Clear would log the indexes but leave the
        // stars in the group.
        StarGroup::RemoveAt(index);
    }
    std::vector<int> removed;
};
} // namespace

TEST(StarGroup, AddPointTruncatesTowardZero) {
    StarGroup g;
    // The negative value tells truncation from rounding down: -2.9 must give -2, where floor would
    // give -3.
    StarPoint *p = g.AddPoint(2.9, -2.9, 0.5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 2);
    EXPECT_EQ(p->y, -2);
    EXPECT_EQ(p->z, 0);
    EXPECT_EQ(g.Count(), 1);
    EXPECT_EQ(g.Points()[0], p);
}

TEST(StarGroup, AddPointSaturatesAbsurdValues) {
    StarGroup g;
    // Values beyond the int range stop at its ends, and NaN, which has no integer part, becomes 0.
    StarPoint *p = g.AddPoint(1e300, -1e300, std::nan(""));
    EXPECT_EQ(p->x, 2147483647.0);
    EXPECT_EQ(p->y, -2147483648.0);
    EXPECT_EQ(p->z, 0);
}

TEST(StarGroup, AddPointsCopiesAndTruncatesWithoutTakingOver) {
    StarGroup a, b;
    a.AddPoint(1, 2, 3);
    // Written through the index operator because AddPoint would have cut the fraction off.
    a[0].x = 1.75; // a fraction, as after a turn
    b.AddGroup(a);
    ASSERT_EQ(b.Count(), 1);
    // The pointers must differ: each group deletes its own stars, so a shared one would be deleted
    // twice.
    EXPECT_NE(b.Points()[0], a.Points()[0]);
    EXPECT_EQ(b[0].x, 1);
    b.AddGroup(b); // a group added to itself doubles once
    EXPECT_EQ(b.Count(), 2);
}

TEST(StarGroup, ClearRemovesThroughRemoveAtLastFirst) {
    RemovalLog g;
    for (int i = 0; i < 3; ++i)
        g.AddPoint(i, 0, 0);
    // Clear is the base method, yet its calls to RemoveAt reach the override, which is what the
    // log proves.
    g.Clear();
    EXPECT_EQ(g.Count(), 0);
    EXPECT_EQ(g.removed, (std::vector<int>{2, 1, 0}));
}

TEST(StarGroup, MoveWithSixZerosReturnsFalseAndTouchesNothing) {
    StarGroup g;
    g.AddPoint(1, 2, 3);
    EXPECT_FALSE(g.Move(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(g[0].x, 1);
    EXPECT_EQ(g[0].y, 2);
    EXPECT_EQ(g[0].z, 3);
}

TEST(StarGroup, MoveShiftsThenTurnsInZYXOrder) {
    StarGroup g;
    g.AddPoint(10, 0, 0);
    // ay turns the pair (x, z), so (10, 0) becomes (10 cos, 10 sin); y is outside that plane and
    // stays exactly 0.
    EXPECT_TRUE(g.Move(0, 0, 0, 0, Pi / 2, 0));
    // The turn goes through atan, cos and sin: x keeps the tiny residue of cos(pi/2).
    EXPECT_NEAR(g[0].x, 6.1e-16, 0.05e-16);
    EXPECT_EQ(g[0].y, 0);
    EXPECT_EQ(g[0].z, 10);

    // Shift first, then az in (x, y), then ay in (x, z), then ax in (y, z).
    StarGroup h;
    // A star at the origin is not moved by a turn, so the order matters: turning before the shift
    // would end at (1, 0, 0) instead of (0, 0, 1).
    h.AddPoint(0, 0, 0);
    h.Move(1, 0, 0, Pi / 2, 0, Pi / 2); // (1,0,0) -> az: (0,1,0) -> ax: (0,0,1)
    EXPECT_NEAR(h[0].x, 0, 1e-15);
    EXPECT_NEAR(h[0].y, 0, 1e-15);
    EXPECT_NEAR(h[0].z, 1, 1e-15);
}

TEST(StarGroup, TheQuarterTurnExampleHoldsExactly) {
    StarGroup g;
    g.AddPoint(10, 0, 0);
    g.Move(0, 0, 0, 0, Pi / 2, 0);
    // volatile keeps the compiler from folding the cosine at build time, where the last bits could
    // differ and break the exact comparison below.
    volatile double quarter = Pi / 2; // the library's cosine at run time, as the turn takes it
    EXPECT_EQ(g[0].x, 10 * std::cos(quarter));
    EXPECT_NEAR(g[0].x, 6.1e-16, 0.05e-16);
    EXPECT_EQ(g[0].y, 0);
    EXPECT_EQ(g[0].z, 10);
    // A turn by zero leaves its plane alone, bit for bit.
    StarGroup h;
    h.AddPoint(3, -7, 11);
    // Only ay is set, so y must come back unchanged even though x and z pick up fractions.
    h.Move(0, 0, 0, 0, 0.063, 0);
    EXPECT_EQ(h[0].y, -7);
}

// The rotation formula with the sines and cosines taken once stays within a few units in the last place of the
// polar form it replaces.
TEST(StarGroup, MoveStaysWithinRoundingOfThePolarForm) {
    // The fixed seed repeats the same sequence of cases on every run with a given standard
    // library, so a failure can be reproduced.
    std::mt19937 random(18);
    std::uniform_real_distribution<double> coordinate(-1e6, 1e6), angle(-2 * Pi, 2 * Pi);
    std::uniform_int_distribution<int> axes(1, 7);
    double worst = 0;
    for (int i = 0; i < 20000; ++i) {
        StarGroup g;
        const double x = coordinate(random), y = coordinate(random), z = coordinate(random);
        // The three low bits choose the axes, and starting at 1 means at least one is turned: 5 is
        // 4 + 1 and turns ax and az but not ay.
        const int on = axes(random);
        const double ax = on & 1 ? angle(random) : 0, ay = on & 2 ? angle(random) : 0, az = on & 4 ? angle(random) : 0;
        // Added straight to the vector, since AddPoint would truncate the random fractions and the
        // two results would start from different points.
        g.points.Add(new StarPoint{x, y, z});
        g.Move(0, 0, 0, ax, ay, az);
        // The steps below must keep the order az, ay, ax of Turn::Apply; turns in different planes
        // do not commute.
        double px = x, py = y, pz = z;
        if (az != 0)
            RotatePair(px, py, az);
        if (ay != 0)
            RotatePair(px, pz, ay);
        if (ax != 0)
            RotatePair(py, pz, ax);
        const double r = std::sqrt(x * x + y * y + z * z);
        // Dividing by the distance from the origin makes the error relative: at a distance of 1e6,
        // the limit of 1e-14 allows a difference of 1e-8.
        const double d = std::max({std::fabs(g[0].x - px), std::fabs(g[0].y - py), std::fabs(g[0].z - pz)}) / r;
        worst = std::max(worst, d);
    }
    EXPECT_LT(worst, 1e-14);
}

TEST(RotatePair, QuadrantsMatchTheRotationFormula) {
    // One pair for each quadrant, then the edges where the quadrant rules switch: p of zero with q
    // above and below, and a negative p with q of zero, where the starting angle is Pi.
    struct Case {
        double p, q, a;
    } cases[] = {{3, 4, 0.3}, {-3, 4, 0.3}, {-3, -4, -1.1}, {3, -4, 2.0}, {0, 5, 0.7}, {0, -5, 0.7}, {-2, 0, 1.0}};
    for (const Case &c : cases) {
        double p = c.p, q = c.q;
        RotatePair(p, q, c.a);
        EXPECT_NEAR(p, c.p * std::cos(c.a) - c.q * std::sin(c.a), 1e-12) << c.p << "," << c.q;
        EXPECT_NEAR(q, c.p * std::sin(c.a) + c.q * std::cos(c.a), 1e-12) << c.p << "," << c.q;
    }
}

TEST(StarGroup, ApplyVisitsEveryStarAndOrsTheResults) {
    StarGroup g;
    g.AddPoint(-1, 0, 0);
    g.AddPoint(2, 0, 0);
    g.AddPoint(-3, 0, 0);
    // Only the middle star changes. Returning just the last result would give false, and stopping
    // at the first change would leave seen at 2.
    MirrorPositive m;
    EXPECT_TRUE(g.Apply(m));
    EXPECT_EQ(m.seen, 3);
    EXPECT_EQ(g[1].x, -2);
    // The first pass left x at -1, -2 and -3, so nothing is left to mirror, but the stars are
    // still visited.
    MirrorPositive again;
    EXPECT_FALSE(g.Apply(again));
    EXPECT_EQ(again.seen, 3);
    PointIterator nothing;
    EXPECT_FALSE(g.Apply(nothing));
}

TEST(StarGroup, CopyToReplacesTargetWithExactCopies) {
    StarGroup g;
    g.AddPoint(1, 2, 3);
    g[0].x = 1.25;
    ivec<StarPoint> target(true, 16);
    // Two stars are put in beforehand so that appending instead of replacing would show up as a
    // count of 3.
    target.Add(new StarPoint{9, 9, 9});
    target.Add(new StarPoint{8, 8, 8});
    EXPECT_EQ(g.CopyTo(target), 1);
    ASSERT_EQ(target.Count(), 1);
    // The fraction survives because CopyTo copies the star itself, unlike AddGroup, which passes
    // through AddPoint.
    EXPECT_EQ(target[0]->x, 1.25);
    EXPECT_NE(target[0], g.Points()[0]);
}

TEST(GroupBounds, EmptyAndFilled) {
    StarGroup g;
    // The corners start at 1 so that the zeros expected below can only have been written by
    // GetBounds.
    StarPoint min{1, 1, 1}, max{1, 1, 1};
    EXPECT_FALSE(GetBounds(g, min, max));
    EXPECT_EQ(min.x, 0);
    EXPECT_EQ(max.z, 0);
    // The extremes are spread over the first two stars: the first holds the smallest y and the
    // largest x, the second the smallest x and the largest y.
    g.AddPoint(4, -1, 11);
    g.AddPoint(-3, 1, 10);
    g.AddPoint(0, 0, 10);
    EXPECT_TRUE(GetBounds(g, min, max));
    EXPECT_EQ(min.x, -3);
    EXPECT_EQ(min.y, -1);
    EXPECT_EQ(min.z, 10);
    EXPECT_EQ(max.x, 4);
    EXPECT_EQ(max.y, 1);
    EXPECT_EQ(max.z, 11);
}

TEST(CenterGroup, TruncatedCentreComesToDepth) {
    StarGroup g;
    g.AddPoint(-3, 0, 10);
    g.AddPoint(4, 1, 11);
    CenterGroup(g, 300, false); // centre (0.5, 0.5, 10.5) -> (0, 0, 10): moved by (0, 0, 290)
    // x and y stay as they were because the centre of 0.5 truncates to 0 and gives no shift.
    EXPECT_EQ(g[0].x, -3);
    EXPECT_EQ(g[0].y, 0);
    EXPECT_EQ(g[0].z, 300);
    EXPECT_EQ(g[1].x, 4);
    EXPECT_EQ(g[1].z, 301);
}

TEST(CenterGroup, MirroredReversesTheDepthOffset) {
    StarGroup g;
    g.AddPoint(10, 20, 100);
    g.AddPoint(30, 40, 200);
    CenterGroup(g, 300, true); // centre (20, 30, 150): tz = 150 - 300
    // The shift is (-20, -30, -150), so the first star goes from (10, 20, 100) to (-10, -10, -50).
    EXPECT_EQ(g[0].x, -10);
    EXPECT_EQ(g[0].y, -10);
    EXPECT_EQ(g[0].z, -50);
    EXPECT_EQ(g[1].z, 50);
}

TEST(CenterGroup, SinglePointBoxesStayPut) {
    // The empty group leaves CenterGroup when GetBounds returns false; the other two leave at the
    // comparison of the corners, whether the box comes from one star or from two equal ones.
    StarGroup one, same, empty;
    one.AddPoint(5, 6, 7);
    same.AddPoint(5, 6, 7);
    same.AddPoint(5, 6, 7);
    CenterGroup(one, 300, false);
    CenterGroup(same, 300, false);
    CenterGroup(empty, 300, false);
    EXPECT_EQ(one[0].z, 7);
    EXPECT_EQ(same[1].x, 5);
    EXPECT_EQ(empty.Count(), 0);
}

TEST(StarSlabs, StarsShareSlabsAndAnEmptiedSlabIsGivenBack) {
    // Counts are taken as differences from this value, because stars held elsewhere in the process
    // may already occupy slabs.
    const size_t before = starslab::Slabs();
    {
        StarGroup g;
        // Three slabs hold 8,190 stars, so the remaining 1,810 open a fourth.
        for (int i = 0; i < 10000; ++i)
            g.AddPoint(i, -i, 300);
        // 2,730 stars of 24 bytes to a slab of 64 KiB.
        EXPECT_EQ(starslab::Slabs() - before, 4u);
        EXPECT_EQ(g[9999].x, 9999);
        g.RemoveAt(5);
        StarPoint *again = g.AddPoint(1, 2, 3);
        EXPECT_EQ(again->z, 3);
        EXPECT_EQ(starslab::Slabs() - before, 4u); // the freed cell was taken again
    }
    // Destroying the group freed its last stars, and a slab is released as soon as none of its
    // cells is in use.
    EXPECT_EQ(starslab::Slabs(), before);
}
namespace {
// The destructor is declared last so that First and Second keep slots 0 and 1.
struct TwoSlots {
    virtual void First() {}
    virtual void Second() {}
    void Plain() {}
    virtual ~TwoSlots() = default;
};
} // namespace

TEST(SlotOrder, ReadFromThePointerToMember) {
    EXPECT_EQ(VirtualSlot(&TwoSlots::First), 0);
    EXPECT_EQ(VirtualSlot(&TwoSlots::Second), 1);
    EXPECT_EQ(VirtualSlot(&TwoSlots::Plain), -1);
}

TEST(SlotOrder, GroupOperationsFromClearAtZeroToPointsAtEight) {
    // Listed in the declaration order of the header, so the position in the array is the expected
    // slot; a virtual method inserted or moved there fails here.
    const int slots[] = {
        VirtualSlot(&StarGroup::Clear),     VirtualSlot(&StarGroup::RemoveAt), VirtualSlot(&StarGroup::AddPoint),
        VirtualSlot(&StarGroup::AddPoints), VirtualSlot(&StarGroup::AddGroup), VirtualSlot(&StarGroup::Move),
        VirtualSlot(&StarGroup::Apply),     VirtualSlot(&StarGroup::CopyTo),   VirtualSlot(&StarGroup::Points),
    };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(slots[i], i);
    // The constellation's group overrides in the same slots.
    EXPECT_EQ(VirtualSlot(&StarVisGroup::RemoveAt), 1);
    EXPECT_EQ(VirtualSlot(&StarVisGroup::AddPoint), 2);
    EXPECT_EQ(VirtualSlot(&StarVisGroup::Move), 5);
    EXPECT_EQ(VirtualSlot(&StarVisGroup::Apply), 6);
}

TEST(SlotOrder, ProcessIsTheTransformationsOnlySlot) {
    // A virtual destructor declared ahead of Process would push it off slot 0.
    EXPECT_EQ(VirtualSlot(&PointIterator::Process), 0);
    EXPECT_EQ(VirtualSlot(&MirrorPositive::Process), 0);
}

TEST(SlotOrder, CallsThroughTheSlotsReachTheOperations) {
    StarGroup group;
    StarPoint* added = CallSlot<StarPoint*>(group, 2, 2.9, -2.9, 0.5); // AddPoint
    ASSERT_EQ(group.Count(), 1);
    EXPECT_EQ(added, group.points[0]);
    EXPECT_EQ(added->x, 2);
    CallSlot<StarPoint*>(group, 2, 5.0, 6.0, 7.0);
    // Points returns a reference, received here as a pointer; the cast turns the address of the
    // owning vector into that of its vec base so the two can be compared.
    EXPECT_EQ(CallSlot<vec<StarPoint*>*>(group, 8), static_cast<vec<StarPoint*>*>(&group.points)); // Points
    CallSlot<void>(group, 1, 0);                                                                  // RemoveAt
    ASSERT_EQ(group.Count(), 1);
    // The second star moved to index 0, which shows that the first one was removed.
    EXPECT_EQ(group[0].x, 5);
    CallSlot<void>(group, 0); // Clear
    EXPECT_EQ(group.Count(), 0);

    MirrorPositive mirror;
    StarPoint p{3, 0, 0};
    EXPECT_TRUE(CallSlot<bool>(mirror, 0, &p)); // Process
    EXPECT_EQ(p.x, -3);
}

