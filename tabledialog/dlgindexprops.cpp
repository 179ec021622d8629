/*
 * Edits an index's name, id, unique flag and ordered key fields on private copies, which Ok writes
 * back. Each key pairs a position in `offered` with a remembered copy of that field, and comparing
 * the two shows whether the field has changed or gone. Add, Edit, Delete and the move buttons
 * change `keys` and then call Fill, which rebuilds the list and ends in Refresh. The list rows
 * hold pointers into `keys`, so each change to that vector must be followed by Fill before the
 * list is used again.
 */
#include "tabledialog/dlgindexprops.h"

#include "foundation/controlports.h"
#include "tabledialog/dlgindexfieldprops.h"
#include "tabledialog/fieldlist.h"
#include "tabledialog/fieldtexts.h"
#include "tabledialog/tabledialog_ids.h"

#include <algorithm>
#include <cstring>

// The member `keys` is a copy to work on, while `result` stays bound to the caller's vector until
// Ok.
DlgIndexProps::DlgIndexProps(HINSTANCE instance, KTBL_IndexDesc &head,
                             const std::vector<const KTBL_FieldDesc *> &offered, std::vector<Key> &keys, bool readOnly)
    : TablesDlg(instance, "DlgIndexProps"), head(head), work(head), offered(offered), result(keys), keys(keys),
      readOnly(readOnly) {
    work.name[sizeof work.name - 1] = 0;
}

DlgIndexProps::~DlgIndexProps() = default;

const KTBL_FieldDesc *DlgIndexProps::FieldOf(const Key &key) const {
    return key.entry.field < offered.size() ? offered[key.entry.field] : nullptr;
}

// A position out of range means the field is gone. Otherwise every byte of the field is compared
// with the remembered copy, so Price with length 8 against a remembered length of 4 counts as
// changed. -1 means no image.
int DlgIndexProps::ImageOf(const Key &key) const {
    const KTBL_FieldDesc *field = FieldOf(key);
    if (!field)
        return kDeletedImage;
    if (std::memcmp(field, &key.over, sizeof key.over) != 0)
        return kProblemImage;
    return -1;
}

string DlgIndexProps::ItemText(void *object, int column) {
    const Key *key = static_cast<const Key *>(object);
    if (!key)
        return string("");
    const KTBL_FieldDesc *field = FieldOf(*key);
    // A deleted field can still be shown by the name, id and type it had.
    const KTBL_FieldDesc &shown = field ? *field : key->over;
    switch (column) {
    case 0:
        return NameText(shown.name);
    case 1:
        return IdText(shown.id);
    case 2:
        return FieldTypeText(shown.type);
    case 3:
        return KeyOptionsText(key->entry.flags);
    default:
        return string("");
    }
}

LRESULT DlgIndexProps::InitDialog() {
    TablesDlg::InitDialog();
    SendItem(IDC_TD_NAME, EM_LIMITTEXT, 127);
    // Setting the text can send EN_CHANGE, but the list doesn't exist yet, so Refresh returns at
    // once. The Fill at the end brings all buttons up to date.
    SetDlgItemTextA(Handle(), IDC_TD_NAME, work.name);
    SendItem(IDC_TD_ID_SPIN, UDM_SETRANGE32, 0, UpDownPort::MaxValue);
    SetDlgItemInt(Handle(), IDC_TD_ID, work.id, FALSE);
    CheckDlgButton(Handle(), IDC_TD_UNIQUE, (work.flags & ktbl::kIndexUnique) ? BST_CHECKED : BST_UNCHECKED);
    list.reset(new ItemList(Handle(), IDC_TD_LIST, this, this));
    Register(list.get());
    list->ItemStyle(kProblemImage, Instance(), kProblemIcon);
    list->ItemStyle(kDeletedImage, Instance(), kDeletedIcon);
    list->Columns({"Name", "ID", "Type", "Options"}, {11, 5, 8, 16});
    if (readOnly)
        ShowOnly({IDC_TD_NAME, IDC_TD_ID}, {IDC_TD_UNIQUE}, {IDC_TD_ID_SPIN});
    Fill({});
    return TRUE;
}

void DlgIndexProps::Fill(const std::vector<int> &selection) {
    if (!list)
        return;
    list->DeleteAllItems();
    // Worked out afresh on each fill, so repairing or deleting the last bad key lets OK be enabled
    // again.
    problem = false;
    for (Key &key : keys) {
        int image = ImageOf(key);
        if (image >= 0)
            problem = true;
        list->Add(-1, &key, image);
    }
    list->SetSelection(selection);
    Refresh();
}

void DlgIndexProps::Refresh() {
    if (!Handle() || !list)
        return;
    // The first and last selected rows decide about moving: with three keys and rows 0 and 1
    // selected, Up is disabled and Down is enabled because 1 is less than 2. Add ends when there
    // are as many keys as fields. Edit stays available in read-only mode, for viewing.
    std::vector<int> selected = list->Selection();
    int count = static_cast<int>(keys.size());
    bool editable = !readOnly;
    ::EnableWindow(Item(IDC_TD_ADD), editable && keys.size() < offered.size());
    ::EnableWindow(Item(IDC_TD_EDIT), selected.size() == 1);
    ::EnableWindow(Item(IDC_TD_DELETE), editable && !selected.empty());
    ::EnableWindow(Item(IDC_TD_UP), editable && !selected.empty() && selected.front() > 0);
    ::EnableWindow(Item(IDC_TD_DOWN), editable && !selected.empty() && selected.back() < count - 1);
    bool ok = editable && !problem && work.name[0] != 0 && work.id != 0 && !keys.empty();
    ::EnableWindow(OkButton(), ok);
}

LRESULT DlgIndexProps::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT answer = TablesDlg::HandleMessage(message, wParam, lParam);
    // Fill causes such notifications while the list is half built; its own closing Refresh then
    // sets the final state.
    if (message == WM_NOTIFY && list) {
        auto *header = reinterpret_cast<const NMHDR *>(lParam);
        if (header && header->hwndFrom == list->Handle() && header->code == LVN_ITEMCHANGED)
            Refresh();
    }
    return answer;
}

void DlgIndexProps::RowActivated(ItemList &) {
    if (list && list->SelectedCount() == 1)
        EditKey();
}

LRESULT DlgIndexProps::Command(int code, int id, HWND control) {
    switch (id) {
    case IDC_TD_NAME:
        if (code == EN_CHANGE) {
            GetDlgItemTextA(Handle(), IDC_TD_NAME, work.name, 128);
            work.name[127] = 0;
            Refresh();
        }
        return TRUE;
    case IDC_TD_ID:
        if (code == EN_CHANGE) {
            ReadNumber(IDC_TD_ID, work.id);
            Refresh();
        }
        return TRUE;
    case IDC_TD_UNIQUE:
        if (code == BN_CLICKED && !readOnly) {
            if (IsDlgButtonChecked(Handle(), IDC_TD_UNIQUE) == BST_CHECKED)
                work.flags |= ktbl::kIndexUnique;
            else
                work.flags &= ~ktbl::kIndexUnique;
        }
        return TRUE;
    case IDC_TD_ADD:
        if (!readOnly)
            AddKey();
        return TRUE;
    case IDC_TD_EDIT:
        EditKey();
        return TRUE;
    case IDC_TD_DELETE:
        if (!readOnly)
            RemoveKeys();
        return TRUE;
    case IDC_TD_UP:
    case IDC_TD_DOWN:
        if (!readOnly)
            MoveKeys(id == IDC_TD_UP);
        return TRUE;
    default:
        return TablesDlg::Command(code, id, control);
    }
}

namespace {
// The positions (in `offered`) of the fields that no key uses, plus `keep` (when in range), in field order.
std::vector<uint32_t> Unused(const std::vector<DlgIndexProps::Key> &keys, size_t offered, uint32_t keep) {
    // With three fields offered, keys on 0 and 2 and `keep` 2, the result is 1 and 2. Passing
    // UINT32_MAX keeps nothing extra, since no position reaches it.
    std::vector<uint32_t> positions;
    for (uint32_t i = 0; i < offered; ++i) {
        bool used = false;
        for (const auto &key : keys)
            if (key.entry.field == i && i != keep)
                used = true;
        if (!used)
            positions.push_back(i);
    }
    return positions;
}
} // namespace

void DlgIndexProps::AddKey() {
    // The key-field dialog answers with a position in the shortened choice, and `positions`
    // translates it back. If field 0 is used out of three, `positions` is 1, 2 and row 1 means
    // field 2.
    std::vector<uint32_t> positions = Unused(keys, offered.size(), UINT32_MAX);
    std::vector<const KTBL_FieldDesc *> choice;
    for (uint32_t p : positions)
        choice.push_back(offered[p]);
    KTBL_IndexField entry = {ktbl::kIndexFieldSize, UINT32_MAX, 0};
    DlgIndexFieldProps dialog(Instance(), choice, entry, readOnly);
    if (dialog.Execute(Handle()) != IDOK || entry.field >= positions.size())
        return;
    Key key;
    key.entry = {ktbl::kIndexFieldSize, positions[entry.field], entry.flags};
    // Remembers the field as it is now; ImageOf later compares against this copy.
    key.over = *offered[key.entry.field];
    std::vector<int> selected = list->Selection();
    // The new key goes below the last selected row, or to the end without a selection. With rows 0
    // and 1 selected it is inserted at 2.
    int at = selected.empty() ? static_cast<int>(keys.size()) : selected.back() + 1;
    keys.insert(keys.begin() + at, key);
    Fill({at});
}

void DlgIndexProps::EditKey() {
    std::vector<int> selected = list->Selection();
    if (selected.size() != 1)
        return;
    int row = selected.front();
    Key &current = keys[row];
    // The key's own field is offered as well, or it couldn't be kept while its options change.
    std::vector<uint32_t> positions = Unused(keys, offered.size(), current.entry.field);
    std::vector<const KTBL_FieldDesc *> choice;
    KTBL_IndexField entry = current.entry;
    // A key whose field is gone matches no position, so the dialog opens with no field taken from
    // the entry.
    entry.field = UINT32_MAX;
    for (uint32_t i = 0; i < positions.size(); ++i) {
        choice.push_back(offered[positions[i]]);
        if (positions[i] == current.entry.field)
            entry.field = i;
    }
    DlgIndexFieldProps dialog(Instance(), choice, entry, readOnly);
    if (dialog.Execute(Handle()) != IDOK || readOnly || entry.field >= positions.size())
        return;
    current.entry = {ktbl::kIndexFieldSize, positions[entry.field], entry.flags};
    // Taking a new copy accepts the field in its present form, which clears the changed or deleted
    // mark at the next Fill.
    current.over = *offered[current.entry.field];
    Fill({row});
}

void DlgIndexProps::RemoveKeys() {
    std::vector<int> selected = list->Selection();
    // Erasing from the bottom up keeps the remaining row numbers valid; from the top, each removal
    // would shift the rows still to be erased.
    for (auto i = selected.rbegin(); i != selected.rend(); ++i)
        keys.erase(keys.begin() + *i);
    Fill({});
}

void DlgIndexProps::MoveKeys(bool up) {
    std::vector<int> selected = list->Selection();
    if (!MoveRows(selected, static_cast<int>(keys.size()), up, [this](int a, int b) { std::swap(keys[a], keys[b]); }))
        return;
    // The selection follows the moved keys: rows 1 and 2 moved up are selected as 0 and 1.
    for (int &row : selected)
        row += up ? -1 : 1;
    Fill(selected);
}

LRESULT DlgIndexProps::Ok() {
    HWND focus = GetFocus();
    // With the focus on the list and one row selected, OK, as from the Enter key, edits that key
    // and leaves the dialog open.
    if (focus && list && focus == list->Handle() && list->SelectedCount() == 1) {
        EditKey();
        return TRUE;
    }
    if (readOnly || !::IsWindowEnabled(OkButton()))
        return TRUE;
    // Size and count are set last, from the final keys. The caller's head receives just the base
    // part of the descriptor, and the keys go back separately through `result`.
    work.size = ktbl::kIndexDescBaseSize;
    work.count = static_cast<uint32_t>(keys.size());
    std::memcpy(&head, &work, ktbl::kIndexDescBaseSize);
    result = keys;
    SetLastError(0);
    return EndDialog(IDOK);
}
