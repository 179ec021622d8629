/*
 * Edits one field descriptor through a working state that reaches the caller's descriptor when OK
 * is accepted. The constructor takes the name and id and lets each pane fill its copy, InitDialog
 * then creates the panes as child dialogs, and their own InitDialog loads those copies into
 * controls. Control messages update the name, the id or a pane's copy, and Refresh decides from
 * the three together whether OK is enabled. Ok joins the selected pane's copy with the name and
 * id; Cancel leaves the descriptor as it was.
 */
#include "tabledialog/dlgfieldprops.h"

#include "platform/vtwc/icon.h"
#include "tabledialog/fieldtexts.h"
#include "tabledialog/tabledialog_ids.h"

#include <commctrl.h>
#include <cstring>

namespace {
// The range bounds the arrows of the up-down control, not the text typed into the edit box beside
// it.
void SetSpinRange(HWND dialog, int spin, int low, int high) {
    SendDlgItemMessageA(dialog, spin, UDM_SETRANGE32, low, high);
}
} // namespace

// ---- panes

DlgFieldProps::FieldProps::FieldProps(DlgFieldProps &owner, const char *templateName, uint32_t type)
    : TablesDlg(owner.Instance(), templateName), owner(owner) {
    // Clears every byte first, since Ok hands out the whole copy and the index dialog compares
    // descriptors byte for byte.
    std::memset(&copy, 0, sizeof copy);
    copy.size = sizeof copy;
    copy.type = type;
}

// A descriptor of another type leaves the length and options as the constructor set them. The name
// and id aren't taken here, because the field dialog holds them and adds them in Ok.
void DlgFieldProps::FieldProps::Start(const KTBL_FieldDesc &d) {
    uint32_t type = copy.type;
    if (d.type == type) {
        copy.length = d.length;
        copy.options = d.options;
    }
    copy.size = sizeof copy;
    copy.type = type;
}

// By default a pane doesn't hold OK back; a pane whose values can be wrong overrides this.
bool DlgFieldProps::FieldProps::IsValid() { return true; }

LRESULT DlgFieldProps::FieldProps::InitDialog() {
    // Filling an edit control sends EN_CHANGE straight back to Command. The flag makes the panes
    // ignore it, so loading can't write to the copy or refresh the owner halfway through.
    loading = true;
    Load();
    loading = false;
    // Edit controls become read-only rather than disabled, so their text can still be selected and
    // copied. Labels stay as they are and the rest is disabled. Enabling is skipped in this mode,
    // because the number pane would switch Unsigned on again for an integer field.
    if (owner.IsReadOnly())
        for (HWND child = GetWindow(Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char cls[32] = "";
            GetClassNameA(child, cls, sizeof cls);
            if (lstrcmpiA(cls, "Edit") == 0)
                ::SendMessageA(child, EM_SETREADONLY, TRUE, 0);
            else if (lstrcmpiA(cls, "Static") != 0)
                ::EnableWindow(child, FALSE);
        }
    else
        Enabling();
    // A pane never takes the focus from the field dialog's first control.
    return FALSE;
}

LRESULT DlgFieldProps::FieldProps::Command(int code, int id, HWND control) {
    // OK and Cancel belong to the field dialog, never to a pane.
    if (id == IDOK || id == IDCANCEL)
        return owner.Command(code, id, control);
    return TablesDlg::Command(code, id, control);
}

DlgFieldProps::TextProps::TextProps(DlgFieldProps &owner) : FieldProps(owner, "TextFieldProps", ktbl::kText) {}

void DlgFieldProps::TextProps::Start(const KTBL_FieldDesc &d) {
    FieldProps::Start(d);
    // A field of no known type opens as Text: it keeps its length, not its options.
    if (d.type != ktbl::kText && d.type != ktbl::kNumber && d.type != ktbl::kBoolean)
        copy.length = d.length;
}

// A text field of length 0 is refused, which keeps OK disabled until a length is entered.
bool DlgFieldProps::TextProps::IsValid() { return copy.length != 0; }

void DlgFieldProps::TextProps::Load() {
    // The arrows can go down to 0 even though IsValid refuses it; OK is then disabled until the
    // length rises again.
    SetSpinRange(Handle(), IDC_TD_LENGTH_SPIN, 0, 32767);
    SetDlgItemInt(Handle(), IDC_TD_LENGTH, copy.length, FALSE);
    CheckDlgButton(Handle(), IDC_TD_MULTILINE, (copy.options & ktbl::kTextMultiline) ? BST_CHECKED : BST_UNCHECKED);
}

LRESULT DlgFieldProps::TextProps::Command(int code, int id, HWND control) {
    if (loading)
        return TRUE;
    if (id == IDC_TD_LENGTH && code == EN_CHANGE) {
        ReadNumber(IDC_TD_LENGTH, copy.length);
        // The length decides whether this pane is valid, so OK must be judged again. The multiline
        // option has no such effect and needs no refresh.
        owner.Refresh();
        return TRUE;
    }
    if (id == IDC_TD_MULTILINE && code == BN_CLICKED) {
        if (IsDlgButtonChecked(Handle(), IDC_TD_MULTILINE) == BST_CHECKED)
            copy.options |= ktbl::kTextMultiline;
        else
            copy.options &= ~ktbl::kTextMultiline;
        return TRUE;
    }
    return FieldProps::Command(code, id, control);
}

DlgFieldProps::NumberProps::NumberProps(DlgFieldProps &owner) : FieldProps(owner, "NumericFieldProps", ktbl::kNumber) {
    copy.length = 8;
}

void DlgFieldProps::NumberProps::Start(const KTBL_FieldDesc &d) {
    FieldProps::Start(d);
    // Unknown option bits are dropped, and Unsigned counts only together with Integer. The length
    // follows from the options, not from the descriptor: a number of length 4 with just Unsigned
    // set becomes options 0 and length 8.
    copy.options &= ktbl::kNumberInteger | ktbl::kNumberUnsigned;
    if (!(copy.options & ktbl::kNumberInteger))
        copy.options = 0;
    copy.length = (copy.options & ktbl::kNumberInteger) ? 4 : 8;
}

void DlgFieldProps::NumberProps::Load() {
    CheckDlgButton(Handle(), IDC_TD_INTEGER, (copy.options & ktbl::kNumberInteger) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(Handle(), IDC_TD_UNSIGNED, (copy.options & ktbl::kNumberUnsigned) ? BST_CHECKED : BST_UNCHECKED);
}

void DlgFieldProps::NumberProps::Enabling() {
    ::EnableWindow(Item(IDC_TD_UNSIGNED), (copy.options & ktbl::kNumberInteger) != 0);
}

LRESULT DlgFieldProps::NumberProps::Command(int code, int id, HWND control) {
    if (loading)
        return TRUE;
    if (code == BN_CLICKED && (id == IDC_TD_INTEGER || id == IDC_TD_UNSIGNED)) {
        // Both boxes are read whichever was clicked, so options and length are rebuilt as a pair.
        // Switching Integer off with Unsigned on gives options 0 and length 8. Unsigned is also
        // unchecked, so that it doesn't return when Integer is switched on again; CheckDlgButton
        // sends no click, so this doesn't call Command again.
        bool integer = IsDlgButtonChecked(Handle(), IDC_TD_INTEGER) == BST_CHECKED;
        bool isUnsigned = integer && IsDlgButtonChecked(Handle(), IDC_TD_UNSIGNED) == BST_CHECKED;
        copy.options = (integer ? ktbl::kNumberInteger : 0) | (isUnsigned ? ktbl::kNumberUnsigned : 0);
        copy.length = integer ? 4 : 8;
        if (!integer)
            CheckDlgButton(Handle(), IDC_TD_UNSIGNED, BST_UNCHECKED);
        Enabling();
        owner.Refresh();
        return TRUE;
    }
    return FieldProps::Command(code, id, control);
}

DlgFieldProps::BoolProps::BoolProps(DlgFieldProps &owner) : FieldProps(owner, "BooleanFieldProps", ktbl::kBoolean) {
    copy.length = 1;
}

void DlgFieldProps::BoolProps::Start(const KTBL_FieldDesc &d) {
    FieldProps::Start(d);
    // Set after the base call, which may have copied another length from the descriptor; option
    // bits other than the default value are dropped too.
    copy.length = 1;
    copy.options &= ktbl::kBooleanDefaultTrue;
}

void DlgFieldProps::BoolProps::Load() {
    bool isTrue = (copy.options & ktbl::kBooleanDefaultTrue) != 0;
    // Checks one button and clears the others whose ids lie in the range, so the two ids must stay
    // in this order.
    CheckRadioButton(Handle(), IDC_TD_BOOL_FALSE, IDC_TD_BOOL_TRUE, isTrue ? IDC_TD_BOOL_TRUE : IDC_TD_BOOL_FALSE);
}

LRESULT DlgFieldProps::BoolProps::Command(int code, int id, HWND control) {
    if (loading)
        return TRUE;
    if (code == BN_CLICKED && (id == IDC_TD_BOOL_FALSE || id == IDC_TD_BOOL_TRUE)) {
        if (IsDlgButtonChecked(Handle(), IDC_TD_BOOL_TRUE) == BST_CHECKED)
            copy.options |= ktbl::kBooleanDefaultTrue;
        else
            copy.options &= ~ktbl::kBooleanDefaultTrue;
        return TRUE;
    }
    return FieldProps::Command(code, id, control);
}

// ---- the field dialog

DlgFieldProps::DlgFieldProps(HINSTANCE instance, KTBL_FieldDesc &desc, bool readOnly)
    : TablesDlg(instance, "DlgFieldProps"), desc(desc), readOnly(readOnly), textPane(*this), numberPane(*this),
      boolPane(*this) {
    work = desc;
    // The copy stops one byte short of the source array and lands in a zeroed buffer, so the name
    // is terminated even if the descriptor's isn't.
    std::memset(name, 0, sizeof name);
    std::memcpy(name, desc.name, strnlen(desc.name, sizeof desc.name - 1));
    id = desc.id;
    // The panes must have their values before InitDialog creates their windows, because creation
    // loads the copies into the controls.
    textPane.Start(desc);
    numberPane.Start(desc);
    boolPane.Start(desc);
}

DlgFieldProps::~DlgFieldProps() = default;

LRESULT DlgFieldProps::InitDialog() {
    TablesDlg::InitDialog();
    // Leaves room for the terminating zero in the 128-byte buffer. Setting the text below can
    // already send EN_CHANGE; no type is selected yet, so Refresh then looks at the name and id
    // alone.
    SendItem(IDC_TD_NAME, EM_LIMITTEXT, 127);
    SetDlgItemTextA(Handle(), IDC_TD_NAME, name);
    SetSpinRange(Handle(), IDC_TD_ID_SPIN, 0, 32767);
    SetDlgItemInt(Handle(), IDC_TD_ID, id, FALSE);

    // The panes sit inside the pane frame, below its caption.
    RECT frame = {};
    HWND frameWindow = Item(IDC_TD_PANE);
    if (frameWindow) {
        // The frame's rectangle comes in screen coordinates and is converted as two points, since
        // the panes are positioned relative to this dialog.
        GetWindowRect(frameWindow, &frame);
        MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT *>(&frame), 2);
    }
    // These are four margins in dialog units, not a rectangle; MapDialogRect scales them to pixels
    // for the dialog's font.
    RECT inset = {6, 11, 6, 4};
    MapDialogRect(Handle(), &inset);
    for (FieldProps *pane : {static_cast<FieldProps *>(&textPane), static_cast<FieldProps *>(&numberPane),
                             static_cast<FieldProps *>(&boolPane)}) {
        HWND window = pane->Create(Handle());
        if (window) {
            // Placing the pane right after the frame in z-order also sets its place in the Tab
            // order.
            SetWindowPos(window, frameWindow, frame.left + inset.left, frame.top + inset.top,
                         frame.right - frame.left - inset.left - inset.right,
                         frame.bottom - frame.top - inset.top - inset.bottom, SWP_NOACTIVATE);
        }
    }
    // Types without a button open as Text, which matches the length that TextProps::Start keeps
    // for them.
    int initial = desc.type == ktbl::kNumber    ? IDC_TD_TYPE_NUMBER
                  : desc.type == ktbl::kBoolean ? IDC_TD_TYPE_BOOLEAN
                                                : IDC_TD_TYPE_TEXT;
    CheckRadioButton(Handle(), IDC_TD_TYPE_TEXT, IDC_TD_TYPE_BOOLEAN, initial);
    SelectType(initial);
    if (readOnly)
        ShowOnly({IDC_TD_NAME, IDC_TD_ID}, {IDC_TD_TYPE_TEXT, IDC_TD_TYPE_NUMBER, IDC_TD_TYPE_BOOLEAN},
                 {IDC_TD_ID_SPIN});
    Refresh();
    return TRUE;
}

DlgFieldProps::FieldProps *DlgFieldProps::CurrentPane() {
    switch (typeControl) {
    case IDC_TD_TYPE_TEXT:
        return &textPane;
    case IDC_TD_TYPE_NUMBER:
        return &numberPane;
    case IDC_TD_TYPE_BOOLEAN:
        return &boolPane;
    default:
        return nullptr;
    }
}

void DlgFieldProps::SelectType(int control) {
    typeControl = control;
    FieldProps *current = CurrentPane();
    for (FieldProps *pane : {static_cast<FieldProps *>(&textPane), static_cast<FieldProps *>(&numberPane),
                             static_cast<FieldProps *>(&boolPane)})
        if (pane->Handle())
            ShowWindow(pane->Handle(), pane == current ? SW_SHOWNA : SW_HIDE);
    // Each pane has its own validity: going from Number to a Text pane with length 0 must disable
    // OK.
    Refresh();
}

void DlgFieldProps::Refresh() {
    if (!Handle())
        return;
    FieldProps *pane = CurrentPane();
    bool ok = name[0] != 0 && id != 0 && (!pane || pane->IsValid());
    ::EnableWindow(OkButton(), ok);
}

LRESULT DlgFieldProps::Command(int code, int control, HWND window) {
    switch (control) {
    case IDC_TD_NAME:
        if (code == EN_CHANGE) {
            GetDlgItemTextA(Handle(), IDC_TD_NAME, name, 128);
            name[127] = 0;
            Refresh();
        }
        return TRUE;
    case IDC_TD_ID:
        if (code == EN_CHANGE) {
            ReadNumber(IDC_TD_ID, id);
            Refresh();
        }
        return TRUE;
    case IDC_TD_TYPE_TEXT:
    case IDC_TD_TYPE_NUMBER:
    case IDC_TD_TYPE_BOOLEAN:
        if (code == BN_CLICKED && !readOnly)
            SelectType(control);
        return TRUE;
    default:
        return TablesDlg::Command(code, control, window);
    }
}

LRESULT DlgFieldProps::Ok() {
    // The pane's copy supplies size, type, length and options together, so values entered in the
    // other panes don't leak into the result. `work` stands in when no type is selected.
    FieldProps *pane = CurrentPane();
    KTBL_FieldDesc result = pane ? pane->copy : work;
    SetNameText(result.name, name);
    result.id = id;
    desc = result;
    return TablesDlg::Ok();
}
