/*
 * Fills the Movement pane from one table that ties each button to its icon and its command.
 * InitDialog walks the table to set up the buttons, and Command walks it again to recognise them.
 * A button's id is itself the view's command, so no translation is needed.
 */
#include "controlpanel/panelmovement.h"

#include "controlpanel/panelresources.h"
#include "view/viewresources.h"

// The icons show what each command does in the view; the Z row's texts follow the X pattern, but its commands
// are roll, forward and back.
const PanelMovement::Button PanelMovement::buttons[12] = {
    {IDM_SLIDE_LEFT, ICO_MOVE_LEFT, true},   {IDM_LOOK_UP, ICO_TURN_UP, false},
    {IDM_SLIDE_RIGHT, ICO_MOVE_RIGHT, true}, {IDM_LOOK_DOWN, ICO_TURN_DOWN, false},
    {IDM_TURN_LEFT, ICO_TURN_LEFT, true},    {IDM_RISE, ICO_MOVE_UP, false},
    {IDM_TURN_RIGHT, ICO_TURN_RIGHT, true},  {IDM_SINK, ICO_MOVE_DOWN, false},
    {IDM_ROLL_LEFT, ICO_TURN_LEFT, true},    {IDM_FORWARD, ICO_MOVE_UP, false},
    {IDM_ROLL_RIGHT, ICO_TURN_RIGHT, true},  {IDM_BACK, ICO_MOVE_DOWN, false},
};

PanelMovement::PanelMovement(HWND target) : DlgPane(target, DLG_MOVEMENT), buttonPorts(true, 12) {}

LRESULT PanelMovement::InitDialog() {
    const LRESULT result = DlgPane::InitDialog();
    for (const Button &b : buttons) {
        buttonPorts.Add(new ButtonPort(Handle(), b.id, this));
        SetButtonIcon(b.id, b.icon, b.horizontal ? 16 : 10, b.horizontal ? 10 : 16);
        MakeRepeating(b.id);
    }
    LOGFONTA lf = {};
    auto dialogFont = reinterpret_cast<HFONT>(Send(WM_GETFONT));
    // Copies the dialog's font, or the system's default one if the dialog has none set, so that
    // the labels differ from it in weight alone.
    GetObjectA(dialogFont ? static_cast<HGDIOBJ>(dialogFont) : GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfWeight = 900;
    // Kept in a member because a control does not take over the font it is given; it has to last
    // as long as the labels use it.
    labelFont = new Font(CreateFontIndirectA(&lf), true);
    for (int id : {IDC_LABEL_X, IDC_LABEL_Y, IDC_LABEL_Z})
        SendItem(id, WM_SETFONT, reinterpret_cast<WPARAM>(labelFont->FontHandle()), TRUE);
    return result;
}

LRESULT PanelMovement::Command(int code, int id, HWND control) {
    for (const Button &b : buttons) {
        if (b.id == id) {
            // Passes on the id alone, with a notification code of 0.
            SendTarget(WM_COMMAND, MAKEWPARAM(id, 0), 0);
            return TRUE;
        }
    }
    return DlgPane::Command(code, id, control);
}
