#pragma once
// A port on a list-view control (report view) of the common controls. Like every port it never owns its
// control; the image list it is given stays the caller's (the control gets LVS_SHAREIMAGELISTS).
#include "foundation/controlports.h"

#include <commctrl.h>
#include <windows.h>

class ListView : public ControlPort {
  public:
    using ControlPort::ControlPort;

    // Full-row selection and the report style's defaults; shares image lists instead of owning them.
    void Prepare();
    // A column at `index` with its width in pixels; the column's index or -1.
    int InsertColumn(int index, const char *text, int width, int format = LVCFMT_LEFT);
    int ColumnCount();
    // Sets the width of the last column so that the columns fill the client area.
    void FillLastColumn();

    // A row at `index` whose texts the parent gives on LVN_GETDISPINFO; its index or -1.
    int InsertItem(int index, LPARAM data, int image);
    bool DeleteItem(int index);
    bool DeleteAllItems();
    int ItemCount();
    LPARAM ItemData(int index);
    // The image index of the row, or -1 for none.
    int ItemImage(int index);
    bool SetItemImage(int index, int image);
    // Redraws the row (its texts are asked for again).
    void RefreshItem(int index);
    void RefreshAll();
    // Reads a row's text as the control shows it (through LVN_GETDISPINFO for callback texts).
    int ItemText(int index, int column, char *buffer, int capacity);

    int SelectedCount();
    bool IsSelected(int index);
    // The next selected row after `after` (-1: from the start), or -1.
    int NextSelected(int after = -1);
    void Select(int index, bool selected);
    void SelectOnly(int index);
    void SetFocusedItem(int index);
    void EnsureVisible(int index);

    HIMAGELIST SetImageList(HIMAGELIST list, int which = LVSIL_SMALL);
};
