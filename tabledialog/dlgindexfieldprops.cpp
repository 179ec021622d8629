/*
 * Lets the user pick one of the offered fields and its key options, and returns the pick as a
 * position in `offered`. InitDialog adds the fields in that order, so a list row and a position
 * are the same number, and the list must stay unsorted. Selection changes arrive as notifications
 * and lead to Refresh; Ok turns the selected row and the buttons into the entry.
 */
#include "tabledialog/dlgindexfieldprops.h"

#include "tabledialog/fieldtexts.h"
#include "tabledialog/tabledialog_ids.h"

// The vector is copied but the descriptors and `entry` are not, so both must outlive the dialog.
DlgIndexFieldProps::DlgIndexFieldProps(HINSTANCE instance, const std::vector<const KTBL_FieldDesc *> &offered,
                                       KTBL_IndexField &entry, bool readOnly)
    : TablesDlg(instance, "DlgIndexFieldProps"), offered(offered), entry(entry), readOnly(readOnly) {}

DlgIndexFieldProps::~DlgIndexFieldProps() = default;

string DlgIndexFieldProps::ItemText(void *object, int column) {
    const auto *field = static_cast<const KTBL_FieldDesc *>(object);
    if (!field)
        return string("");
    switch (column) {
    case 0:
        return NameText(field->name);
    case 1:
        return IdText(field->id);
    case 2:
        return FieldTypeText(field->type);
    default:
        return string("");
    }
}

LRESULT DlgIndexFieldProps::InitDialog() {
    TablesDlg::InitDialog();
    list.reset(new ItemList(Handle(), IDC_TD_LIST, this, this));
    Register(list.get());
    list->ItemStyle(kProblemImage, Instance(), kProblemIcon);
    list->Columns({"Name", "ID", "Type"}, {20, 6, 10});
    for (const KTBL_FieldDesc *field : offered)
        list->Add(-1, const_cast<KTBL_FieldDesc *>(field));
    // A single offered field is selected whatever the entry says. Otherwise a position in range is
    // used, and one such as UINT32_MAX leaves no row selected, with the options at Ascending and
    // case respected.
    int row = -1;
    if (offered.size() == 1)
        row = 0;
    else if (entry.field < offered.size())
        row = static_cast<int>(entry.field);
    if (row >= 0)
        list->SelectOnly(row);
    bool descending = row >= 0 && (entry.flags & ktbl::kKeyDescending);
    CheckRadioButton(Handle(), IDC_TD_ASCENDING, IDC_TD_DESCENDING, descending ? IDC_TD_DESCENDING : IDC_TD_ASCENDING);
    CheckDlgButton(Handle(), IDC_TD_IGNORE_CASE,
                   row >= 0 && (entry.flags & ktbl::kKeyIgnoreCase) ? BST_CHECKED : BST_UNCHECKED);
    if (readOnly)
        ::EnableWindow(list->Handle(), FALSE);
    Refresh();
    return TRUE;
}

int DlgIndexFieldProps::SelectedField() { return list ? list->NextSelected(-1) : -1; }

void DlgIndexFieldProps::Refresh() {
    int row = SelectedField();
    bool chosen = row >= 0 && !readOnly;
    // The row test comes first because -1 must not index `offered`. Ignore case is disabled for
    // other types but keeps its check mark, so it applies again when a Text field is selected.
    bool text = row >= 0 && offered[row]->type == ktbl::kText;
    ::EnableWindow(Item(IDC_TD_ASCENDING), chosen);
    ::EnableWindow(Item(IDC_TD_DESCENDING), chosen);
    ::EnableWindow(Item(IDC_TD_IGNORE_CASE), chosen && text);
    ::EnableWindow(OkButton(), row >= 0);
}

LRESULT DlgIndexFieldProps::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = TablesDlg::HandleMessage(message, wParam, lParam);
    // The list is null until InitDialog has created it, and messages arrive before that.
    if (message == WM_NOTIFY && list) {
        auto *header = reinterpret_cast<const NMHDR *>(lParam);
        if (header && header->hwndFrom == list->Handle() && header->code == LVN_ITEMCHANGED)
            Refresh();
    }
    return result;
}

LRESULT DlgIndexFieldProps::Command(int code, int id, HWND control) {
    if (readOnly && code == BN_CLICKED &&
        (id == IDC_TD_ASCENDING || id == IDC_TD_DESCENDING || id == IDC_TD_IGNORE_CASE))
        return TRUE;
    return TablesDlg::Command(code, id, control);
}

// Activating a row acts as OK, provided OK is enabled.
void DlgIndexFieldProps::RowActivated(ItemList &) {
    if (::IsWindowEnabled(OkButton()))
        Command(BN_CLICKED, IDOK, OkButton());
}

LRESULT DlgIndexFieldProps::Ok() {
    int row = SelectedField();
    if (row < 0)
        return TRUE;
    entry.size = ktbl::kIndexFieldSize;
    entry.field = static_cast<uint32_t>(row);
    // The flags are rebuilt from the buttons, so bits from the old entry don't survive. A checked
    // but disabled Ignore case is left out.
    entry.flags = 0;
    if (IsDlgButtonChecked(Handle(), IDC_TD_DESCENDING) == BST_CHECKED)
        entry.flags |= ktbl::kKeyDescending;
    if (IsDlgButtonChecked(Handle(), IDC_TD_IGNORE_CASE) == BST_CHECKED && ::IsWindowEnabled(Item(IDC_TD_IGNORE_CASE)))
        entry.flags |= ktbl::kKeyIgnoreCase;
    SetLastError(0);
    return EndDialog(IDOK);
}
