#pragma once
// The common base of the table dialogs: the "Product" icon on the caption, number reading with a beep and the
// old value back, the debug command, OK clearing the last error, and the lists' rows activated by double click
// or Enter as the dialog's edit command.
#include "platform/vtwc/ddialog.h"
#include "platform/vtwc/icon.h"
#include "tabledialog/itemlist.h"

#include <cstdint>
#include <vector>
#include <windows.h>

class TablesDlg : public DDialog {
  public:
    TablesDlg(HINSTANCE instance, const char *templateName);
    ~TablesDlg() override;

    LRESULT InitDialog() override;
    // 700: the debug box; IDOK: Ok (when the OK button is enabled); the rest to DDialog.
    LRESULT Command(int code, int id, HWND control) override;
    // Sets the thread's last error to 0 and ends the dialog with IDOK; Enter on a list row edits that row.
    LRESULT Ok() override;
    // WM_NOTIFY from a registered list goes to it; an activated row becomes RowActivated.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // 43: a row of `list` was activated (double click or Enter); nothing by default.
    virtual void RowActivated(ItemList &list);

    // Reads the unsigned number in edit `id` into `value`. When the text is not a number, writes the previous
    // value back, beeps and returns false.
    bool ReadNumber(int id, uint32_t &value);
    HWND OkButton() const { return Item(IDOK); }

  protected:
    // Lists whose notifications this dialog hands on.
    void Register(ItemList *list) { lists.push_back(list); }
    // For a dialog that only shows: the edits become read-only, the buttons and spin controls disabled.
    void ShowOnly(const std::vector<int> &edits, const std::vector<int> &buttons, const std::vector<int> &spins);

  private:
    Icon smallIcon, largeIcon;
    std::vector<ItemList *> lists;
    bool writingBack = false;
};
