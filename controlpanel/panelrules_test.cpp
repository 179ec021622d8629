#include "controlpanel/panelrules.h"

#include "controlpanel/panelresources.h"

#include <gtest/gtest.h>

#include <set>

namespace {
// The ids checked after a refresh of every button with (mask, word), starting from none checked.
std::set<int> Checked(unsigned mask, unsigned word) {
    std::set<int> on;
    for (const OsdChoice &c : OsdChoices)
        if (OsdRefresh(c, mask, word) == CheckChange::Check)
            on.insert(c.id);
    return on;
}
} // namespace

TEST(OsdRefresh, MixedEdgesCheckNoAllButton) {
    // Left and top normal, right and bottom dotted.
    EXPECT_EQ(Checked(0x3333, 0x2211),
              (std::set<int>{IDC_OSD_LEFT_NORMAL, IDC_OSD_TOP_NORMAL, IDC_OSD_RIGHT_DOTTED, IDC_OSD_BOTTOM_DOTTED}));
}

TEST(OsdRefresh, AllDottedChecksTheFourDsAndAllDotted) {
    EXPECT_EQ(Checked(0x3333, 0x2222), (std::set<int>{IDC_OSD_LEFT_DOTTED, IDC_OSD_TOP_DOTTED, IDC_OSD_RIGHT_DOTTED,
                                                      IDC_OSD_BOTTOM_DOTTED, IDC_OSD_ALL_DOTTED}));
    EXPECT_EQ(Checked(0x3333, 0), (std::set<int>{IDC_OSD_LEFT_OFF, IDC_OSD_TOP_OFF, IDC_OSD_RIGHT_OFF,
                                                 IDC_OSD_BOTTOM_OFF, IDC_OSD_ALL_OFF}));
}

TEST(OsdRefresh, OnlyButtonsWhollyInsideTheMaskAreTouched) {
    // A notice for the top edge alone: the top group follows, the "All" group and the other edges are left.
    for (const OsdChoice &c : OsdChoices) {
        const CheckChange change = OsdRefresh(c, 0x30, 0x20);
        if (c.mask != 0x30)
            EXPECT_EQ(change, CheckChange::Leave) << c.id;
        else
            EXPECT_EQ(change, c.value == 0x20 ? CheckChange::Check : CheckChange::Uncheck) << c.id;
    }
    // The view's own notice at the end of its splash carries the top bit: the edge masks are still inside.
    EXPECT_EQ(OsdRefresh(OsdChoices[1], 0x80003333, 0x1111), CheckChange::Check);
}

TEST(SightRules, ClickMasksClearTheOffSwitchWithAShape) {
    struct Case {
        int id;
        unsigned mask, checkedValue;
    };
    const Case cases[] = {{IDC_SIGHT_LINES, 0x90000, 0x10000},
                          {IDC_SIGHT_SQUARES, 0xA0000, 0x20000},
                          {IDC_SIGHT_CIRCLES, 0xC0000, 0x40000},
                          {IDC_SIGHT_OFF, 0x80000, 0x80000}};
    for (int i = 0; i < SightChoiceCount; ++i) {
        EXPECT_EQ(SightChoices[i].id, cases[i].id);
        EXPECT_EQ(SightChoices[i].clickMask, cases[i].mask);
        EXPECT_EQ(SightClickValue(SightChoices[i], true), cases[i].checkedValue);
        EXPECT_EQ(SightClickValue(SightChoices[i], false), 0u);
    }
}

TEST(SightRules, ScrollCodes) {
    struct Case {
        int code, expected;
    };
    // TB_THUMBPOSITION 4 and TB_THUMBTRACK 5 take the thumb, TB_ENDTRACK 8 the bar; line and page codes nothing.
    for (Case c :
         {Case{4, 5}, Case{5, 5}, Case{8, 7}, Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 0}, Case{6, 0}, Case{7, 0}})
        EXPECT_EQ(SightScrollPosition(c.code, 5, 7), c.expected) << "code " << c.code;
}
