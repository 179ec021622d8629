/*
 * Runs the structure sheet over working copies of the fields and indexes, and writes
 * EditStructParams only in Ok. List notifications reach Page::Notify, which either starts the
 * page's edit command or refreshes its buttons. The sheet object holds what the pages share: the
 * file name, the field list and the read-only flag. SetFileName passes a rename on to the Indexes
 * page, and UpdateOk combines the validity of both pages into the state of the OK button.
 */
#include "tabledialog/tableprops.h"

#include "appframe/vtapp/boxes.h"
#include "appframe/vtapp/exceptions.h"
#include "appframe/vtfile/paths.h"
#include "tabledialog/tabledialog_ids.h"
#include "tables/ktbl.h"

#include <commctrl.h>

namespace {
const char kCaption[] = "Table structure";
const char kIndexWarning[] = "One or more indexed fields changed. Check Indexes page to review index definitions.";
} // namespace

// ---- pages

TableProps::Page::Page(TableProps &props, const char *templateName)
    : PropSheetPage(props.Instance(), templateName), props(props) {}

TableProps::Page::~Page() = default;

void TableProps::Page::MakeList(const std::vector<const char *> &columns, const std::vector<int> &widths) {
    list.reset(new ItemList(Handle(), IDC_TD_LIST, this, this));
    list->ItemStyle(kProblemImage, Instance(), kProblemIcon);
    list->Columns(columns, widths);
}

LRESULT TableProps::Page::Notify(NMHDR *header) {
    // `list` is null until MakeList has run, so earlier notifications are ignored. A selection
    // change arrives as LVN_ITEMCHANGED and leads to new button states.
    if (list && header->hwndFrom == list->Handle()) {
        if (list->Notify(header))
            EditSelected();
        else if (header->code == LVN_ITEMCHANGED)
            Refresh();
    }
    return 0;
}

// Selection is ascending, so its ends decide about moving: with three rows and {1, 2} selected, Up
// is enabled (1 > 0) and Down is not (2 < 2 fails).
void TableProps::Page::EnableListButtons(int rowCount) {
    // Read before the buttons change, because disabling the focused one can leave GetFocus with
    // nothing to return.
    HWND focused = GetFocus();
    std::vector<int> selected = list ? list->Selection() : std::vector<int>();
    bool editable = !props.IsReadOnly();
    ::EnableWindow(Item(IDC_TD_ADD), editable);
    ::EnableWindow(Item(IDC_TD_EDIT), selected.size() == 1);
    ::EnableWindow(Item(IDC_TD_DELETE), editable && !selected.empty());
    ::EnableWindow(Item(IDC_TD_UP), editable && !selected.empty() && selected.front() > 0);
    ::EnableWindow(Item(IDC_TD_DOWN), editable && !selected.empty() && selected.back() < rowCount - 1);
    KeepFocus(focused);
}

void TableProps::Page::KeepFocus(HWND focused) {
    // Disabling the focused control leaves no focus at all: then the control that had it is the one to follow.
    HWND focus = GetFocus() ? GetFocus() : focused;
    if (!focus || ::IsWindowEnabled(focus) || ::GetParent(focus) != Handle())
        return;
    // The preferred button can be disabled itself, as Add is on a read-only sheet; the list then
    // takes the focus.
    HWND next = list && list->SelectedCount() > 0 ? Item(IDC_TD_EDIT) : Item(IDC_TD_ADD);
    if (next && ::IsWindowEnabled(next))
        ::SendMessageA(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
    else if (list)
        ::SendMessageA(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(list->Handle()), TRUE);
}

void TableProps::Page::ShowError(const char *text) { AppErrorBox(text, Handle()); }

// ---- the sheet

TableProps::TableProps(HINSTANCE instance, EditStructParams &params, bool editable)
    : PropSheet(instance, kCaption), params(params), readOnly(!editable), fileName(params.fileName) {
    fields.Load(params.initial);
    data.reset(new DataProps(*this));
    indexes.reset(new IndexesPage(*this));
    AddPage(data.get());
    AddPage(indexes.get());
}

TableProps::~TableProps() = default;

void TableProps::SetFileName(const char *name) {
    string previous = fileName;
    fileName = string(name ? name : "");
    // `indexes` is null until the constructor has made the page. The old name goes along so that
    // an index file name derived from it can be recognised.
    if (indexes && !readOnly && !(previous == fileName))
        indexes->TableRenamed(previous.c_str(), fileName.c_str());
}

bool TableProps::Show(EditStructParams &params, bool editable) {
    // No initial description means a new table, which has nothing to show read-only.
    if (!params.initial && !editable)
        throw DebugException("Unable to create a table in a read-only mode");
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    TableProps sheet(GetModuleHandleA(nullptr), params, editable);
    INT_PTR result = sheet.Execute(static_cast<HWND>(params.owner));
    return result == IDOK || result == 8;
}

void TableProps::Initialized() {
    SIZE small = Icon::SmallSize(), large = Icon::LargeSize();
    // WM_SETICON does not take ownership, so the icons are members and live as long as the sheet.
    smallIcon = Icon(Instance(), kProductIcon, small.cx, small.cy);
    largeIcon = Icon(Instance(), kProductIcon, large.cx, large.cy);
    Send(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon.Handle()));
    Send(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon.Handle()));
    UpdateOk();
}

void TableProps::UpdateOk() {
    HWND ok = OkButton();
    // Asks the working lists and not the page windows, so a page that was never opened counts too.
    if (ok)
        ::EnableWindow(ok, data->ComputeValid() && indexes->ComputeValid());
}

LRESULT TableProps::Command(int code, int id, HWND control) {
    if (id == kCmdIndexWarning) {
        if (!warningShown) {
            // Set before the box opens, since the box runs its own message loop and another
            // warning command could arrive meanwhile.
            warningShown = true;
            AppMessageBox(kIndexWarning, box::IconWarning, Handle(), Caption());
        }
        return 0;
    }
    return PropSheet::Command(code, id, control);
}

LRESULT TableProps::Ok() {
    // Enter on a page's list edits the row instead of closing the sheet.
    auto *active = dynamic_cast<Page *>(ActivePage());
    HWND focus = GetFocus();
    if (active && active->List() && focus == active->List()->Handle() && active->List()->SelectedCount() == 1) {
        active->EditSelected();
        return 0;
    }
    HWND ok = OkButton();
    // While the button is disabled the command stops here and params stays unwritten.
    if (ok && !::IsWindowEnabled(ok))
        return 0;
    // The name is completed before the pages write their results: "newtable" becomes a full path
    // ending in newtable.KTBL.
    fileName = FullPath(WithDefaultExtension(fileName.c_str(), ".KTBL").c_str());
    params.fileName = fileName;
    data->Results(params);
    indexes->Results(params);
    return PropSheet::Ok();
}
