#pragma once
// The key-field dialog: which of the offered fields, ascending or descending, ignoring case (Text fields only).
#include "tabledialog/tablesdlg.h"
#include "tables/ktbl_format.h"

#include <memory>
#include <vector>

class DlgIndexFieldProps : public TablesDlg, private ItemList::Texts {
  public:
    // `entry.field` is a position among `offered` (out of range: none chosen yet); on OK it receives the chosen
    // position and the flags.
    DlgIndexFieldProps(HINSTANCE instance, const std::vector<const KTBL_FieldDesc *> &offered, KTBL_IndexField &entry,
                       bool readOnly);
    ~DlgIndexFieldProps() override;

    LRESULT InitDialog() override;
    LRESULT Command(int code, int id, HWND control) override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT Ok() override;
    void RowActivated(ItemList &list) override;

    // Enables the options and OK by the selected row.
    void Refresh();
    ItemList *List() { return list.get(); }

  private:
    string ItemText(void *object, int column) override;
    int SelectedField();
    std::vector<const KTBL_FieldDesc *> offered;
    KTBL_IndexField &entry;
    bool readOnly;
    std::unique_ptr<ItemList> list;
};
