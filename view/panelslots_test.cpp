// The text panel's virtual slots continue the star group's.
#include "view/panel.h"
#include "view/vtableslot_test.h"

#include <gtest/gtest.h>

TEST(SlotOrder, PanelOperationsFromSetLineAtNineToRenderDotsAtNineteen) {
    const int slots[] = {
        VirtualSlot(&ViewPanel::SetLine),   VirtualSlot(&ViewPanel::SetFont),    VirtualSlot(&ViewPanel::Paint),
        VirtualSlot(&ViewPanel::GetRegion), VirtualSlot(&ViewPanel::Invalidate), VirtualSlot(&ViewPanel::SetDotted),
        VirtualSlot(&ViewPanel::IsVisible), VirtualSlot(&ViewPanel::SetVisible), VirtualSlot(&ViewPanel::IsDotted),
        VirtualSlot(&ViewPanel::Show),      VirtualSlot(&ViewPanel::RenderDots),
    };
    // The array follows the slot order, so a virtual inserted among these operations shifts the
    // ones after it; the slot numbers 15 and 17 in the next test depend on the same order.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(slots[i], 9 + i);
    // The group's operations keep their slots in the panel.
    EXPECT_EQ(VirtualSlot(&ViewPanel::Clear), 0);
    EXPECT_EQ(VirtualSlot(&ViewPanel::Points), 8);
}

TEST(SlotOrder, CallsThroughThePanelsSlotsReachTheOperations) {
    // A null view is enough because SetLine on an undotted panel neither renders nor invalidates.
    ViewPanel panel(nullptr, 0, 0, 2);
    CallSlot<void>(panel, 9, 1, "second"); // SetLine
    EXPECT_STREQ(panel.Line(1), "second");
    // The separator is written even after an empty first line.
    EXPECT_STREQ(panel.Text(), "\r\nsecond");
    EXPECT_FALSE(CallSlot<bool>(panel, 15)); // IsVisible
    panel.visible = true;
    EXPECT_TRUE(CallSlot<bool>(panel, 15));
    EXPECT_FALSE(CallSlot<bool>(panel, 17)); // IsDotted
    // The field is set directly, as SetDotted would render and invalidate through the null view.
    panel.dotted = true;
    EXPECT_TRUE(CallSlot<bool>(panel, 17));
    EXPECT_EQ(CallSlot<vec<StarPoint *> *>(panel, 8), static_cast<vec<StarPoint *> *>(&panel.points)); // Points
}
