#include "view/projection.h"
#include "view/sight.h"

#include <gtest/gtest.h>

TEST(Projection, ScaleNearnessRadiusAndPosition) {
    struct Case {
        StarPoint p;
        int size;
        bool drawn, isNear;
        int sx, sy, radius;
    } cases[] = {
        {{10, -20, 300}, 1, true, true, 330, 220, 1},   // the focal plane: own offset, scale 1, near
        {{10, -20, 600}, 1, true, false, 325, 230, 0},  // half scale, far
        {{-7, 7, 150}, 3, true, true, 306, 254, 12},    // k = 2: r = 3 * 4; -14 + 320 = 306
        {{-1, 1, 299.5}, 1, true, true, 318, 241, 1},   // truncation toward zero of 318.99 and 241.00
        {{0, 0, 0}, 1, false, false, 0, 0, 0},          // in the viewer's plane
        {{0, 0, -300}, 1, false, false, 0, 0, 0},       // behind
        {{0, 0, 0.9375}, 1, false, false, 0, 0, 0},     // k = 320 = cx, k > cy: too close
        {{0, 0, 0.95}, 1, true, true, 320, 240, 99722}, // k = 315.8 < cx
    };
    for (const Case &c : cases) {
        ProjectedStar s{};
        const bool drawn = ProjectStar(c.p, 300, 320, 240, c.size, true, s);
        EXPECT_EQ(drawn, c.drawn) << c.p.z;
        if (!drawn || !c.drawn)
            continue;
        EXPECT_EQ(s.isNear, c.isNear) << c.p.z;
        EXPECT_EQ(s.sx, c.sx) << c.p.z;
        EXPECT_EQ(s.sy, c.sy) << c.p.z;
        EXPECT_EQ(s.radius, c.radius) << c.p.z;
    }
}

TEST(Projection, FlatDrawingsUseScaleOneAtAnyDepth) {
    ProjectedStar s{};
    ASSERT_TRUE(ProjectStar(StarPoint{5, 6, -1000}, 300, 50, 40, 1, false, s));
    EXPECT_EQ(s.sx, 55);
    EXPECT_EQ(s.sy, 46);
    EXPECT_FALSE(s.isNear);
    EXPECT_EQ(s.radius, 1);
    // A flat drawing has no viewer to be too close to: an origin left of or above the window (dotted text wider
    // than the window, centred) keeps every point.
    const int origins[][2] = {{1, 1}, {-40, 0}, {0, 0}};
    for (const auto &o : origins) {
        ASSERT_TRUE(ProjectStar(StarPoint{60, 8, 5}, 300, o[0], o[1], 1, false, s)) << o[0];
        EXPECT_EQ(s.sx, o[0] + 60);
        EXPECT_EQ(s.sy, o[1] + 8);
    }
}

TEST(Projection, ShadeOfFarStars) {
    EXPECT_EQ(ShadeLevel(300.0 / 600), 63);
    EXPECT_EQ(ShadeLevel(300.0 / 5000), 0);
    EXPECT_EQ(ShadeLevel(300.0 / 301), 253);
}

TEST(Projection, ScalePasteAboutTheFocalPlane) {
    ivec<StarPoint> stars(true, 16);
    stars.Add(new StarPoint{10, -4, 300});
    stars.Add(new StarPoint{1, 2, 310});
    ScalePaste(stars, 2.0, 300);
    EXPECT_EQ(stars[0]->x, 20);
    EXPECT_EQ(stars[0]->y, -8);
    EXPECT_EQ(stars[0]->z, 300);
    EXPECT_EQ(stars[1]->z, 320);
}

TEST(Sight, FramesHalveAroundTheCentre) {
    StarGroup sight;
    sight.AddPoint(1, 1, 1); // rebuilt from scratch
    BuildSight(sight, 100, 80, 2, 300);
    ASSERT_EQ(sight.Count(), 8);
    const SightFrame outer = SightFrameAt(sight, 0, 50, 40);
    const SightFrame inner = SightFrameAt(sight, 1, 50, 40);
    EXPECT_EQ(outer.x1 - outer.x0, 50);
    EXPECT_EQ(outer.y1 - outer.y0, 40);
    EXPECT_EQ(outer.x0, 25);
    EXPECT_EQ(outer.y0, 20);
    EXPECT_EQ(inner.x1 - inner.x0, 25);
    EXPECT_EQ(inner.y1 - inner.y0, 20);
    EXPECT_EQ(inner.x0, 38); // 50 - 25 / 2
    EXPECT_EQ(inner.y0, 30);
    // Corners run top-left, top-right, bottom-right, bottom-left at the focal depth.
    EXPECT_EQ(sight[5].x, 13);
    EXPECT_EQ(sight[5].y, -10);
    EXPECT_EQ(sight[7].x, -12);
    EXPECT_EQ(sight[7].y, 10);
    EXPECT_EQ(sight[7].z, 300);
}

TEST(Sight, NoFramesLeaveItEmpty) {
    StarGroup sight;
    BuildSight(sight, 100, 80, 0, 300);
    EXPECT_EQ(sight.Count(), 0);
}
