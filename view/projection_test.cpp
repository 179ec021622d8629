#include "view/exactdouble_test.h"
#include "view/projection.h"
#include "view/sight.h"
#include "view/truncation.h"

#include <climits>
#include <cmath>

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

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

// Every near star of a grid in front of a 640 x 480 view lands on the pixel that double arithmetic gives: k =
// 300 / z, then cx + k x, each rounded to a double, then truncated. Extended-precision intermediates would put
// some of them one pixel off, for example (-15, 7, 18) at sx 70 instead of 69.
TEST(Projection, NearStarsLandWhereDoubleArithmeticPutsThem) {
    const int cx = 320, cy = 240, focal = 300;
    auto screen = [](const ExactDouble &k, int c, int v) {
        return static_cast<int>(ExactDouble::Integer(c).Plus(k.TimesInteger(v)).Value());
    };
    long stars = 0, wrong = 0;
    std::ostringstream examples;
    for (int z = 1; z <= focal; ++z) {
        const ExactDouble k = ExactDouble::Divide(focal, z);
        std::vector<int> sx, sy;
        for (int x = -160; x <= 160; ++x)
            sx.push_back(screen(k, cx, x));
        for (int y = -120; y <= 120; ++y)
            sy.push_back(screen(k, cy, y));
        const int radius = focal * focal / (z * z); // k x k is never within rounding of a whole number here
        for (int x = -160; x <= 160; ++x) {
            for (int y = -120; y <= 120; ++y) {
                ProjectedStar s{};
                ++stars;
                const bool drawn = ProjectStar(StarPoint{double(x), double(y), double(z)}, focal, cx, cy, 1, true, s);
                if (drawn && s.isNear && s.sx == sx[x + 160] && s.sy == sy[y + 120] && s.radius == radius)
                    continue;
                if (++wrong <= 5)
                    examples << " (" << x << ", " << y << ", " << z << ") at " << s.sx << ", " << s.sy << " r "
                             << s.radius << " for " << sx[x + 160] << ", " << sy[y + 120] << " r " << radius << ";";
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << stars << " stars:" << examples.str();
}

TEST(Projection, ExactDoubleReferenceRoundsAsDoublesDo) {
    // Cases whose double results are known: the star (-15, 7, 18), ties to even, lost low bits.
    EXPECT_EQ(ExactDouble::Divide(1, 1).Value(), 1.0);
    EXPECT_EQ(ExactDouble::Divide(300, 18).Value(), 16.666666666666668);
    EXPECT_EQ(ExactDouble::Divide(300, 18).TimesInteger(-15).Value(), -250.00000000000003);
    EXPECT_EQ(ExactDouble::Integer(320).Plus(ExactDouble::Divide(300, 18).TimesInteger(-15)).Value(),
              69.999999999999972);
    EXPECT_EQ(ExactDouble(9007199254740992.0).Plus(ExactDouble::Integer(1)).Value(), 9007199254740992.0); // tie: even
    EXPECT_EQ(ExactDouble(9007199254740992.0).Plus(ExactDouble::Integer(3)).Value(), 9007199254740996.0); // tie: even
    EXPECT_EQ(ExactDouble::Integer(5).Plus(ExactDouble(-0.75)).Value(), 4.25);
    // Just below the midpoint under 1, and on it: a lost low bit decides.
    const double below = std::ldexp(1.0, -54) + std::ldexp(1.0, -100);
    EXPECT_EQ(ExactDouble::Integer(1).Plus(ExactDouble(-below)).Value(), 1.0 - std::ldexp(1.0, -53));
    EXPECT_EQ(ExactDouble::Integer(1).Plus(ExactDouble(-std::ldexp(1.0, -54))).Value(), 1.0);
    EXPECT_EQ(ExactDouble::Integer(1).Plus(ExactDouble(-1e-30)).Value(), 1.0);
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

// Two stars projected at once give what ProjectStar and ShadeLevel give each, wherever the values are in the int
// range, and INT_MIN (which ProjectStar never gives for a value in range) where they are not, NaN included.
TEST(Projection, PairsProjectAsSingleStarsWithoutSaturation) {
    const double nan = std::nan(""), huge = 1e300, inf = HUGE_VAL;
    std::vector<StarPoint> stars = {
        {10, -20, 300},         {-7, 7, 150},     {0, 0, 0},     {0, 0, -300},         {0, 0, 0.9375},
        {0, 0, 0.95},           {-1, 1, 299.5},   {5e9, 0, 300}, {0, -5e9, 300},       {3e9, -3e9, 1},
        {nan, 0, 300},          {0, nan, 300},    {0, 0, nan},   {huge, 1, 2},         {1, 1, 1e-300},
        {-inf, 0, 300},         {0, 0, inf},      {7, 8, -0.0},  {12, 13, 300.000001}, {-4294967296.0, 0, 600},
        {2147483647.0, 0, 300}, {1e6, 1e6, 2e-3},
    };
    unsigned seed = 7;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        stars.push_back(StarPoint{static_cast<double>(seed % 4001) - 2000,
                                  static_cast<double>((seed >> 4) % 3001) - 1500,
                                  static_cast<double>(seed >> 12) / 97.0 - 2000});
    }
    struct Setting {
        double focal;
        int cx, cy, size;
    } settings[] = {{300, 320, 240, 1}, {300, 512, 384, 3}, {50, 1, 1000, 40}, {300, 100, 100, 100000}};
    // ProjectStar's value where no saturation took place, else the conversion instruction's INT_MIN.
    auto inRange = [](double v) { return v > -2147483649.0 && v < 2147483648.0; };
    auto unsaturated = [&](double v, int projected) { return inRange(v) ? projected : INT_MIN; };
    int wrong = 0;
    for (const Setting &t : settings)
        for (size_t i = 0; i < stars.size(); ++i) {
            const size_t j = (i * 7 + 3) % stars.size();
            StarPair pair;
            PairProjector(t.focal, t.cx, t.cy, t.size).Project(stars[i], stars[j], pair);
            const StarPoint *both[2] = {&stars[i], &stars[j]};
            for (int s = 0; s < 2; ++s) {
                const StarPoint &p = *both[s];
                ProjectedStar one{};
                const bool drawn = ProjectStar(p, t.focal, t.cx, t.cy, t.size, true, one);
                bool ok = drawn == ((pair.drawn >> s) & 1);
                if (ok && drawn) {
                    const double k = t.focal / p.z;
                    ok = ((pair.farBits >> s) & 1) == !one.isNear &&
                         pair.screen[2 * s] == unsaturated(t.cx + k * p.x, one.sx) &&
                         pair.screen[2 * s + 1] == unsaturated(t.cy + k * p.y, one.sy) &&
                         pair.levels[s] == unsaturated(t.size * k * k, one.radius) &&
                         pair.levels[2 + s] == (inRange(255 * k * k) ? ShadeLevel(k) : INT_MIN);
                }
                if (!ok && ++wrong <= 5)
                    ADD_FAILURE() << "star " << (s ? j : i) << " at focal " << t.focal << " size " << t.size;
            }
        }
    EXPECT_EQ(wrong, 0);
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

// The conversion without control-word changes gives the cast's result for every value in range, and the
// saturated results outside it.
TEST(Truncation, MatchesTheCastAndSaturates) {
    const double inRange[] = {
        0.0,           -0.0,           0.5,          -0.5,          0.9999999999999999, -0.9999999999999999,
        1.0,           -1.0,           2.5,          -2.5,          1e9 + 0.5,          -1e9 - 0.5,
        2147483646.99, -2147483647.99, 2147483646.0, -2147483647.0, 123456.75,          -98765.25};
    for (double v : inRange)
        EXPECT_EQ(TruncateToInt(v), static_cast<int>(v)) << v;
    EXPECT_EQ(TruncateToInt(2147483647.0), INT_MAX);
    EXPECT_EQ(TruncateToInt(1e300), INT_MAX);
    EXPECT_EQ(TruncateToInt(-2147483648.0), INT_MIN);
    EXPECT_EQ(TruncateToInt(-1e300), INT_MIN);
    EXPECT_EQ(TruncateToInt(std::nan("")), 0);
    EXPECT_EQ(TruncateToInt(HUGE_VAL), INT_MAX);
    unsigned seed = 7;
    for (int i = 0; i < 100000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double v = (static_cast<double>(seed) - 2147483648.0) / ((seed >> 7) % 1000 + 1) + 0.25 * (seed % 5);
        ASSERT_EQ(TruncateToInt(v), static_cast<int>(v)) << v;
    }
}
