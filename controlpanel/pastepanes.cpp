/*
 * Runs the two panes that steer a paste: one picks its kind and scale, the other edits pasted
 * text, its alignment and its font. Both pass the user's input to the target window and change or
 * hide when the target's notices arrive. The text pane keeps its own copy of the text and one
 * active edit control out of three, so each change of text or control has to keep the copy and the
 * control in step.
 */
#include "controlpanel/pastepanes.h"

#include "controlpanel/panelresources.h"
#include "view/viewmessages.h"

#include <commdlg.h>

// Paste --------------------------------------------------------------------------------------------------------

namespace {
struct PasteKind {
    int id;
    unsigned kind;
};
// The kinds are separate bits, so an offer can combine them: 17 means text and constellation.
const PasteKind pasteKinds[3] = {{IDC_PASTE_TEXT, 1}, {IDC_PASTE_PICTURE, 2}, {IDC_PASTE_CONSTELLATION, 16}};
} // namespace

PanelPaste::PanelPaste(HWND target) : DlgPane(target, DLG_PASTE) {}

LRESULT PanelPaste::InitDialog() {
    const LRESULT result = DlgPane::InitDialog();
    for (int i = 0; i < 3; ++i)
        kinds[i] = new ButtonPort(Handle(), pasteKinds[i].id, this);
    SetUpStepButtons(ICO_LEFT, ICO_RIGHT);
    return result;
}

// Only notification code 0, a button click, is handled here. OK and Cancel go to the target under
// their own ids, and the pane stays up until the target reports the paste committed or dropped.
LRESULT PanelPaste::Command(int code, int id, HWND control) {
    if (code != 0)
        return DlgPane::Command(code, id, control);
    if (id == IDOK || id == IDCANCEL) {
        SendTarget(WM_COMMAND, MAKEWPARAM(id, 0), 0);
        return TRUE;
    }
    if (SendStep(id, vm::PasteScale))
        return TRUE;
    for (const PasteKind &k : pasteKinds) {
        if (k.id == id) {
            SendTarget(vm::Paste, k.kind);
            return TRUE;
        }
    }
    return DlgPane::Command(code, id, control);
}

LRESULT PanelPaste::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case vm::PasteCommitted:
    case vm::PasteDropped:
        Show(SW_HIDE);
        return 0;
    case vm::PasteKinds:
        // While the user looks at the pane, its choice stays as it is.
        if (IsVisible())
            return 0;
        for (int i = 0; i < 3; ++i) {
            // The ports exist only once InitDialog has run.
            if (!kinds[i])
                continue;
            kinds[i]->SetCheck(static_cast<unsigned>(wParam) == pasteKinds[i].kind);
            kinds[i]->Enable((static_cast<unsigned>(lParam) & pasteKinds[i].kind) != 0);
        }
        PopUp();
        return 0;
    default:
        return DlgPane::HandleMessage(message, wParam, lParam);
    }
}

// Text ---------------------------------------------------------------------------------------------------------

PanelText::PanelText(HWND target)
    : DlgPane(target, DLG_TEXT), text(""), font(new Font(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), false)) {
}

LRESULT PanelText::InitDialog() {
    const LRESULT result = DlgPane::InitDialog();
    // The three edits hold the same text in different alignments. Left starts as the active one,
    // matching the radio button checked below.
    ShowWindow(Item(IDC_TEXT_CENTER_EDIT), SW_HIDE);
    ShowWindow(Item(IDC_TEXT_RIGHT_EDIT), SW_HIDE);
    edit = new EditPort(Handle(), IDC_TEXT_LEFT_EDIT, this);
    SetChecked(IDC_ALIGN_LEFT, true);
    edit->SetFont(font->FontHandle());
    return result;
}

void PanelText::SetEditText() {
    // Our own text is no change by the user: it is not sent back to the view.
    settingText = true;
    edit->SetText(text.c_str());
    settingText = false;
}

// Moves the user to another edit control without losing the place: selection and scroll position
// are read from the old control before it is hidden and put back once the new one has its text.
void PanelText::SwitchEdit(int id) {
    int start = 0, end = 0;
    edit->GetSelection(start, end);
    if (end < start)
        end = start;
    const int first = LOWORD(edit->Send(EM_CHARFROMPOS, 0, MAKELPARAM(0, 0)));
    edit->Show(SW_HIDE);
    edit = new EditPort(Handle(), id, this);
    SetEditText();
    edit->SetFont(font->FontHandle());
    edit->Show(SW_SHOW);
    edit->Focus();
    edit->SetSelection(start, end);
    const int line = static_cast<int>(edit->Send(EM_LINEFROMCHAR, first));
    const int lineStart = static_cast<int>(edit->Send(EM_LINEINDEX, line));
    edit->Send(EM_LINESCROLL, first - lineStart, line);
}

// `lf` supplies the dialog's initial font and receives the chosen one. False means no font was
// chosen, and the caller then changes nothing.
bool PanelText::AskFont(LOGFONTA &lf) {
    CHOOSEFONTA cf = {};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = Handle();
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    return ::ChooseFontA(&cf) != 0;
}

void PanelText::ChangeFont() {
    LOGFONTA lf = {};
    GetObjectA(font->Handle(), sizeof lf, &lf);
    if (!AskFont(lf))
        return;
    font = new Font(CreateFontIndirectA(&lf), true);
    edit->SetFont(font->FontHandle());
    InvalidateRect(edit->Handle(), nullptr, TRUE);
    // wParam 1 announces a font and 0 an alignment. The pointer is to a local, so the receiver
    // must copy what it needs during the call.
    SendTarget(vm::TextFormat, 1, reinterpret_cast<LPARAM>(&lf));
}

LRESULT PanelText::Command(int code, int id, HWND control) {
    switch (id) {
    case IDC_TEXT_LEFT_EDIT:
    case IDC_TEXT_CENTER_EDIT:
    case IDC_TEXT_RIGHT_EDIT:
        if (code == EN_CHANGE && !settingText) {
            text = string::Adopt(EditPort(control).NewText());
            SendTarget(vm::SetPastedText, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        return TRUE;
    case IDC_ALIGN_LEFT:
    case IDC_ALIGN_CENTER:
    case IDC_ALIGN_RIGHT: {
        const int alignment = id == IDC_ALIGN_LEFT ? 0 : id == IDC_ALIGN_CENTER ? 1 : 2;
        // Needs the three edit ids to be consecutive in the order left, center, right; right
        // alignment, 2, gives the left id plus 2.
        const int editId = IDC_TEXT_LEFT_EDIT + alignment;
        if (edit && edit->Id() != editId)
            SwitchEdit(editId);
        SendTarget(vm::TextFormat, 0, alignment);
        return TRUE;
    }
    case IDC_TEXT_FONT:
        ChangeFont();
        return TRUE;
    case IDOK:
    case IDCANCEL:
        SendTarget(WM_COMMAND, MAKEWPARAM(id, 0), 0);
        Show(SW_HIDE);
        return TRUE;
    default:
        return DlgPane::Command(code, id, control);
    }
}

LRESULT PanelText::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SHOWWINDOW:
        if (lParam == 0 && edit) // shown or hidden by a call, not because an owner was
            SetEditText();
        return DlgPane::HandleMessage(message, wParam, lParam);
    case vm::Pasted:
        if (wParam == 1 && !IsVisible()) {
            // The text is fetched before the pane pops up, because the show notice writes it into
            // the edit.
            text = string(reinterpret_cast<const char *>(SendTarget(vm::GetPastedText)));
            PopUp();
        }
        return 0;
    case vm::PasteCommitted:
    case vm::PasteDropped:
        // Emptied first, so that hiding empties the edit too: an opener shows the pane again without a show
        // notice, and the text the view has just taken must not reappear there.
        text = string("");
        Show(SW_HIDE);
        // Needed when the pane was already hidden: hiding it again brings no WM_SHOWWINDOW, and
        // the edit would keep the old text.
        if (edit)
            SetEditText();
        return 0;
    default:
        return DlgPane::HandleMessage(message, wParam, lParam);
    }
}
