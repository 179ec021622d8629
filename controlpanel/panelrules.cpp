/*
 * Ties each OSD radio button and sight check box to its bits in a state word, then works out what
 * a refresh does to a button and which frame count a scroll message carries. The functions depend
 * only on their arguments and constants, so they run without a window.
 */
#include "controlpanel/panelrules.h"

#include "controlpanel/panelresources.h"
#include "view/viewmessages.h"

// The track bar scroll codes of commctrl.h.
namespace {
constexpr int ThumbPosition = 4, ThumbTrack = 5, EndTrack = 8;
}

const OsdChoice OsdChoices[OsdChoiceCount] = {
    {IDC_OSD_LEFT_OFF, 0, 0x3},
    {IDC_OSD_LEFT_NORMAL, 0x1, 0x3},
    {IDC_OSD_LEFT_DOTTED, 0x2, 0x3},
    {IDC_OSD_TOP_OFF, 0, 0x30},
    {IDC_OSD_TOP_NORMAL, 0x10, 0x30},
    {IDC_OSD_TOP_DOTTED, 0x20, 0x30},
    {IDC_OSD_RIGHT_OFF, 0, 0x300},
    {IDC_OSD_RIGHT_NORMAL, 0x100, 0x300},
    {IDC_OSD_RIGHT_DOTTED, 0x200, 0x300},
    {IDC_OSD_BOTTOM_OFF, 0, 0x3000},
    {IDC_OSD_BOTTOM_NORMAL, 0x1000, 0x3000},
    {IDC_OSD_BOTTOM_DOTTED, 0x2000, 0x3000},
    {IDC_OSD_ALL_OFF, 0, vm::OsdAllMask},
    {IDC_OSD_ALL_NORMAL, vm::OsdAllNormal, vm::OsdAllMask},
    {IDC_OSD_ALL_DOTTED, vm::OsdAllDotted, vm::OsdAllMask},
};

CheckChange OsdRefresh(const OsdChoice &choice, unsigned mask, unsigned word) {
    // With mask 0x30 and word 0x20, the top dotted button is checked and the other two top buttons
    // are unchecked. A left button, mask 0x3, is left alone because the word says nothing about
    // its edge.
    if ((choice.mask & mask) != choice.mask)
        return CheckChange::Leave;
    return (word & choice.mask) == choice.value ? CheckChange::Check : CheckChange::Uncheck;
}

const SightChoice SightChoices[SightChoiceCount] = {
    {IDC_SIGHT_LINES, vm::SightLines, vm::SightLines | vm::SightOff},
    {IDC_SIGHT_SQUARES, vm::SightSquares, vm::SightSquares | vm::SightOff},
    {IDC_SIGHT_CIRCLES, vm::SightCircles, vm::SightCircles | vm::SightOff},
    {IDC_SIGHT_OFF, vm::SightOff, vm::SightOff},
};

int SightScrollPosition(int code, int thumb, int barPosition) {
    switch (code) {
    case ThumbPosition:
    case ThumbTrack:
        return thumb;
    case EndTrack:
        return barPosition;
    default:
        return 0;
    }
}
