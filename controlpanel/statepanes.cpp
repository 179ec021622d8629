/*
 * Keeps the controls of three panes in step with the view, which holds the real state. When its
 * dialog starts, a pane asks the view for the current bits and sets its controls from them. A
 * click travels to the view as a mask and a value, and the view's notice carries the same message
 * number with the bits that changed, so controls outside the mask keep their state.
 */
#include "controlpanel/statepanes.h"

#include "controlpanel/panelresources.h"
#include "controlpanel/panelrules.h"
#include "view/viewmessages.h"

#include <commctrl.h>

namespace {
// A notice the view sends about itself (the end of its splash) has the top bit in its mask: the pane follows it
// without showing itself.
bool FromTheUser(WPARAM mask) { return static_cast<int>(static_cast<unsigned>(mask)) >= 0; }
} // namespace

// OSD ----------------------------------------------------------------------------------------------------------

PanelOSD::PanelOSD(HWND target) : DlgPane(target, DLG_OSD) {}

// OsdRefresh judges each button against the mask and the word; Leave means the notice says nothing
// about that button, so its mark stays.
void PanelOSD::Refresh(unsigned mask, unsigned word) {
    for (const OsdChoice &c : OsdChoices) {
        const CheckChange change = OsdRefresh(c, mask, word);
        if (change != CheckChange::Leave)
            SetChecked(c.id, change == CheckChange::Check);
    }
}

LRESULT PanelOSD::InitDialog() {
    const LRESULT result = DlgPane::InitDialog();
    Refresh(vm::OsdAllMask, static_cast<unsigned>(SendTarget(vm::GetOsdModes, vm::OsdAllMask)));
    return result;
}

LRESULT PanelOSD::Command(int code, int id, HWND control) {
    for (const OsdChoice &c : OsdChoices) {
        if (c.id != id)
            continue;
        // A click that leaves the button unchecked sends no change.
        if (IsChecked(id))
            SendTarget(vm::SetOsdModes, c.mask, c.value);
        // The buttons are set again from the view's answer, not from the click, so they show the
        // modes the view really has.
        Refresh(vm::OsdAllMask, static_cast<unsigned>(SendTarget(vm::GetOsdModes, vm::OsdAllMask)));
        return TRUE;
    }
    return DlgPane::Command(code, id, control);
}

LRESULT PanelOSD::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != vm::SetOsdModes)
        return DlgPane::HandleMessage(message, wParam, lParam);
    // The cast to a signed number makes a mask with the top bit negative: 0x80000001 refreshes the
    // buttons below without popping up the pane, while 0x00000001 does both.
    if (FromTheUser(wParam))
        PopUp();
    Refresh(static_cast<unsigned>(wParam), static_cast<unsigned>(lParam));
    return 0;
}

// Sight --------------------------------------------------------------------------------------------------------

PanelSight::PanelSight(HWND target) : DlgPane(target, DLG_SIGHT) {}

void PanelSight::Refresh(unsigned mask, unsigned word) {
    for (const SightChoice &c : SightChoices)
        if (mask & c.bit)
            SetChecked(c.id, (word & c.bit) != 0);
    // The frame count sits unshifted in the low bits of the word, so masking alone gives the track
    // bar position. The port is null until InitDialog has made it.
    if ((mask & vm::SightFrameMask) && frames)
        frames->Send(TBM_SETPOS, TRUE, static_cast<LPARAM>(word & vm::SightFrameMask));
}

LRESULT PanelSight::InitDialog() {
    const LRESULT result = DlgPane::InitDialog();
    frames = new ControlPort(Handle(), IDC_SIGHT_FRAMES, this);
    // The range must be set before Refresh sends a position, because a track bar clamps positions
    // to the range it has at that moment.
    frames->Send(TBM_SETRANGE, FALSE, MAKELPARAM(MinSightFrames, MaxSightFrames));
    Refresh(0xFFFFF, static_cast<unsigned>(SendTarget(vm::GetSight, 0xFFFFF)));
    return result;
}

LRESULT PanelSight::Command(int code, int id, HWND control) {
    for (const SightChoice &c : SightChoices) {
        if (c.id == id) {
            // Only the message goes out here; the pane's own boxes change again when the view's
            // notice reaches Refresh.
            SendTarget(vm::SetSight, c.clickMask, SightClickValue(c, IsChecked(id)));
            return TRUE;
        }
    }
    return DlgPane::Command(code, id, control);
}

LRESULT PanelSight::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_VSCROLL) {
        // The scroll code is in the low word of wParam and a dragged thumb's position in the high
        // word; the bar's own position is passed along for the codes that carry none.
        const int bar = frames ? static_cast<int>(frames->Send(TBM_GETPOS)) : 0;
        const int position = SightScrollPosition(LOWORD(wParam), HIWORD(wParam), bar);
        // A position outside the frame limits is dropped, yet the message still counts as handled.
        if (position >= MinSightFrames && position <= MaxSightFrames)
            SendTarget(vm::SetSight, vm::SightFrameMask, position);
        return TRUE;
    }
    if (message != vm::SetSight)
        return DlgPane::HandleMessage(message, wParam, lParam);
    if (FromTheUser(wParam))
        PopUp();
    Refresh(static_cast<unsigned>(wParam), static_cast<unsigned>(lParam));
    return 0;
}

// Stars --------------------------------------------------------------------------------------------------------

PanelStars::PanelStars(HWND target) : DlgPane(target, DLG_STARS) {}

LRESULT PanelStars::InitDialog() {
    const LRESULT result = DlgPane::InitDialog();
    // The view keeps these two as "off" bits, so a box is checked when its bit is clear. The same
    // inversion applies to clicks and notices.
    const unsigned off = static_cast<unsigned>(SendTarget(vm::GetStarDisplay, vm::ColorOff | vm::BrightnessOff));
    SetChecked(IDC_STAR_COLOR, !(off & vm::ColorOff));
    SetChecked(IDC_STAR_BRIGHTNESS, !(off & vm::BrightnessOff));
    SetUpStepButtons(ICO_LEFT, ICO_RIGHT);
    return result;
}

LRESULT PanelStars::Command(int code, int id, HWND control) {
    switch (id) {
    case IDC_STAR_COLOR:
        SendTarget(vm::SetStarDisplay, vm::ColorOff, IsChecked(id) ? 0 : vm::ColorOff);
        return TRUE;
    case IDC_STAR_BRIGHTNESS:
        SendTarget(vm::SetStarDisplay, vm::BrightnessOff, IsChecked(id) ? 0 : vm::BrightnessOff);
        return TRUE;
    default:
        // Any other id is first tried as a step button for the star size; the base pane gets what
        // SendStep turns down.
        return SendStep(id, vm::StarSize) ? TRUE : DlgPane::Command(code, id, control);
    }
}

LRESULT PanelStars::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != vm::SetStarDisplay)
        return DlgPane::HandleMessage(message, wParam, lParam);
    const struct {
        unsigned bit;
        int id;
    } boxes[] = {{vm::ColorOff, IDC_STAR_COLOR}, {vm::BrightnessOff, IDC_STAR_BRIGHTNESS}};
    // The pane pops up only for a mask with one of these two bits; any other star notice is
    // swallowed without showing it.
    for (const auto &b : boxes) {
        if (wParam & b.bit) {
            PopUp();
            SetChecked(b.id, !(lParam & b.bit));
        }
    }
    return 0;
}
