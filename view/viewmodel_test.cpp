/*
 * Checks the view model and its constellation group together, without a window. The group tests
 * compare visibleStars with the group's own points and count the camera updates that Move and
 * Apply cause. The model tests run commands by id and check star coordinates, read-out texts and
 * the modified flag. Since adding a star raises modified, tests clear it before the step whose
 * effect on it they check.
 */
#include "view/viewmodel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Counts the camera updates the constellation group asks for.
class CountingModel : public ThreeDViewModel {
  public:
    // Counts and then passes the call on, so the position, texts and modified flag still behave as
    // in the plain model.
    void UpdateCamera(int tx, int ty, int tz, double ax, double ay, double az) override {
        ++updates;
        ThreeDViewModel::UpdateCamera(tx, ty, tz, ax, ay, az);
    }
    int updates = 0;
};

// Mirrors x and reports a change only for a star off the plane x = 0, which lets a test choose
// whether Apply sees a change.
class Flip : public PointIterator {
  public:
    bool Process(StarPoint& p) override {
        p.x = -p.x;
        return p.x != 0;
    }
};

// Compares pointers and their order, not coordinates, so two stars at the same place are still
// told apart.
bool SameList(ThreeDViewModel& m) {
    if (m.visibleStars.Count() != m.mainGroup.Count())
        return false;
    for (int i = 0; i < m.visibleStars.Count(); ++i)
        if (m.visibleStars[i] != m.mainGroup.points[i])
            return false;
    return true;
}
} // namespace

TEST(VisGroup, AddAndRemoveKeepVisibleStarsInStep) {
    ThreeDViewModel m;
    m.mainGroup.AddPoint(1, 1, 1);
    StarPoint* twin = m.mainGroup.AddPoint(5, 5, 5);
    m.mainGroup.AddPoint(5, 5, 5); // equal coordinates, different star
    m.mainGroup.AddPoint(7, 7, 7);
    EXPECT_TRUE(m.modified);
    ASSERT_TRUE(SameList(m));

    m.modified = false;
    // Index 1 is twin. The star after it has the same coordinates, so a removal that matched by
    // value could not be told from a correct one without the pointer check below.
    m.mainGroup.RemoveAt(1);
    EXPECT_TRUE(m.modified);
    ASSERT_EQ(m.visibleStars.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(m.visibleStars[i], twin);
    EXPECT_TRUE(SameList(m));
    // The other star at (5, 5, 5) has moved up from index 2 to 1.
    EXPECT_EQ(m.visibleStars[1]->x, 5);

    m.mainGroup.Clear();
    EXPECT_EQ(m.visibleStars.Count(), 0);
}

TEST(VisGroup, RemovalFindsThePointerWhenTheListsDiffer) {
    ThreeDViewModel m;
    StarPoint* a = m.mainGroup.AddPoint(1, 0, 0);
    StarPoint* b = m.mainGroup.AddPoint(2, 0, 0);
    // Puts the lists out of step on purpose, so that the check at the same index fails and the
    // search by pointer has to find b.
    m.visibleStars.Delete(0); // only b is listed now, at index 0
    m.mainGroup.RemoveAt(1);  // b: not at index 1 of the list
    EXPECT_EQ(m.visibleStars.Count(), 0);
    m.mainGroup.RemoveAt(0); // a: not listed at all
    EXPECT_EQ(m.mainGroup.Count(), 0);
    (void)a;
    (void)b;
}

TEST(VisGroup, MoveRecordsOnlyRealMotions) {
    CountingModel m;
    m.mainGroup.AddPoint(0, 0, 100);
    EXPECT_FALSE(m.mainGroup.Move(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(m.updates, 0);
    // The stars come 10 nearer, which is recorded as the viewer going 10 forward: tz is -10 and
    // position.z becomes +10.
    EXPECT_TRUE(m.mainGroup.Move(0, 0, -10, 0, 0, 0));
    EXPECT_EQ(m.updates, 1);
    EXPECT_EQ(m.position.z, 10);
    EXPECT_EQ(m.motionLines[0], "mov +Z");
}

TEST(VisGroup, ApplyRefreshesOnlyWhenAStarChanged) {
    CountingModel m;
    m.mainGroup.AddPoint(0, 0, 100);
    Flip flip;
    // The only star has x = 0, so Flip reports no change and the camera must not be updated.
    EXPECT_FALSE(m.mainGroup.Apply(flip));
    EXPECT_EQ(m.updates, 0);
    m.mainGroup.AddPoint(3, 0, 100);
    m.modified = false;
    // The new star goes from x = 3 to -3. One changed star is enough for a single update, made
    // with zero motion.
    EXPECT_TRUE(m.mainGroup.Apply(flip));
    EXPECT_EQ(m.updates, 1);
    EXPECT_FALSE(m.modified); // a transformation alone does not modify
}

TEST(ViewModel, Defaults) {
    ThreeDViewModel m;
    EXPECT_EQ(m.focalDistance, 300);
    EXPECT_EQ(m.starSize, 1);
    EXPECT_EQ(m.moveStep[0], 10);
    EXPECT_EQ(m.moveStep[2], 10);
    EXPECT_DOUBLE_EQ(m.rotationStep, 2 * 3.14159265358979323846 / 100);
    EXPECT_TRUE(m.colorOn && m.brightnessOn && m.sightOn);
    EXPECT_EQ(m.sightShapes, 0u);
    EXPECT_EQ(m.sightFrames, 2);
    EXPECT_EQ(m.pixelPitch, 3);
    EXPECT_EQ(m.pasteZoom, 1.0);
    EXPECT_FALSE(m.modified);
    EXPECT_FALSE(m.IsSightVisible());
}

TEST(ViewModel, ShiftRightFromTheStart) {
    ThreeDViewModel m;
    m.mainGroup.AddPoint(50, 0, 100);
    m.modified = false;
    ASSERT_TRUE(m.MoveByCommand(1502));
    // Moving the viewer right by the step of 10 shifts the star left, from 50 to 40, while the
    // recorded position goes up to 10.
    EXPECT_EQ(m.mainGroup[0].x, 40);
    EXPECT_EQ(m.readout.lines[0], "Xpos:   10.00");
    EXPECT_EQ(m.motionLines[0], "mov +X");
    EXPECT_EQ(m.motionLines[1], "");
    EXPECT_TRUE(m.modified);
}

TEST(ViewModel, TurnDoesNotModifyButForwardDoes) {
    ThreeDViewModel m;
    m.mainGroup.AddPoint(0, 0, 100);
    m.modified = false;
    ASSERT_TRUE(m.MoveByCommand(1507)); // Right
    // The turn is 2 pi / 100, about 0.0628 radians, and 0.02 is that angle divided by pi.
    EXPECT_EQ(m.readout.lines[4], "Yrot:    0.02");
    EXPECT_EQ(m.motionLines[1], "rot +Y");
    // The star straight ahead at depth 100 ends up at x of about -6.28.
    EXPECT_NEAR(m.mainGroup[0].x, -100 * std::sin(0.06283185307179587), 1e-9); // ahead goes left: turned right
    EXPECT_FALSE(m.modified);
    ASSERT_TRUE(m.MoveByCommand(1510)); // Up
    EXPECT_EQ(m.readout.lines[2], "Zpos:   10.00");
    EXPECT_EQ(m.motionLines[0], "mov +Z");
    EXPECT_EQ(m.motionLines[1], "");
    EXPECT_TRUE(m.modified);
}

TEST(ViewModel, MotionWithoutStarsDoesNotModify) {
    ThreeDViewModel m;
    ASSERT_TRUE(m.MoveByCommand(1510));
    EXPECT_FALSE(m.modified);
    // 1513 is the test grid's command id, not a movement, so it is refused.
    EXPECT_FALSE(m.MoveByCommand(1513));
}

TEST(ViewModel, TestGridOrderAndJumpToCenter) {
    ThreeDViewModel m;
    m.AddTestGrid();
    ASSERT_EQ(m.mainGroup.Count(), 1000);
    EXPECT_EQ(m.mainGroup[1].x, 20); // x innermost
    // With the group empty beforehand, star (20a, 20b, 20c) sits at index a + 10b + 100c, so index
    // 10 is the first with y = 20.
    EXPECT_EQ(m.mainGroup[10].y, 20);
    EXPECT_EQ(m.mainGroup[100].z, 20); // z outermost
    EXPECT_EQ(m.mainGroup[999].x, 180);
    EXPECT_EQ(m.mainGroup[999].z, 180);
    EXPECT_TRUE(SameList(m));

    m.JumpToCenter(); // box 0..180: centre 90
    EXPECT_EQ(m.mainGroup[0].x, -90);
    EXPECT_EQ(m.mainGroup[0].y, -90);
    // The centre's depth goes from 90 to the focal distance of 300, a shift of +210 that takes the
    // first star from 0 to 210.
    EXPECT_EQ(m.mainGroup[0].z, 210);
    EXPECT_EQ(m.position.x, 90);
    EXPECT_EQ(m.position.y, -90); // position.y += ty: the record keeps Y pointing up
}

TEST(ViewModel, StarSizeAndZoomReportChanges) {
    ThreeDViewModel m;
    EXPECT_FALSE(m.StepStarSize(-1));
    EXPECT_TRUE(m.StepStarSize(1));
    EXPECT_EQ(m.starSize, 2);
    EXPECT_FALSE(m.StepStarSize(5));
    EXPECT_TRUE(m.StepZoom(1));
    EXPECT_EQ(m.focalDistance, 315);
    // Step 0 returns to 300. It counts as a change from 315, but not when repeated.
    EXPECT_TRUE(m.StepZoom(0));
    EXPECT_FALSE(m.StepZoom(0));
    EXPECT_EQ(m.focalDistance, 300);
}
