#include "tabledialog/tablesdlg.h"

#include "appframe/vtapp/boxes.h"
#include "tabledialog/fieldtexts.h"
#include "tabledialog/tabledialog_ids.h"

TablesDlg::TablesDlg(HINSTANCE instance, const char *templateName) : DDialog(instance, templateName) {}

TablesDlg::~TablesDlg() = default;

LRESULT TablesDlg::InitDialog() {
    SIZE small = Icon::SmallSize(), large = Icon::LargeSize();
    // The window goes on using the handles after WM_SETICON returns, so the icons live in members,
    // not locals.
    smallIcon = Icon(Instance(), kProductIcon, small.cx, small.cy);
    largeIcon = Icon(Instance(), kProductIcon, large.cx, large.cy);
    if (smallIcon)
        Send(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon.Handle()));
    if (largeIcon)
        Send(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon.Handle()));
    return DDialog::InitDialog();
}

LRESULT TablesDlg::Command(int code, int id, HWND control) {
    if (id == kCmdDebug) {
        AppDebugBox("Debug command issued", 0, 0, Handle(), nullptr);
        return TRUE;
    }
    if (id == IDOK) {
        // Swallows an IDOK that comes while the button is disabled; a dialog without the button
        // lets it through.
        HWND ok = OkButton();
        if (ok && !::IsWindowEnabled(ok))
            return TRUE;
    }
    return DDialog::Command(code, id, control);
}

LRESULT TablesDlg::Ok() {
    HWND focus = GetFocus();
    for (ItemList *list : lists)
        if (focus && focus == list->Handle() && list->SelectedCount() > 0) {
            RowActivated(*list);
            return TRUE;
        }
    SetLastError(0);
    return EndDialog(IDOK);
}

LRESULT TablesDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        auto *header = reinterpret_cast<const NMHDR *>(lParam);
        // A registered list's notification ends here even when it activates nothing, so DDialog
        // does not see it.
        for (ItemList *list : lists)
            if (header && header->hwndFrom == list->Handle()) {
                if (list->Notify(header))
                    RowActivated(*list);
                return TRUE;
            }
    }
    return DDialog::HandleMessage(message, wParam, lParam);
}

void TablesDlg::RowActivated(ItemList &) {}

bool TablesDlg::ReadNumber(int id, uint32_t &value) {
    if (writingBack)
        return false;
    // Read here rather than with GetDlgItemInt, which under Wine takes "-5" as 4294967291.
    char text[32] = "";
    uint32_t number = 0;
    const bool fits = GetDlgItemTextA(Handle(), id, text, sizeof text) < static_cast<int>(sizeof text) - 1;
    if (!fits || !ParseUnsignedText(text, number)) {
        writingBack = true; // the write-back's own change notification must not read again
        SetDlgItemInt(Handle(), id, value, FALSE);
        writingBack = false;
        MessageBeep(0);
        return false;
    }
    value = number;
    return true;
}

void TablesDlg::ShowOnly(const std::vector<int> &edits, const std::vector<int> &buttons,
                         const std::vector<int> &spins) {
    for (int id : edits)
        SendItem(id, EM_SETREADONLY, TRUE);
    for (int id : buttons)
        ::EnableWindow(Item(id), FALSE);
    for (int id : spins)
        ::EnableWindow(Item(id), FALSE);
}
