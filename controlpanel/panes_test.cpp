// The panes of the control panel with real windows: what each button sends, and how the panes follow the view.
#include "controlpanel/commandpanes.h"
#include "controlpanel/openerpanes.h"
#include "controlpanel/panelmovement.h"
#include "controlpanel/panelresources.h"
#include "controlpanel/panetestwindows.h"
#include "controlpanel/pastepanes.h"
#include "controlpanel/statepanes.h"
#include "view/threedview.h"
#include "view/viewmessages.h"
#include "view/viewresources.h"
#include "view/viewtestwindow.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {
// The OSD radio buttons checked now.
std::set<int> CheckedOsd(HWND pane) {
    std::set<int> on;
    // The walk relies on all the OSD button ids lying between these two; a button numbered outside
    // the range would be missed and its state never compared.
    for (int id = IDC_OSD_LEFT_OFF; id <= IDC_OSD_ALL_DOTTED; ++id)
        if (Checked(pane, id))
            on.insert(id);
    return on;
}
} // namespace

// Each button's control id is also the command id the main window receives, so the clicked ids and
// the logged commands can be compared directly. The view's log must stay empty, which shows that
// the panes go past their target to the window around it.
TEST(CommandPanes, FileAndSpecialSendToTheMainWindowAndHide) {
    struct Case {
        int pane;
        std::vector<int> ids;
    };
    for (const Case &c :
         {Case{PaneFile, {IDC_FILE_NEW, IDC_FILE_LOAD, IDC_FILE_SAVE, IDC_FILE_SAVE_AS, IDC_FILE_CLOSE}},
          Case{PaneSpecial, {IDC_JUMP_TO_CENTER, IDC_RANDOM_JUMP, IDC_REFLECT_3D, IDC_INSIDE_OUT_4D}}}) {
        // A new frame for each pane starts both logs empty, so the comparison below sees this
        // pane's commands alone.
        Frame f;
        std::unique_ptr<DlgPane> pane(MakePane(c.pane, f.view.window));
        pane->Show(SW_SHOW);
        for (int id : c.ids) {
            // The pane is shown once, before the loop, so the later clicks go to a pane that is
            // already hidden, and their commands must still arrive.
            Click(pane->Handle(), id);
            EXPECT_FALSE(pane->IsVisible()) << id; // hidden after the first already; hiding takes Wine a while
        }
        EXPECT_EQ(f.main.Commands(), c.ids);
        EXPECT_TRUE(f.view.Commands().empty());
    }
}

// Clear, Copy and Paste hide the pane once used, so it is shown again before the text button is
// tried. The paste and text panes must exist as soon as the edit pane is made.
TEST(CommandPanes, EditSendsClipboardCommandsAndOpensTextBesideItself) {
    Frame f;
    std::unique_ptr<PanelEdit> edit(MakePane<PanelEdit>(PaneEdit, f.view.window));
    ASSERT_TRUE(edit && edit->paste && edit->text);
    edit->Show(SW_SHOW);
    for (int id : {IDC_EDIT_CLEAR, IDC_EDIT_COPY, IDC_EDIT_PASTE}) {
        Click(edit->Handle(), id);
        EXPECT_FALSE(edit->IsVisible());
    }
    EXPECT_EQ(f.main.Commands(), (std::vector<int>{cmd::Clear, cmd::Copy, cmd::Paste}));
    edit->Show(SW_SHOW);
    // Opening the text pane is the exception to hiding: both panes must be up afterwards, with no
    // hide timer left running that would take the edit pane away later.
    Click(edit->Handle(), IDC_OPEN_TEXT);
    PumpFor(50);
    EXPECT_TRUE(edit->text->IsVisible());
    EXPECT_TRUE(edit->IsVisible());
    EXPECT_FALSE(edit->HideTimerRunning());
}

// Walks the pane's own button table, so a button added there is checked here too, though the port
// count of 12 must then be raised as well.
TEST(CommandPanes, MovementButtonsSendTheViewsCommandsWithTheirIcons) {
    Frame f;
    std::unique_ptr<PanelMovement> pane(MakePane<PanelMovement>(PaneMovement, f.view.window));
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->buttonPorts.Count(), 12);
    std::vector<int> ids;
    for (const PanelMovement::Button &b : PanelMovement::buttons) {
        HWND button = pane->Item(b.id);
        ASSERT_TRUE(button) << b.id;
        // BM_GETIMAGE hands back the button's own icon, which still belongs to the button and is
        // therefore not destroyed here.
        HICON icon = reinterpret_cast<HICON>(SendMessageA(button, BM_GETIMAGE, IMAGE_ICON, 0));
        EXPECT_TRUE(icon) << "button " << b.id << " shows an icon";
        ICONINFO info{};
        // GetIconInfo makes new copies of the two bitmaps, which the caller must delete; without
        // the two DeleteObject calls each button would leak a pair.
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bm{};
        GetObjectA(info.hbmColor, sizeof bm, &bm);
        // The icon's long side follows the direction of movement: 16 by 10 pixels for a horizontal
        // button, 10 by 16 for the others.
        EXPECT_EQ(bm.bmWidth, b.horizontal ? 16 : 10) << b.id;
        EXPECT_EQ(bm.bmHeight, b.horizontal ? 10 : 16) << b.id;
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        // Keyboard presses reach the view; every button repeats, so a mouse click alone issues nothing.
        pane->Send(WM_COMMAND, MAKEWPARAM(b.id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        ids.push_back(b.id);
    }
    // The view must log the ids in table order, one for each press, so a button that sent its
    // command twice or not at all would fail here. The next check pins the first entry to a named
    // command.
    EXPECT_EQ(f.view.Commands(), ids);
    EXPECT_EQ(f.view.Commands()[0], IDM_SLIDE_LEFT);
    LOGFONTA lf{};
    GetObjectA(reinterpret_cast<HFONT>(pane->SendItem(IDC_LABEL_X, WM_GETFONT)), sizeof lf, &lf);
    EXPECT_EQ(lf.lfWeight, 900) << "the axis labels are extra heavy";
}

TEST(CommandPanes, ZoomAndWindow) {
    Frame windowed;
    std::unique_ptr<DlgPane> zoom(MakePane(PaneZoom, windowed.view.window));
    // The presses are sent as bare WM_COMMAND messages with notification code 0, which is
    // BN_CLICKED. Up, reset and down become the steps 1, 0 and -1; the last is cast because wParam
    // is unsigned.
    zoom->Send(WM_COMMAND, MAKEWPARAM(IDC_STEP_UP, 0), 0);
    zoom->Send(WM_COMMAND, MAKEWPARAM(IDC_STEP_RESET, 0), 0);
    zoom->Send(WM_COMMAND, MAKEWPARAM(IDC_STEP_DOWN, 0), 0);
    EXPECT_EQ(windowed.view.Of(vm::Zoom),
              (std::vector<Sent>{{vm::Zoom, 1, 0}, {vm::Zoom, 0, 0}, {vm::Zoom, static_cast<WPARAM>(-1), 0}}));

    std::unique_ptr<DlgPane> window(MakePane(PaneWindow, windowed.view.window));
    EXPECT_FALSE(Checked(window->Handle(), IDC_FULL_SCREEN)) << "a windowed main window";
    Click(window->Handle(), IDC_FULL_SCREEN);
    EXPECT_EQ(windowed.main.Commands(), std::vector<int>{IDM_FULL_SCREEN_TOGGLE});

    // The frame passes its style on to the main window only; the view inside is a child either
    // way. The box must therefore get its state from the main window's style, and do so when the
    // pane is made.
    Frame full(WS_POPUP);
    std::unique_ptr<DlgPane> fullWindow(MakePane(PaneWindow, full.view.window));
    EXPECT_TRUE(Checked(fullWindow->Handle(), IDC_FULL_SCREEN)) << "a full-screen main window is a popup";
}

// Uses a real view instead of the recorder, so each click makes the full round trip: the pane
// sends the mode, the view changes its word, and the view's notice checks the buttons.
TEST(PanelOSD, FollowsTheViewAndSetsItsModes) {
    ViewWindow vw(200, 150);
    std::unique_ptr<DlgPane> osd(MakePane(PaneOsd, vw.window));
    HWND pane = osd->Handle();
    EXPECT_EQ(CheckedOsd(pane), (std::set<int>{IDC_OSD_LEFT_OFF, IDC_OSD_TOP_OFF, IDC_OSD_RIGHT_OFF, IDC_OSD_BOTTOM_OFF,
                                               IDC_OSD_ALL_OFF}))
        << "the view's panels are all off after its splash went quietly";
    // Left and top normal, right and bottom dotted, set from elsewhere (the keyboard): the pane pops up.
    SendMessageA(vw.window, vm::SetOsdModes, vm::OsdAllMask, 0x2211);
    EXPECT_TRUE(osd->IsVisible());
    EXPECT_EQ(CheckedOsd(pane),
              (std::set<int>{IDC_OSD_LEFT_NORMAL, IDC_OSD_TOP_NORMAL, IDC_OSD_RIGHT_DOTTED, IDC_OSD_BOTTOM_DOTTED}))
        << "no All button with mixed edges";
    // One click on an All button has to change all four edges and clear the mixed state set above.
    Click(pane, IDC_OSD_ALL_DOTTED);
    EXPECT_EQ(SendMessageA(vw.window, vm::GetOsdModes, vm::OsdAllMask, 0), static_cast<LRESULT>(vm::OsdAllDotted));
    EXPECT_EQ(CheckedOsd(pane), (std::set<int>{IDC_OSD_LEFT_DOTTED, IDC_OSD_TOP_DOTTED, IDC_OSD_RIGHT_DOTTED,
                                               IDC_OSD_BOTTOM_DOTTED, IDC_OSD_ALL_DOTTED}));
    Click(pane, IDC_OSD_TOP_OFF);
    // Starting from 0x2222, top off clears only the bits of 0x30 and leaves 0x2202. That no longer
    // equals the all-dotted value, so the All button loses its check while the other three edges
    // keep theirs.
    EXPECT_EQ(SendMessageA(vw.window, vm::GetOsdModes, vm::OsdAllMask, 0), 0x2202);
    EXPECT_EQ(CheckedOsd(pane),
              (std::set<int>{IDC_OSD_LEFT_DOTTED, IDC_OSD_TOP_OFF, IDC_OSD_RIGHT_DOTTED, IDC_OSD_BOTTOM_DOTTED}));
}

// The top bit in the mask marks a notice that must update the buttons without popping the pane up.
// The same messages without that bit do show the panes, as the tests of each pane check.
TEST(PanelOSD, TheViewsOwnNoticesUpdateWithoutShowing) {
    ViewWindow vw(200, 150);
    std::unique_ptr<DlgPane> osd(MakePane(PaneOsd, vw.window));
    std::unique_ptr<DlgPane> sight(MakePane(PaneSight, vw.window));
    // What the view sends itself as its splash ends: the masks have the top bit set.
    SendMessageA(vw.window, vm::SetOsdModes, 0x80003333, vm::OsdAllNormal);
    // Below the top bit, 0x70000 covers the three shape bits, so lines and squares are switched on
    // and circles off in one message.
    SendMessageA(vw.window, vm::SetSight, 0x80070000, vm::SightLines | vm::SightSquares);
    EXPECT_FALSE(osd->IsVisible());
    EXPECT_FALSE(sight->IsVisible());
    EXPECT_TRUE(Checked(osd->Handle(), IDC_OSD_ALL_NORMAL));
    EXPECT_TRUE(Checked(sight->Handle(), IDC_SIGHT_LINES));
    EXPECT_TRUE(Checked(sight->Handle(), IDC_SIGHT_SQUARES));
}

TEST(PanelSight, ClicksSendTheirMasksAndTheTrackBarItsScrollCodes) {
    Frame f;
    // The answer must be set before the pane is made, because the pane asks for the state while it
    // is being created. This one means lines on, the off switch clear and 3 frames in the low
    // word.
    f.view.answers[vm::GetSight] = 0x10000 | 3;
    std::unique_ptr<PanelSight> sight(MakePane<PanelSight>(PaneSight, f.view.window));
    HWND pane = sight->Handle();
    // A single question with mask 0xFFFFF fetches the frame count, the shapes and the off switch
    // together.
    EXPECT_EQ(f.view.Of(vm::GetSight), (std::vector<Sent>{{vm::GetSight, 0xFFFFF, 0}}));
    EXPECT_TRUE(Checked(pane, IDC_SIGHT_LINES));
    EXPECT_FALSE(Checked(pane, IDC_SIGHT_SQUARES));
    HWND bar = sight->Item(IDC_SIGHT_FRAMES);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 3);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMIN, 0, 0), 1);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMAX, 0, 0), 8);

    // Lines was checked by the prepared answer, so this click clears it and sends value 0 with
    // mask 0x90000. The other three start unchecked and send their own bit. The recorder sends no
    // notice back, so the boxes keep what the clicks made of them.
    Click(pane, IDC_SIGHT_LINES);   // now unchecked
    Click(pane, IDC_SIGHT_SQUARES); // checked
    Click(pane, IDC_SIGHT_CIRCLES); // checked
    Click(pane, IDC_SIGHT_OFF);     // checked
    EXPECT_EQ(f.view.Of(vm::SetSight), (std::vector<Sent>{{vm::SetSight, 0x90000, 0},
                                                          {vm::SetSight, 0xA0000, 0x20000},
                                                          {vm::SetSight, 0xC0000, 0x40000},
                                                          {vm::SetSight, 0x80000, 0x80000}}));
    // Emptied so that the next comparison holds only what the track bar causes.
    f.view.log.clear();
    const LPARAM fromBar = reinterpret_cast<LPARAM>(bar);
    // The low word of wParam is the scroll code and the high word the thumb position, so these two
    // messages must send 5 and then 6.
    sight->Send(WM_VSCROLL, MAKEWPARAM(TB_THUMBTRACK, 5), fromBar);
    sight->Send(WM_VSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 6), fromBar);
    // The bar is moved to 7 while the message below carries thumb 0. A frame count of 7 thus
    // proves that the end of tracking reads the bar and not the message.
    SendMessageA(bar, TBM_SETPOS, TRUE, 7);
    sight->Send(WM_VSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), fromBar);
    // The other codes carry a 4 that must never appear in the log. TB_TOP and TB_BOTTOM are among
    // them, so they send nothing either.
    for (int code : {TB_LINEUP, TB_LINEDOWN, TB_PAGEUP, TB_PAGEDOWN, TB_TOP, TB_BOTTOM})
        sight->Send(WM_VSCROLL, MAKEWPARAM(code, 4), fromBar);
    EXPECT_EQ(f.view.Of(vm::SetSight),
              (std::vector<Sent>{{vm::SetSight, 0xFFFF, 5}, {vm::SetSight, 0xFFFF, 6}, {vm::SetSight, 0xFFFF, 7}}))
        << "only thumb position, thumb track and end of track send a frame count";
}

TEST(PanelSight, OffThenCirclesWithTheView) {
    ViewWindow vw(200, 150);
    std::unique_ptr<DlgPane> sight(MakePane(PaneSight, vw.window));
    HWND pane = sight->Handle();
    SendMessageA(vw.window, vm::SetSight, vm::SightKinds, vm::SightLines | vm::SightSquares);
    EXPECT_TRUE(sight->IsVisible()) << "a change of the sight pops the pane up";
    // Off sends mask 0x80000 alone, so the view keeps its shape bits and the three boxes do not
    // change.
    Click(pane, IDC_SIGHT_OFF);
    EXPECT_TRUE(Checked(pane, IDC_SIGHT_OFF));
    EXPECT_TRUE(Checked(pane, IDC_SIGHT_LINES)) << "Off leaves the shapes as they are";
    EXPECT_TRUE(Checked(pane, IDC_SIGHT_SQUARES));
    EXPECT_FALSE(vw.view->sightOn);
    // Circles sends value 0x40000 with mask 0xC0000, which sets the shape and clears the off bit
    // in one message. Lines and squares lie outside the mask and survive, so all three shapes are
    // on afterwards: 1 + 2 + 4 = 7.
    Click(pane, IDC_SIGHT_CIRCLES);
    EXPECT_TRUE(Checked(pane, IDC_SIGHT_CIRCLES));
    EXPECT_FALSE(Checked(pane, IDC_SIGHT_OFF)) << "a shape switches the sight on again";
    EXPECT_TRUE(vw.view->sightOn);
    EXPECT_EQ(vw.view->sightShapes, 7u);
    // The frame count from the keyboard moves the track bar.
    SendMessageA(vw.window, vm::SetSight, vm::SightFrameMask, 6);
    EXPECT_EQ(sight->SendItem(IDC_SIGHT_FRAMES, TBM_GETPOS), 6);
}

TEST(PanelStars, CheckBoxesFollowAndDriveTheView) {
    ViewWindow vw(200, 150);
    // Switched off before the pane is made, so that the two boxes start out different and a pane
    // that merely checked both would fail.
    vw.view->brightnessOn = false;
    std::unique_ptr<DlgPane> stars(MakePane(PaneStars, vw.window));
    HWND pane = stars->Handle();
    EXPECT_TRUE(Checked(pane, IDC_STAR_COLOR));
    EXPECT_FALSE(Checked(pane, IDC_STAR_BRIGHTNESS));
    Click(pane, IDC_STAR_COLOR);
    EXPECT_FALSE(vw.view->colorOn);
    Click(pane, IDC_STAR_BRIGHTNESS);
    EXPECT_TRUE(vw.view->brightnessOn);
    // Hidden first, because the visibility check after the message proves something only if the
    // pane was down before it.
    stars->Show(SW_HIDE);
    // The bit means color off, so the box shows its inverse: naming it in the mask with value 0
    // clears it and turns color on.
    SendMessageA(vw.window, vm::SetStarDisplay, vm::ColorOff, 0); // the keyboard turns color on
    EXPECT_TRUE(stars->IsVisible());
    EXPECT_TRUE(Checked(pane, IDC_STAR_COLOR));
    stars->Show(SW_HIDE);
    SendMessageA(vw.window, vm::SetStarDisplay, 0, 0);
    EXPECT_FALSE(stars->IsVisible()) << "a notice about neither bit shows nothing";
    // The size buttons: keyboard presses (the mouse repeats them).
    const double size = vw.view->starSize;
    // One step up adds 1 to the star size, while reset sets it to 1 whatever it was before.
    stars->Send(WM_COMMAND, MAKEWPARAM(IDC_STEP_UP, 0), 0);
    EXPECT_EQ(vw.view->starSize, size + 1);
    stars->Send(WM_COMMAND, MAKEWPARAM(IDC_STEP_RESET, 0), 0);
    EXPECT_EQ(vw.view->starSize, 1);
}

// Follows the pane through two pastes, one committed and one dropped. The order matters: kinds are
// taken only while the pane is hidden, so each round must end with its notice before the next
// offer can count.
TEST(PanelPaste, KindsEnabledByWhatIsOfferedAndLeftAloneWhileVisible) {
    Frame f;
    std::unique_ptr<DlgPane> paste(MakePane(PanePaste, f.view.window));
    HWND pane = paste->Handle();
    auto enabled = [&](int id) { return IsWindowEnabled(GetDlgItem(pane, id)) != 0; };
    // wParam is the kind to check and lParam the set of kinds on offer. With 2 and 2 the picture
    // is both chosen and the only button enabled.
    SendMessageA(pane, vm::PasteKinds, 2, 2); // a picture only
    EXPECT_TRUE(paste->IsVisible());
    EXPECT_TRUE(Checked(pane, IDC_PASTE_PICTURE));
    EXPECT_FALSE(enabled(IDC_PASTE_TEXT));
    EXPECT_TRUE(enabled(IDC_PASTE_PICTURE));
    EXPECT_FALSE(enabled(IDC_PASTE_CONSTELLATION));
    SendMessageA(pane, vm::PasteKinds, 16, 1 | 2 | 16); // while visible: left alone
    EXPECT_TRUE(Checked(pane, IDC_PASTE_PICTURE));
    EXPECT_FALSE(Checked(pane, IDC_PASTE_CONSTELLATION));
    EXPECT_FALSE(enabled(IDC_PASTE_TEXT));

    // The pane's OK reaches the view as the commit command and changes nothing else yet; only the
    // notice sent next hides the pane.
    Click(pane, IDOK);
    EXPECT_EQ(f.view.Commands(), std::vector<int>{cmd::Commit});
    EXPECT_TRUE(paste->IsVisible()) << "the pane waits for the view's notice";
    SendMessageA(pane, vm::PasteCommitted, 0, 0);
    EXPECT_FALSE(paste->IsVisible());

    // Hidden again, the pane takes the new offer: constellation is checked, and 1 | 16 enables
    // text and constellation but not the picture.
    SendMessageA(pane, vm::PasteKinds, 16, 1 | 16);
    EXPECT_TRUE(Checked(pane, IDC_PASTE_CONSTELLATION));
    EXPECT_FALSE(Checked(pane, IDC_PASTE_PICTURE));
    EXPECT_TRUE(enabled(IDC_PASTE_TEXT));
    EXPECT_FALSE(enabled(IDC_PASTE_PICTURE));
    Click(pane, IDC_PASTE_TEXT);
    paste->Send(WM_COMMAND, MAKEWPARAM(IDC_STEP_UP, 0), 0);
    paste->Send(WM_COMMAND, MAKEWPARAM(IDC_STEP_RESET, 0), 0);
    paste->Send(WM_COMMAND, MAKEWPARAM(IDC_STEP_DOWN, 0), 0);
    // Notification code 1 in the high word is not BN_CLICKED. Were it taken for a click, a fourth
    // scale step would show up in the list below.
    paste->Send(WM_COMMAND, MAKEWPARAM(IDC_STEP_UP, 1), 0); // not a click: ignored
    EXPECT_EQ(f.view.Of(vm::Paste), (std::vector<Sent>{{vm::Paste, 1, 0}}));
    EXPECT_EQ(f.view.Of(vm::PasteScale),
              (std::vector<Sent>{
                  {vm::PasteScale, 1, 0}, {vm::PasteScale, 0, 0}, {vm::PasteScale, static_cast<WPARAM>(-1), 0}}));
    Click(pane, IDCANCEL);
    EXPECT_EQ(f.view.Commands().back(), cmd::Drop);
    SendMessageA(pane, vm::PasteDropped, 0, 0);
    EXPECT_FALSE(paste->IsVisible());
}

namespace {
// Carried through the enumeration: the pane's client area in screen coordinates, the controls seen
// so far and how many of them stick out.
struct ChildCheck {
    RECT client;
    int outside = 0;
    int count = 0;
};

// GetWindowRect reports screen coordinates, so the client area must be converted to them before
// the enumeration starts. Returning TRUE keeps the enumeration going past a control that fails, so
// the count covers them all.
BOOL CALLBACK CheckChild(HWND child, LPARAM data) {
    auto &c = *reinterpret_cast<ChildCheck *>(data);
    RECT r;
    GetWindowRect(child, &r);
    ++c.count;
    // One pixel of slack: a stack of buttons that fills its pane exactly in dialog units may round one pixel over.
    if (r.left < c.client.left || r.top < c.client.top || r.right > c.client.right + 1 ||
        r.bottom > c.client.bottom + 1)
        ++c.outside;
    return TRUE;
}
} // namespace

TEST(PaneTemplates, EveryPaneHasItsCaptionAndItsControlsInsideIt) {
    Frame f;
    // The order is that of the pane indexes given to the factory, so a renumbered pane shows up
    // here as a wrong caption.
    const char *captions[12] = {"File",  "Display", "Edit",  "Movement", "Special", "OSD",
                                "Sight", "Window",  "Stars", "Zoom",     "Paste",   "Text"};
    for (int i = 0; i < 12; ++i) {
        std::unique_ptr<DlgPane> pane(MakePane(i, f.view.window));
        ASSERT_TRUE(pane) << i;
        char caption[32] = "";
        pane->GetText(caption, sizeof caption);
        EXPECT_STREQ(caption, captions[i]);
        const LONG style = pane->GetWindowLong(GWL_STYLE);
        EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_POPUP | WS_CAPTION | WS_SYSMENU) << captions[i];
        ChildCheck c;
        pane->ClientRect(c.client);
        // Converts the rectangle's two corners from client to screen coordinates, since a null
        // destination window means the screen.
        MapWindowPoints(pane->Handle(), nullptr, reinterpret_cast<POINT *>(&c.client), 2);
        EnumChildWindows(pane->Handle(), CheckChild, reinterpret_cast<LPARAM>(&c));
        // Without this check a pane with no controls at all would pass the next one.
        EXPECT_GT(c.count, 0) << captions[i];
        EXPECT_EQ(c.outside, 0) << captions[i] << ": every control within the pane";
    }
}
