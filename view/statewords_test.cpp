/*
 * Runs tables of mask-and-value words through the functions that pack view state into bits and
 * unpack it. A mask selects the items a word speaks about, so the cases check that an unselected
 * item gives nothing or stays as it was. The last two tests step the paste pitch and zoom, whose
 * returned flag tells whether the step was taken.
 */
#include "view/statewords.h"

#include <gtest/gtest.h>

namespace {
// The first flag is shown, the second dotted; a panel's two mode bits give these states as 0, 1
// and 2.
const OsdPanelState Hidden{false, false}, Text{true, false}, Dots{true, true};
}

// Panels 0 and 1 sit in swapped nibbles: 0x30 is panel 0 and 0x3 is panel 1, while 0x300 and
// 0x3000 are panels 2 and 3. Under mask 0x33 the text in panel 0 gives 0x10 and the dots in panel
// 1 give 0x2, together 0x12.
TEST(OsdModes, ShownPanelsWithinTheMaskReport) {
    const OsdPanelState panels[OsdEdgePanels] = {Text, Dots, Hidden, Text};
    struct Case {
        unsigned mask, expected;
    } cases[] = {
        {0x3333, 0x1000 | 0x2 | 0x10}, // the hidden read-out gives nothing
        {0x33, 0x12},                  // panels 0 and 1 only
        {0x13, 0x2},                   // half of panel 0's mask is not enough
        {0x80003333, 0x1012},          // the listeners' bit means nothing here
        {0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OsdModes(panels, c.mask), c.expected) << std::hex << c.mask;
}

TEST(OsdModes, ChangeForEachPanel) {
    struct Case {
        int index;
        unsigned mask, modes;
        OsdChange expected;
    } cases[] = {
        {3, 0x3000, 0x1000, OsdChange::ShowText},
        {3, 0x3000, 0x2000, OsdChange::ShowDots},
        {3, 0x3000, 0x0, OsdChange::Hide},
        {3, 0x3000, 0x3000, OsdChange::None}, // both bits: as it was
        {2, 0x3000, 0x0, OsdChange::None},    // outside the mask
        {0, 0x10, 0x10, OsdChange::None},     // half a mask selects nothing
        {0, 0x3333, 0x1111, OsdChange::ShowText},
        {1, 0x3333, 0x2222, OsdChange::ShowDots},
        {2, 0x80003333, 0x100, OsdChange::ShowText},
        {4, 0xFFFFFFFF, 0, OsdChange::None}, // the spare panel
    };
    for (const Case &c : cases)
        EXPECT_EQ(OsdChangeFor(c.index, c.mask, c.modes), c.expected)
            << c.index << " " << std::hex << c.mask << " " << c.modes;
}

// Shapes sit in bits 16 to 18 and the frame count in the low word; 0x80000 is set because the
// sight is off. A mask of 0x1 still reads the whole count, 3.
TEST(SightWord, ReadsOnlyTheSelectedItems) {
    const SightState sight{5, 3, false}; // lines and circles, three frames, switched off
    struct Case {
        unsigned mask, expected;
    } cases[] = {{0x10000, 0x10000},
                 {0x20000, 0},
                 {0x40000, 0x40000},
                 {0x80000, 0x80000},
                 {0xFFFF, 3},
                 {0x1, 3},
                 {0x70000, 0x50000},
                 {0xF0000 | 0xFFFF, 0xD0003},
                 {0, 0},
                 {0x80000000, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(SightBits(sight, c.mask), c.expected) << std::hex << c.mask;
}

TEST(SightWord, SetsOnlyTheSelectedItems) {
    struct Case {
        unsigned mask, values;
        SightState expected;
        bool framesSet;
    } cases[] = {
        {0xFFFF, 5, {1, 5, true}, true},
        {0x80000, 0x80000, {1, 2, false}, false},
        {0x70000, 0x60000, {6, 2, true}, false},
        {0x10000, 0, {0, 2, true}, false},
        {0x80070000, 0x30000, {3, 2, true}, false},  // the end of the splash
        {0xFFFFF, 0x12345, {1, 0x2345, true}, true}, // lines from the high word, frames from the low
    };
    for (const Case &c : cases) {
        // Each case starts from the same state, so a field outside the mask must still hold 1, 2
        // or true.
        SightState s{1, 2, true};
        EXPECT_EQ(ApplySightBits(s, c.mask, c.values), c.framesSet) << std::hex << c.mask;
        EXPECT_EQ(s.shapes, c.expected.shapes) << std::hex << c.mask;
        EXPECT_EQ(s.frames, c.expected.frames) << std::hex << c.mask;
        EXPECT_EQ(s.on, c.expected.on) << std::hex << c.mask;
    }
}

TEST(StarDisplayBits, OffBitsForTheMask) {
    bool color = true, brightness = true;
    // A set bit means off, 1 for colour and 2 for brightness, so value 1 under mask 3 turns colour
    // off and brightness on.
    ApplyStarDisplay(color, brightness, 3, 1);
    EXPECT_FALSE(color);
    EXPECT_TRUE(brightness);
    EXPECT_EQ(StarDisplayOffBits(color, brightness, 3), 1u);
    EXPECT_EQ(StarDisplayOffBits(color, brightness, 2), 0u);
    ApplyStarDisplay(color, brightness, 2, 3); // only brightness selected: colour stays off
    EXPECT_FALSE(color);
    EXPECT_FALSE(brightness);
    ApplyStarDisplay(color, brightness, 1, 0);
    EXPECT_TRUE(color);
    EXPECT_EQ(StarDisplayOffBits(color, brightness, 0xFF), 2u);
}

// Here 11 raises the pitch by one, -11 lowers it but not below 1, and 10 puts it back to 3, which
// counts as no change when it is 3 already.
TEST(PasteScale, PitchSteps) {
    struct Case {
        int pitch, v, expected;
        bool changed;
    } cases[] = {{3, 11, 4, true},  {40, 11, 41, true}, {5, 10, 3, true}, {3, 10, 3, false},
                 {2, -11, 1, true}, {1, -11, 1, false}, {3, 1, 3, false}, {3, 12, 3, false}};
    for (const Case &c : cases) {
        int pitch = c.pitch;
        EXPECT_EQ(StepPixelPitch(pitch, c.v), c.changed) << c.pitch << " " << c.v;
        EXPECT_EQ(pitch, c.expected) << c.pitch << " " << c.v;
    }
}

TEST(PasteScale, ZoomSteps) {
    double zoom = 1.0;
    EXPECT_TRUE(StepPasteZoom(zoom, 1));
    EXPECT_DOUBLE_EQ(zoom, 1.1);
    EXPECT_TRUE(StepPasteZoom(zoom, -1));
    // The step down multiplies by a rounded reciprocal of 1.1, and the exact comparison holds the
    // product to that rounding.
    EXPECT_EQ(zoom, static_cast<double>(1.1 * 0.90909090909090909091L));
    EXPECT_TRUE(StepPasteZoom(zoom, 0));
    EXPECT_EQ(zoom, 1.0);
    EXPECT_FALSE(StepPasteZoom(zoom, 11)); // a pitch step is not a zoom step
    EXPECT_FALSE(StepPasteZoom(zoom, 2));
    EXPECT_EQ(zoom, 1.0);
}
