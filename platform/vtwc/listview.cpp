/*
 * Wraps a list-view control by turning each call into the matching LVM_ message; no rows, texts or
 * selection are cached here, so the control's own state is what callers read. Rows are inserted
 * with callback texts, which the control requests from its parent when it needs them. That is why
 * refreshing a row only asks for a redraw.
 */
#include "platform/vtwc/listview.h"

void ListView::Prepare() {
    // Without this style the control destroys its image lists when it is destroyed. The other
    // style bits are read back and kept.
    SetWindowLong(GWL_STYLE, GetWindowLong(GWL_STYLE) | LVS_SHAREIMAGELISTS);
    // The first value is a mask: only the full-row bit changes, other extended styles stay as they
    // are.
    Send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
}

int ListView::InsertColumn(int index, const char *text, int width, int format) {
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = format;
    column.cx = width;
    column.pszText = const_cast<char *>(text);
    column.iSubItem = index;
    return static_cast<int>(Send(LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column)));
}

int ListView::ColumnCount() {
    HWND header = reinterpret_cast<HWND>(Send(LVM_GETHEADER));
    return header ? static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

void ListView::FillLastColumn() {
    int count = ColumnCount();
    if (count > 0)
        Send(LVM_SETCOLUMNWIDTH, count - 1, LVSCW_AUTOSIZE_USEHEADER);
}

int ListView::InsertItem(int index, LPARAM data, int image) {
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
    item.iItem = index;
    // No text is stored; the control asks its parent through LVN_GETDISPINFO instead.
    item.pszText = LPSTR_TEXTCALLBACKA;
    item.lParam = data;
    item.iImage = image;
    return static_cast<int>(Send(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

bool ListView::DeleteItem(int index) { return Send(LVM_DELETEITEM, index) != 0; }
bool ListView::DeleteAllItems() { return Send(LVM_DELETEALLITEMS) != 0; }
int ListView::ItemCount() { return static_cast<int>(Send(LVM_GETITEMCOUNT)); }

LPARAM ListView::ItemData(int index) {
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    // A failed read gives 0, which a caller can't tell from a row whose data is 0.
    return Send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)) ? item.lParam : 0;
}

int ListView::ItemImage(int index) {
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = index;
    return Send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)) ? item.iImage : -1;
}

bool ListView::SetItemImage(int index, int image) {
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = index;
    item.iImage = image;
    return Send(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item)) != 0;
}

void ListView::RefreshItem(int index) { Send(LVM_REDRAWITEMS, index, index); }

void ListView::RefreshAll() {
    int count = ItemCount();
    // An empty list would give -1 as the last row. With 5 rows the range is 0 to 4.
    if (count > 0)
        Send(LVM_REDRAWITEMS, 0, count - 1);
}

int ListView::ItemText(int index, int column, char *buffer, int capacity) {
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = capacity;
    // Leaves an empty string in the buffer should the control write nothing.
    if (capacity > 0)
        buffer[0] = 0;
    return static_cast<int>(Send(LVM_GETITEMTEXTA, index, reinterpret_cast<LPARAM>(&item)));
}

int ListView::SelectedCount() { return static_cast<int>(Send(LVM_GETSELECTEDCOUNT)); }

bool ListView::IsSelected(int index) { return (Send(LVM_GETITEMSTATE, index, LVIS_SELECTED) & LVIS_SELECTED) != 0; }

int ListView::NextSelected(int after) { return static_cast<int>(Send(LVM_GETNEXTITEM, after, LVNI_SELECTED)); }

void ListView::Select(int index, bool selected) {
    LVITEMA item = {};
    // The mask limits the change to the selection bit, so the focus stays where it is.
    item.stateMask = LVIS_SELECTED;
    item.state = selected ? LVIS_SELECTED : 0;
    Send(LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
}

void ListView::SelectOnly(int index) {
    // Index -1 addresses all rows. A negative `index` therefore just clears the selection.
    Select(-1, false);
    if (index >= 0) {
        Select(index, true);
        SetFocusedItem(index);
        EnsureVisible(index);
    }
}

void ListView::SetFocusedItem(int index) {
    LVITEMA item = {};
    item.stateMask = LVIS_FOCUSED;
    item.state = LVIS_FOCUSED;
    Send(LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
}

void ListView::EnsureVisible(int index) { Send(LVM_ENSUREVISIBLE, index, FALSE); }

HIMAGELIST ListView::SetImageList(HIMAGELIST list, int which) {
    return reinterpret_cast<HIMAGELIST>(Send(LVM_SETIMAGELIST, which, reinterpret_cast<LPARAM>(list)));
}
