/*
 * Runs the sheet page on which the indexes of a table and the name of their index file are edited.
 * Command passes each user action to a method that changes the IndexList model; Fill then rebuilds
 * the rows, and Refresh works out validity and updates the sheet's OK state. The rows hold
 * pointers to the model's entries, so a change that adds, removes or reorders entries has to be
 * followed by Fill. The index dialog works with positions in the sheet's working field list, while
 * the model numbers keys by its own copies, so EditIndex translates on the way in and the model on
 * the way back.
 */
#include "tabledialog/tableprops.h"

#include "appframe/vtapp/exceptions.h"
#include "appframe/vtapp/format.h"
#include "tabledialog/dlgindexprops.h"
#include "tabledialog/fieldtexts.h"
#include "tabledialog/savename.h"
#include "tabledialog/tabledialog_ids.h"

#include <cstring>

namespace {
// Pairs of label and pattern, each ended by a zero. The literal's own terminator supplies the
// second zero that ends the whole list.
const char kIndexFilter[] = "Index files (*.KX)\0*.KX\0All files(*.*)\0*.*\0";

// Element i is working field i, so a position chosen in the dialog is also a position in `fields`.
// The pointers belong to the field list, which must not change while the dialog uses them.
std::vector<const KTBL_FieldDesc *> Offered(FieldList &fields) {
    std::vector<const KTBL_FieldDesc *> offered;
    for (int i = 0; i < fields.Count(); ++i)
        offered.push_back(fields.At(i));
    return offered;
}

// The dialog's key fields back as key entries naming working field positions.
std::vector<KTBL_IndexField> Entries(const std::vector<DlgIndexProps::Key> &keys) {
    std::vector<KTBL_IndexField> entries;
    for (const auto &key : keys)
        entries.push_back(key.entry);
    return entries;
}
} // namespace

// The model is loaded here and not in InitDialog, so names and validity can be asked for before
// the page has a window. The sheet's working fields must already be loaded, because Load ties each
// key to one of them.
TableProps::IndexesPage::IndexesPage(TableProps &props) : Page(props, "PropPage_Indexes") {
    model.Load(props.Initial(), props.Fields(), props.FileName().c_str());
    valid = ComputeValid();
}

// `object` is the entry pointer that Fill stored in the row, and the column numbers follow the
// order of the titles in InitDialog.
string TableProps::IndexesPage::ItemText(void *object, int column) {
    const auto *entry = static_cast<const IndexList::Entry *>(object);
    if (!entry)
        return string("");
    switch (column) {
    case 0:
        return NameText(entry->head.name);
    case 1:
        return IdText(entry->head.id);
    case 2:
        return IndexOptionsText(entry->head.flags);
    case 3:
        return Format(16, "%i", static_cast<int>(entry->keys.size()));
    // Names come from the entry's own copies, not from the working fields, so an index whose field
    // was changed or deleted still shows what it was defined over.
    case 4: {
        ::list<aref<char>> names;
        for (const KTBL_IndexField &key : entry->keys)
            if (key.field < entry->copies.size())
                names.Add(new aref<char>(NameText(entry->copies[key.field].name)));
        return Join(names, ", ");
    }
    default:
        return string("");
    }
}

LRESULT TableProps::IndexesPage::InitDialog() {
    ShowName();
    MakeList({"Name", "ID", "Options", "Field Count", "Field Names"}, {11, 5, 9, 11, 16});
    if (props.IsReadOnly()) {
        SendItem(IDC_TD_NAME, EM_SETREADONLY, TRUE);
        ::EnableWindow(Item(IDC_TD_RELATIVE), FALSE);
        ::EnableWindow(Item(IDC_TD_BROWSE), FALSE);
    }
    // Comes after MakeList, since Fill returns at once while there is no list.
    Fill({});
    return TRUE;
}

void TableProps::IndexesPage::TableRenamed(const char *oldTable, const char *newTable) {
    if (model.FollowTable(oldTable, newTable))
        ShowName();
}

void TableProps::IndexesPage::ShowName() {
    // Before the window exists the model alone holds the name; InitDialog shows it later.
    if (!Handle())
        return;
    // Setting the text sends EN_CHANGE at once. The flag makes Command ignore it, so that only
    // typing is written back to the model.
    showingName = true;
    SetDlgItemTextA(Handle(), IDC_TD_NAME, model.FileName().c_str());
    showingName = false;
    CheckDlgButton(Handle(), IDC_TD_RELATIVE, model.Relative() ? BST_CHECKED : BST_UNCHECKED);
}

void TableProps::IndexesPage::Fill(const std::vector<int> &selection) {
    if (!list)
        return;
    // All rows are rebuilt because the entries live in a vector: adding or removing one can move
    // the others and leave old row pointers stale.
    list->DeleteAllItems();
    for (int i = 0; i < model.Count(); ++i) {
        const IndexList::Entry &entry = model.At(i);
        list->Add(-1, const_cast<IndexList::Entry *>(&entry), entry.valid ? -1 : kProblemImage);
    }
    list->SetSelection(selection);
    Refresh();
}

void TableProps::IndexesPage::Refresh() {
    valid = ComputeValid();
    if (Handle())
        EnableListButtons(model.Count());
    props.UpdateOk();
}

void TableProps::IndexesPage::EditSelected() { EditIndex(); }

// Checks the indexes again after the working fields may have changed. Entries stay where they are,
// so only the row images need an update, not a Fill.
void TableProps::IndexesPage::Recheck() {
    bool allValid = model.CheckAll(props.Fields());
    if (list)
        for (int i = 0; i < model.Count() && i < list->ItemCount(); ++i)
            list->SetImage(i, model.At(i).valid ? -1 : kProblemImage);
    // The message is sent only while another page is in front; on this page the row images already
    // show the problem. The flag is set in both cases, so a later invalid index brings no second
    // warning.
    if (!allValid && !warningShown) {
        if (props.ActivePage() != this && props.Handle())
            ::SendMessageA(props.Handle(), WM_COMMAND, kCmdIndexWarning, 0);
        warningShown = true;
    }
    Refresh();
}

// Notifications that change nothing return early and skip Refresh. A VantorException, such as one
// raised by Validate, is shown here and Refresh still runs.
LRESULT TableProps::IndexesPage::Command(int code, int id, HWND control) {
    try {
        switch (id) {
        case IDC_TD_NAME:
            if (code != EN_CHANGE || showingName)
                return TRUE;
            {
                char *text = EditPort(Handle(), IDC_TD_NAME).NewText();
                // The text is taken as typed; extension and directory are added only when Convert
                // runs.
                model.SetFileName(text);
                delete[] text;
            }
            break;
        case IDC_TD_RELATIVE:
            if (code != BN_CLICKED)
                return TRUE;
            {
                // The box has already switched when BN_CLICKED arrives. With a table in C:\data,
                // clearing it turns "t.KX" into "C:\data\t.KX".
                bool checked = IsDlgButtonChecked(Handle(), IDC_TD_RELATIVE) == BST_CHECKED;
                if (checked != model.Relative())
                    ConvertName(nullptr, checked);
            }
            break;
        case IDC_TD_BROWSE:
            Browse();
            break;
        case IDC_TD_ADD:
            AddIndex();
            break;
        case IDC_TD_EDIT:
            EditIndex();
            break;
        case IDC_TD_DELETE:
            DeleteIndexes();
            break;
        case IDC_TD_UP:
        case IDC_TD_DOWN:
            MoveIndexes(id == IDC_TD_UP);
            break;
        default:
            return Page::Command(code, id, control);
        }
    } catch (const VantorException &error) {
        ShowError(error.Message());
    }
    Refresh();
    return TRUE;
}

void TableProps::IndexesPage::ConvertName(const char *name, bool relative) {
    model.Convert(name, relative, props.FileName().c_str());
    ShowName();
}

void TableProps::IndexesPage::Browse() {
    if (props.IsReadOnly())
        return;
    // `name` goes in as the suggestion and comes back as the choice. The relative setting is kept,
    // so with the box checked the chosen path is stored relative to the table's directory.
    string name = model.FileName();
    if (!CurrentSaveNameDialog().Ask(Handle(), "Create index file", kIndexFilter, name))
        return;
    ConvertName(name.c_str(), model.Relative());
    // Selects the whole text. The WM_NEXTDLGCTL after it moves the focus there; its last argument
    // TRUE says that wParam is a window handle.
    SendItem(IDC_TD_NAME, EM_SETSEL, 0, -1);
    ::SendMessageA(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_TD_NAME)), TRUE);
}

void TableProps::IndexesPage::AddIndex() {
    if (props.IsReadOnly())
        return;
    KTBL_IndexDesc head;
    // A zeroed head has id 0 and an empty name. Validate refuses both, so the user has to supply
    // them.
    std::memset(&head, 0, sizeof head);
    std::vector<DlgIndexProps::Key> keys;
    FieldList &fields = props.Fields();
    DlgIndexProps dialog(Instance(), head, Offered(fields), keys, false);
    if (dialog.Execute(Handle()) != IDOK)
        return;
    // Throws before anything is added, so a refused index leaves the model unchanged.
    model.Validate(head, -1);
    int at = model.Add(head, Entries(keys), fields);
    // Indexes without a file name make the page invalid, so the first index brings the default
    // name made from the table's base name.
    if (model.FileName().IsEmpty())
        ConvertName(nullptr, model.Relative());
    Fill({at});
}

void TableProps::IndexesPage::EditIndex() {
    std::vector<int> selected = list ? list->Selection() : std::vector<int>();
    if (selected.size() != 1)
        return;
    int i = selected.front();
    FieldList &fields = props.Fields();
    const IndexList::Entry &entry = model.At(i);
    // The dialog edits this copy, so Cancel leaves the model as it was.
    KTBL_IndexDesc head = entry.head;
    std::vector<KTBL_IndexField> working = model.WorkingKeys(i, fields);
    std::vector<DlgIndexProps::Key> keys;
    // working[k] was made from entry.keys[k], so both run in step. The first gives the field's
    // present position, the second leads to the copy the index was defined over.
    for (size_t k = 0; k < working.size(); ++k) {
        DlgIndexProps::Key key;
        key.entry = working[k];
        uint32_t copy = entry.keys[k].field;
        if (copy < entry.copies.size())
            key.over = entry.copies[copy];
        else
            std::memset(&key.over, 0, sizeof key.over);
        keys.push_back(key);
    }
    DlgIndexProps dialog(Instance(), head, Offered(fields), keys, props.IsReadOnly());
    // A read-only sheet can open the dialog to look, but its result is dropped.
    if (dialog.Execute(Handle()) != IDOK || props.IsReadOnly())
        return;
    // Passing `i` keeps the index from clashing with its own id and name.
    model.Validate(head, i);
    // Replace copies the fields as they are now, so an index that became invalid through a changed
    // field is valid again.
    model.Replace(i, head, Entries(keys), fields);
    Fill({i});
}

void TableProps::IndexesPage::DeleteIndexes() {
    if (props.IsReadOnly() || !list)
        return;
    std::vector<int> selected = list->Selection();
    // Goes from the last row to the first, because a removal shifts the rows after it: with rows 1
    // and 3 selected, removing 1 first would turn old row 4 into row 3. This relies on the
    // selection being in ascending order.
    for (auto i = selected.rbegin(); i != selected.rend(); ++i)
        model.Remove(*i);
    Fill({});
}

void TableProps::IndexesPage::MoveIndexes(bool up) {
    if (props.IsReadOnly() || !list)
        return;
    std::vector<int> selected = list->Selection();
    if (!model.Move(selected, up))
        return;
    // The selection follows the moved rows: rows 2 and 3 moved up become 1 and 2.
    for (int &row : selected)
        row += up ? -1 : 1;
    Fill(selected);
}

void TableProps::IndexesPage::Results(EditStructParams &params) const {
    model.Results(props.Initial(), props.Fields(), params);
}
