/*
 * Checks the mirror, the inside-out turn and the random jump at two levels: straight on stars and
 * groups, and through the model's TransformByCommand, where repaints and the modified flag matter
 * too. The random tests seed std::rand, note what it yields, seed it again with the same value and
 * run the code, so expectations hold for whatever sequence the C library produces. That generator
 * is shared by the whole process, so an extra draw between the second seeding and the tested call
 * would shift every later value.
 */
#include "view/wholespace.h"

#include "view/viewmessages.h"
#include "view/viewmodel.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// Counts the camera refreshes, then passes each on to the real model so that its behaviour stays
// unchanged.
class CountingModel : public ThreeDViewModel {
  public:
    void UpdateCamera(int tx, int ty, int tz, double ax, double ay, double az) override {
        ++updates;
        ThreeDViewModel::UpdateCamera(tx, ty, tz, ax, ay, az);
    }
    int updates = 0;
};

// Compares with googletest's tolerance of 4 units in the last place, and takes -0.0 as equal to 0,
// which a mirrored x of 0 needs.
void ExpectStar(const StarPoint &p, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(p.x, x);
    EXPECT_DOUBLE_EQ(p.y, y);
    EXPECT_DOUBLE_EQ(p.z, z);
}
} // namespace

TEST(Reflector, MirrorsLeftAndRightAndTwiceRestoresExactly) {
    StarGroup g;
    g.AddPoint(0, 5, 7);
    EXPECT_FALSE(Reflector().Process(g[0])) << "a star on the line of sight does not count as changed";
    g.AddPoint(-12, 3, 400);
    g.AddPoint(31, -8, 90);
    ASSERT_TRUE(g.Move(3, 0, 0, 0.3, 0.2, 0.1)); // fractions, so exactness matters
    const StarPoint before[3] = {g[0], g[1], g[2]};
    Reflector mirror;
    EXPECT_TRUE(g.Apply(mirror));
    for (int i = 0; i < 3; ++i)
        ExpectStar(g[i], -before[i].x, before[i].y, before[i].z);
    EXPECT_TRUE(g.Apply(mirror));
    // Exact comparison works here because negating a double only flips its sign and never rounds.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g[i].x, before[i].x);
        EXPECT_EQ(g[i].y, before[i].y);
        EXPECT_EQ(g[i].z, before[i].z);
    }
}

TEST(InsideOut, TheTwoExamples) {
    StarGroup pair;
    pair.AddPoint(0, 0, 100);
    pair.AddPoint(0, 0, 300);
    // The box runs from z = 100 to 300, so both stars lie a full radius of 100 from the centre;
    // the factor 1 - 100 / 100 is 0 and both land on z = 200.
    InsideOutTransformer t(pair);
    ExpectStar(t.center, 0, 0, 200);
    EXPECT_DOUBLE_EQ(t.radius, 100);
    EXPECT_TRUE(pair.Apply(t));
    ExpectStar(pair[0], 0, 0, 200);
    ExpectStar(pair[1], 0, 0, 200);

    StarGroup line;
    line.AddPoint(0, 0, 0);
    line.AddPoint(100, 0, 0);
    line.AddPoint(50, 0, 0);
    InsideOutTransformer u(line);
    ExpectStar(u.center, 50, 0, 0);
    EXPECT_DOUBLE_EQ(u.radius, 50);
    EXPECT_TRUE(line.Apply(u));
    ExpectStar(line[0], 50, 0, 0);
    ExpectStar(line[1], 50, 0, 0);
    ExpectStar(line[2], 50, 0, 0);
    EXPECT_FALSE(u.Process(line[2])) << "the centre star stays and does not count";
}

TEST(InsideOut, HalfTheRadiusComesToAQuarterAndTheCentreIsNotTruncated) {
    StarGroup g;
    g.AddPoint(0, 0, 0);
    g.AddPoint(3, 4, 0); // radius 2.5, centre (1.5, 2, 0)
    g.AddPoint(0, 2, 0); // 1.5 from the centre along x: comes to 1.5 * (1 - 0.6) = 0.6
    InsideOutTransformer t(g);
    ExpectStar(t.center, 1.5, 2, 0);
    EXPECT_DOUBLE_EQ(t.radius, 2.5);
    EXPECT_TRUE(t.Process(g[2]));
    // The factor 1 - 1.5 / 2.5 = 0.4 shrinks dx from -1.5 to -0.6, so the star stays on its side
    // of the centre, at x = 0.9. A centre truncated to x = 1 would give another result.
    ExpectStar(g[2], 1.5 - 0.6, 2, 0);
}

TEST(SpecialCommands, ReflectionsRefreshOnlyWhenAStarChangedAndNeverSetModified) {
    struct Case {
        int id;
        const char *what;
    };
    for (const Case &c : {Case{cmd::Reflect3D, "mirror"}, Case{cmd::InsideOut4D, "inside out"}}) {
        SCOPED_TRACE(c.what);
        CountingModel empty;
        // True even though nothing changed: the result does not tell whether a star moved.
        EXPECT_TRUE(empty.TransformByCommand(c.id));
        EXPECT_EQ(empty.updates, 0) << "an empty constellation is not repainted";

        CountingModel one;
        // With x = 0 the mirror has nothing to swap, and a lone star is the centre of its own box,
        // so Process returns false in both cases.
        one.mainGroup.AddPoint(0, 4, 9);
        one.modified = false;
        EXPECT_TRUE(one.TransformByCommand(c.id));
        EXPECT_EQ(one.updates, 0) << "a single star on the line of sight or at the centre changes nothing";
        ExpectStar(one.mainGroup[0], 0, 4, 9);

        CountingModel m;
        m.mainGroup.AddPoint(10, 0, 100);
        m.mainGroup.AddPoint(-30, 20, 300);
        m.modified = false;
        EXPECT_TRUE(m.TransformByCommand(c.id));
        EXPECT_EQ(m.updates, 1) << "the read-out is refreshed once";
        EXPECT_FALSE(m.modified);
    }
    CountingModel m;
    EXPECT_FALSE(m.TransformByCommand(cmd::JumpToCenter));
}

TEST(RandomBelow, ZeroGivesZeroWithoutADraw) {
    std::srand(7);
    const int first = std::rand();
    std::srand(7);
    EXPECT_EQ(RandomBelow(0), 0);
    EXPECT_EQ(std::rand(), first) << "RandomBelow(0) does not use up a number";
    for (int i = 0; i < 200; ++i) {
        const int r = RandomBelow(10);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 10);
    }
}

TEST(RandomJump, DrawsAnglesZYXThenOffsetsZYX) {
    StarGroup g;
    g.AddPoint(-20, 5, 50); // a flat constellation: all z equal, so no number is drawn for tz
    g.AddPoint(80, 45, 50);
    std::srand(12345);
    // A braced list is evaluated from left to right, so r holds the draws in sequence.
    const int r[5] = {std::rand(), std::rand(), std::rand(), std::rand(), std::rand()};
    std::srand(12345);
    const RandomJumpMotion m = DrawRandomJump(g);
    EXPECT_DOUBLE_EQ(m.az, 1 - 0.02 * (r[0] % 100));
    EXPECT_DOUBLE_EQ(m.ay, 1 - 0.02 * (r[1] % 100));
    EXPECT_DOUBLE_EQ(m.ax, 1 - 0.02 * (r[2] % 100));
    EXPECT_EQ(m.tz, -50) << "tz = -min.z exactly";
    // The fourth draw goes to ty because tz used none. The y extent is 45 - 5 = 40, so a remainder
    // of 7 would give -(7 + 5) = -12.
    EXPECT_EQ(m.ty, -(r[3] % 40 + 5));
    EXPECT_EQ(m.tx, -(r[4] % 100 - 20));
    EXPECT_GE(m.az, -0.98);
    EXPECT_LE(m.az, 1.0);
}

TEST(RandomJump, OnAnEmptyConstellationOnlyTurnsTheReadout) {
    CountingModel m;
    // A remainder of 50 gives the angle 1 - 0.02 * 50 = 0, so this seed must not produce three of
    // them.
    std::srand(99);
    EXPECT_TRUE(m.TransformByCommand(cmd::RandomJump));
    EXPECT_EQ(m.mainGroup.Count(), 0);
    EXPECT_EQ(m.position.x, 0);
    EXPECT_EQ(m.position.z, 0);
    // Three draws of 0..99 are all 50 only by a freak of the seed; the turn is recorded.
    EXPECT_EQ(m.updates, 1);
    EXPECT_FALSE(m.modified) << "no stars: nothing to save";
}

TEST(RandomJump, MovesTheStarsAndSetsModified) {
    CountingModel m;
    m.mainGroup.AddPoint(0, 0, 100);
    m.mainGroup.AddPoint(200, 100, 300);
    m.modified = false;
    std::srand(3);
    // Drawn before the command runs, since the offsets depend on the box of the stars where they
    // stand now.
    const RandomJumpMotion expected = DrawRandomJump(m.mainGroup);
    std::srand(3);
    StarGroup copy;
    copy.AddGroup(m.mainGroup);
    copy.Move(expected.tx, expected.ty, expected.tz, expected.ax, expected.ay, expected.az);
    EXPECT_TRUE(m.TransformByCommand(cmd::RandomJump));
    for (int i = 0; i < 2; ++i)
        ExpectStar(m.mainGroup[i], copy[i].x, copy[i].y, copy[i].z);
    EXPECT_TRUE(m.modified);
}
