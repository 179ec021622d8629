/*
 * Checks the camera record, the step rules, the movement commands and the key hints against values
 * worked out by hand. The step tests feed each result into the next step, so a wrong truncation
 * shows up in the rest of the sequence. The command and hint tests go through tables of cases and
 * then try inputs that must be refused.
 */
#include "view/camera.h"
#include "view/keyhint.h"
#include "view/movement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
constexpr double Pi = 3.14159265358979323846;

// The result is assigned back to `from`, so each step starts where the last one ended; the
// starting value itself is not in the list.
std::vector<int> Steps(int (*step)(int, int), int from, int v, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(from = step(from, v));
    return out;
}
} // namespace

TEST(StarSizeStep, UpSequenceGoesByOneThenByTenPercent) {
    std::vector<int> expected;
    // Up to 19 a tenth is less than 2, so truncation leaves a step of one: 9 * 1.1 = 9.9 is forced
    // to 10, and 19 * 1.1 = 20.9 gives 20.
    for (int s = 2; s <= 20; ++s)
        expected.push_back(s);
    // From 20 on the factor shows: 22, then 24.2, 26.4, 28.6, 30.8 and 33, each cut to a whole
    // number before the next step.
    for (int s : {22, 24, 26, 28, 30, 33})
        expected.push_back(s);
    EXPECT_EQ(Steps(StepStarSize, 1, 1, static_cast<int>(expected.size())), expected);
}

TEST(StarSizeStep, DownSequenceResetAndOtherValues) {
    // 30 / 1.1 = 27.27, 27 / 1.1 = 24.55, 24 / 1.1 = 21.82 and 21 / 1.1 = 19.09, each truncated.
    EXPECT_EQ(Steps(StepStarSize, 30, -1, 4), (std::vector<int>{27, 24, 21, 19}));
    EXPECT_EQ(StepStarSize(1, -1), 1);
    EXPECT_EQ(StepStarSize(2, -1), 1);
    EXPECT_EQ(StepStarSize(33, 0), 1);
    // Values other than 1, -1 and 0 leave the size alone.
    EXPECT_EQ(StepStarSize(33, 2), 33);
    EXPECT_EQ(StepStarSize(33, -2), 33);
}

TEST(ZoomStep, SequencesInOutAndReset) {
    // The cut fractions do not carry over: 330 * 1.05 = 346.5 goes on as 346, which gives 363.3
    // and so 363.
    EXPECT_EQ(Steps(StepZoom, 300, 1, 6), (std::vector<int>{315, 330, 346, 363, 381, 400}));
    EXPECT_EQ(Steps(StepZoom, 300, -1, 6), (std::vector<int>{285, 271, 258, 245, 233, 221}));
    EXPECT_EQ(StepZoom(1, -1), 1);
    // 1.05 truncates to 1 again, so the forced step of one applies.
    EXPECT_EQ(StepZoom(1, 1), 2);
    EXPECT_EQ(StepZoom(221, 0), 300);
}

TEST(NormalizeAngle, ShowsTurnsInUnitsOfPi) {
    struct Case {
        // Both pi and -pi show as 1.0, the closed end of the range. Pi + 0.01 is past the margin
        // of 0.005 and wraps to -pi + 0.01, which is -0.9968 in units of pi.
        double a, shown;
    } cases[] = {{0, 0},      {Pi / 2, 0.5},     {Pi, 1.0},  {3 * Pi / 2, -0.5},      {-Pi / 2, -0.5},
                 {2 * Pi, 0}, {5 * Pi / 2, 0.5}, {-Pi, 1.0}, {Pi + 0.01, -0.99681690}};
    for (const Case& c : cases)
        EXPECT_NEAR(NormalizeAngle(c.a), c.shown, 1e-6) << c.a;
}

TEST(CameraRecord, PositionHasYUpAndTurnsLikeAStar) {
    Vector3 pos{0, 0, 0}, rot{0, 0, 0};
    // The three motions build on each other: the position is not reset between them.
    RecordMotion(pos, rot, -10, 0, 0, 0, 0, 0); // Shift+Right: stars x - 10
    EXPECT_EQ(pos.x, 10);
    RecordMotion(pos, rot, 0, 10, -10, 0, 0, 0); // stars y + 10 (rise), z - 10 (forward)
    EXPECT_EQ(pos.y, 10);
    EXPECT_EQ(pos.z, 10);
    RecordMotion(pos, rot, 0, 0, 0, 0, Pi / 2, 0); // (x, z) = (10, 10) turned by a quarter
    // Compared with a tolerance, because the cosine of a rounded pi/2 is not exactly zero.
    EXPECT_NEAR(pos.x, -10, 1e-12);
    EXPECT_NEAR(pos.z, 10, 1e-12);
    EXPECT_EQ(rot.y, Pi / 2);
}

TEST(CameraRecord, ReadoutLinesUseTheirFormats) {
    // Positions print as they are, angles in units of pi: 0.0628 / pi = 0.01999 shows as 0.02. The
    // numbers are padded to eight characters, and 1234.57 fills them with its leading blank.
    CameraReadout r = FormatReadout(Vector3{10, -2.5, 1234.567}, Vector3{0.0628, Pi, -Pi / 2});
    EXPECT_EQ(r.lines[0], "Xpos:   10.00");
    EXPECT_EQ(r.lines[1], "Ypos:   -2.50");
    EXPECT_EQ(r.lines[2], "Zpos: 1234.57");
    EXPECT_EQ(r.lines[3], "Xrot:    0.02");
    EXPECT_EQ(r.lines[4], "Yrot:    1.00");
    EXPECT_EQ(r.lines[5], "Zrot:   -0.50");
}

TEST(CameraRecord, LabelsNameTheViewersMotion) {
    EXPECT_EQ(MotionLabels(-10, 0, 0), "mov +X");
    // x and z labels take the opposite sign of the star offset, y the same sign, as in
    // RecordMotion.
    EXPECT_EQ(MotionLabels(10, -10, 10), "mov -X, mov -Y, mov -Z");
    EXPECT_EQ(MotionLabels(0, 10, -10), "mov +Y, mov +Z");
    EXPECT_EQ(MotionLabels(0, 0, 0), "");
    EXPECT_EQ(TurnLabels(0.1, -0.1, 0), "rot +X, rot -Y");
    EXPECT_EQ(TurnLabels(-0.1, 0, 0.1), "rot -X, rot +Z");
    EXPECT_EQ(TurnLabels(0, 0, -0.1), "rot -Z");
    EXPECT_EQ(TurnLabels(0, 0, 0), "");
}

TEST(CameraRecord, OnlyOffsetsAndWholeRadianTurnsModify) {
    EXPECT_TRUE(MotionModifies(0, 0, -10, 0, 0, 0));
    EXPECT_TRUE(MotionModifies(1, 0, 0, 0, 0, 0));
    // The angles are truncated one by one, so 0.0628, -0.99 and 0.5 each count as 0.
    EXPECT_FALSE(MotionModifies(0, 0, 0, 0.0628, -0.99, 0.5));
    EXPECT_TRUE(MotionModifies(0, 0, 0, 0, -1.0, 0));
    EXPECT_FALSE(MotionModifies(0, 0, 0, 0, 0, 0));
}

TEST(MovementCommands, EveryIdOfTheTable) {
    // A different step for each axis, so a command that picks the wrong axis's step cannot pass.
    const int s[3] = {3, 5, 7};
    const double r = 0.25;
    struct Case {
        int id, tx, ty, tz;
        double ax, ay, az;
    } cases[] = {
        {1510, 0, 0, -7, 0, 0, 0},  {1511, 0, 0, 7, 0, 0, 0},  {1506, 0, 0, 0, 0, -r, 0},  {1507, 0, 0, 0, 0, r, 0},
        {1524, 0, 0, -7, 0, -r, 0}, {1525, 0, 0, -7, 0, r, 0}, {1526, 0, 0, 7, 0, -r, 0},  {1527, 0, 0, 7, 0, r, 0},
        {1500, 3, 0, 0, 0, 0, 0},   {1502, -3, 0, 0, 0, 0, 0}, {1504, 0, 0, 0, -r, 0, 0},  {1505, 0, 0, 0, r, 0, 0},
        {1530, 3, 0, 0, -r, 0, 0},  {1531, 3, 0, 0, r, 0, 0},  {1532, -3, 0, 0, -r, 0, 0}, {1533, -3, 0, 0, r, 0, 0},
        {526, 0, 5, 0, 0, 0, 0},    {527, 0, -5, 0, 0, 0, 0},  {1508, 0, 0, 0, 0, 0, -r},  {1509, 0, 0, 0, 0, 0, r},
        {1534, 0, 5, 0, 0, 0, -r},  {1535, 0, 5, 0, 0, 0, r},  {1536, 0, -5, 0, 0, 0, -r}, {1537, 0, -5, 0, 0, 0, r},
    };
    for (const Case& c : cases) {
        // Zeroed for each case, so the axes a command leaves alone compare equal to 0 and nothing
        // is left from the case before.
        Motion m{};
        ASSERT_TRUE(MotionForCommand(c.id, s, r, m)) << c.id;
        EXPECT_EQ(m.tx, c.tx) << c.id;
        EXPECT_EQ(m.ty, c.ty) << c.id;
        EXPECT_EQ(m.tz, c.tz) << c.id;
        EXPECT_EQ(m.ax, c.ax) << c.id;
        EXPECT_EQ(m.ay, c.ay) << c.id;
        EXPECT_EQ(m.az, c.az) << c.id;
    }
    Motion m{};
    // Ids in the gaps and just outside the ranges of the table, such as 1501 between 1500 and
    // 1502, must be refused.
    for (int other : {1501, 1503, 1512, 1513, 1528, 1540, 525})
        EXPECT_FALSE(MotionForCommand(other, s, r, m)) << other;
}

TEST(KeyHints, EachModeAndTheModesWithoutHint) {
    struct Case {
        bool shift, ctrl, alt;
        const char* hint;
    } cases[] = {
        {false, false, false, nullptr},
        {true, false, false, "left-right:Xmov; up-down:Xrot"},
        {false, true, false, "left-right:Zrot; up-down:Ymov"},
        {false, false, true, "left-right:Sight"},
        {true, false, true, "up-down:paste scale"},
        {false, true, true, "left-right:star size; fwd-back:zoom"},
    };
    for (const Case& c : cases) {
        // A marker that is neither null nor a real hint, so the case without modifiers shows that
        // null was really written.
        const char* hint = "unset";
        ASSERT_TRUE(HintForModifiers(ModifierValue(c.shift, c.ctrl, c.alt), hint));
        if (c.hint)
            EXPECT_STREQ(hint, c.hint);
        else
            EXPECT_EQ(hint, nullptr);
    }
    const char* hint = nullptr;
    // Shift with Ctrl is refused with and without Alt; with the six cases above this covers all
    // eight combinations.
    EXPECT_FALSE(HintForModifiers(ModifierValue(true, true, false), hint));
    EXPECT_FALSE(HintForModifiers(ModifierValue(true, true, true), hint));
    EXPECT_STREQ(DefaultKeyHint, "left-right:Yrot; fwd-back:Zmov");
}
