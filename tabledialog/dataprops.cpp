/*
 * Runs the page on which a table's file name and fields are edited. The fields live in the
 * FieldList of TableProps, and the list control shows pointers into it, one row per field in the
 * same order. Command sends each button to its operation; those that change the fields refill the
 * list and then have the indexes rechecked, and Refresh brings the valid flag, the buttons and the
 * sheet's OK up to date. Results finally copies the fields out.
 */
#include "tabledialog/tableprops.h"

#include "appframe/vtapp/boxes.h"
#include "appframe/vtapp/format.h"
#include "appframe/vtfile/paths.h"
#include "tabledialog/dlgfieldprops.h"
#include "tabledialog/fieldtexts.h"
#include "tabledialog/savename.h"
#include "tabledialog/tabledialog_ids.h"

#include <cstring>

namespace {
// Pairs of label and pattern, each ended by a null. The literal's own terminator supplies the
// second null that closes the whole list.
const char kTableFilter[] = "Table files (*.KTBL)\0*.KTBL\0All files(*.*)\0*.*\0";
}

// The state is computed here because the page's window does not exist yet; it needs only the data
// in `props`.
TableProps::DataProps::DataProps(TableProps &props) : Page(props, "PropPage_Data") { valid = ComputeValid(); }

bool TableProps::DataProps::ComputeValid() const { return props.Fields().Count() > 0 && !props.FileName().IsEmpty(); }

// `object` is the field pointer that Fill gave to the row; a null one yields empty cells.
string TableProps::DataProps::ItemText(void *object, int column) {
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
    case 3:
        return FieldOptionsText(*field);
    default:
        return string("");
    }
}

LRESULT TableProps::DataProps::InitDialog() {
    SetDlgItemTextA(Handle(), IDC_TD_NAME, props.FileName().c_str());
    MakeList({"Name", "ID", "Type", "Options"}, {14, 5, 8, 20});
    // Must come after MakeList, since Fill does nothing without a list.
    Fill({});
    return TRUE;
}

// Rebuilds all rows from the field list, so `selection` must hold row numbers as they are after
// the change. Row and field index are the same, which editing, deleting and moving rely on.
void TableProps::DataProps::Fill(const std::vector<int> &selection) {
    if (!list)
        return;
    list->DeleteAllItems();
    FieldList &fields = props.Fields();
    for (int i = 0; i < fields.Count(); ++i)
        list->Add(-1, fields.At(i));
    list->SetSelection(selection);
    Refresh();
}

void TableProps::DataProps::Refresh() {
    valid = ComputeValid();
    // Only the controls need a window; the valid flag and the OK button are updated without one.
    if (Handle()) {
        bool editable = !props.IsReadOnly();
        SendItem(IDC_TD_NAME, EM_SETREADONLY, !editable);
        ::EnableWindow(Item(IDC_TD_BROWSE), editable);
        EnableListButtons(props.Fields().Count());
    }
    props.UpdateOk();
}

void TableProps::DataProps::EditSelected() { EditField(); }

LRESULT TableProps::DataProps::Command(int code, int id, HWND control) {
    // An error from any operation is shown to the user and goes no further, and the Refresh below
    // still runs, so the controls match whatever state was reached.
    try {
        switch (id) {
        case IDC_TD_NAME:
            if (code != EN_CHANGE)
                return TRUE;
            {
                char *text = EditPort(Handle(), IDC_TD_NAME).NewText();
                props.SetFileName(text);
                delete[] text;
            }
            break;
        case IDC_TD_BROWSE:
            Browse();
            break;
        case IDC_TD_ADD:
            AddField();
            break;
        case IDC_TD_EDIT:
            EditField();
            break;
        case IDC_TD_DELETE:
            DeleteFields();
            break;
        case IDC_TD_UP:
        case IDC_TD_DOWN:
            MoveFields(id == IDC_TD_UP);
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

void TableProps::DataProps::Browse() {
    if (props.IsReadOnly())
        return;
    // The dialog starts from a full path with the extension in place. The extension is applied
    // again to the answer, since the user may type a name without one.
    string name = FullPath(WithDefaultExtension(props.FileName().c_str(), ".KTBL").c_str());
    if (!CurrentSaveNameDialog().Ask(Handle(), "Create new table", kTableFilter, name))
        return;
    name = WithDefaultExtension(name.c_str(), ".KTBL");
    SetDlgItemTextA(Handle(), IDC_TD_NAME, name.c_str());
    props.SetFileName(name.c_str());
    SendItem(IDC_TD_NAME, EM_SETSEL, 0, -1);
    ::SendMessageA(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_TD_NAME)), TRUE);
}

// Shows the field dialog until the field is stored or the user cancels. `edited` is the entry to
// replace, or null for a new field; the answer is the field's index, or -1 on cancel. After a
// clash of name or id, the message is shown and the dialog opens again on the same `d`.
int TableProps::DataProps::RunFieldDialog(KTBL_FieldDesc &d, const KTBL_FieldDesc *edited) {
    for (;;) {
        DlgFieldProps dialog(Instance(), d, props.IsReadOnly());
        if (dialog.Execute(Handle()) != IDOK)
            return -1;
        try {
            return props.Fields().Store(d, edited);
        } catch (const FieldListError &error) {
            if (error.code == FieldListError::NameUsed) {
                aref<char> text = Format(400, "Field \"%s\" already exists (id:%u). Please enter unique field name.",
                                         error.name.c_str(), error.id);
                AppErrorBox(text.c_str(), Handle());
            } else if (error.code == FieldListError::IdUsed) {
                aref<char> text = Format(400, "Id %u already used for field \"%s\". Please enter unique field id.",
                                         error.id, error.name.c_str());
                AppErrorBox(text.c_str(), Handle());
            } else {
                // Only the two clashes can be put right by another entry; any other error goes to
                // the caller.
                throw;
            }
        }
    }
}

void TableProps::DataProps::AddField() {
    if (props.IsReadOnly())
        return;
    KTBL_FieldDesc d;
    // A new field starts with every byte zero, padding included.
    std::memset(&d, 0, sizeof d);
    int at = RunFieldDialog(d, nullptr);
    if (at < 0)
        return;
    Fill({at});
    FieldsChanged();
}

// Works on exactly one selected row. There is no read-only test here, unlike in the other
// operations: the dialog is told of that state and still opens.
void TableProps::DataProps::EditField() {
    std::vector<int> selected = list ? list->Selection() : std::vector<int>();
    if (selected.size() != 1)
        return;
    FieldList &fields = props.Fields();
    KTBL_FieldDesc *edited = fields.At(selected.front());
    // The dialog works on a copy, so cancelling leaves the stored field as it was; `edited` tells
    // Store which entry the copy came from.
    KTBL_FieldDesc d = *edited;
    int at = RunFieldDialog(d, edited);
    if (at < 0)
        return;
    Fill({at});
    FieldsChanged();
}

void TableProps::DataProps::DeleteFields() {
    if (props.IsReadOnly() || !list)
        return;
    std::vector<int> selected = list->Selection();
    if (selected.empty())
        return;
    FieldList &fields = props.Fields();
    // Goes backwards so that the remaining row numbers stay right: of rows 1 and 3, row 3 goes
    // first. Removing 1 first would shift the old row 3 to 2.
    for (auto i = selected.rbegin(); i != selected.rend(); ++i) {
        // The indexes are given the field's pointer, so they must drop it while the field is still
        // in the list.
        props.Indexes().Forget(fields.At(*i));
        fields.Remove(*i);
    }
    Fill({});
    FieldsChanged();
}

void TableProps::DataProps::MoveFields(bool up) {
    if (props.IsReadOnly() || !list)
        return;
    std::vector<int> selected = list->Selection();
    if (!props.Fields().Move(selected, up))
        return;
    // The selection follows the moved fields: rows 2 and 3 moved up become 1 and 2.
    for (int &row : selected)
        row += up ? -1 : 1;
    Fill(selected);
    FieldsChanged();
}

void TableProps::DataProps::FieldsChanged() { props.Indexes().Recheck(); }

void TableProps::DataProps::Results(EditStructParams &params) const {
    // Both vectors are rebuilt together and stay parallel: entry i of fieldMap is the origin of
    // field i.
    params.fields.clear();
    params.fieldMap.clear();
    FieldList &fields = props.Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        const KTBL_FieldDesc *f = fields.At(i);
        // The length passed is the field's own size, capped at the size of the structure, so that
        // no more than one structure is taken from `f`.
        params.fields.emplace_back(f, f->size < sizeof *f ? f->size : static_cast<uint32_t>(sizeof *f),
                                   static_cast<uint32_t>(sizeof *f));
        params.fieldMap.push_back(fields.Origin(i));
    }
}
