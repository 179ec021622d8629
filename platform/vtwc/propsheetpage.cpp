/*
 * Joins a dialog object to the window that the property sheet makes for it. Describe stores the
 * object's address in the page record, and PageProc takes it back at WM_INITDIALOG, binds object
 * and window, and from then on hands every message to the object. DialogMessage then turns the
 * sheet's notifications into calls of the virtual operations, whose defaults accept.
 */
#include "platform/vtwc/propsheetpage.h"

#include "platform/vtwc/pendingexception.h"

PropSheetPage::PropSheetPage(HINSTANCE instance, const char *templateName) : DDialog(instance, templateName) {}

PropSheetPage::~PropSheetPage() = default;

void PropSheetPage::Describe(PROPSHEETPAGEA &record) {
    record.dwSize = sizeof(PROPSHEETPAGEA);
    record.dwFlags = PSP_DEFAULT;
    record.hInstance = Instance();
    record.pszTemplate = TemplateName();
    record.pfnDlgProc = PageProc;
    record.lParam = reinterpret_cast<LPARAM>(this);
}

LRESULT PropSheetPage::DialogMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_NOTIFY)
        return DDialog::DialogMessage(message, wParam, lParam);
    auto *header = reinterpret_cast<NMHDR *>(lParam);
    LRESULT answer;
    switch (header->code) {
    case PSN_SETACTIVE:
        answer = SetActive();
        break;
    case PSN_KILLACTIVE:
        answer = KillActive();
        break;
    case PSN_APPLY:
        answer = Apply();
        break;
    case PSN_RESET:
        answer = Reset();
        break;
    default:
        answer = Notify(header);
        break;
    }
    ::SetWindowLongPtrA(Handle(), DWLP_MSGRESULT, answer);
    // TRUE marks the notification as handled; the sheet then reads the answer from DWLP_MSGRESULT
    // and not from this return value.
    return TRUE;
}

LRESULT PropSheetPage::UnhandledException(UINT message, WPARAM wParam, LPARAM lParam) {
    DWindow::UnhandledException(message, wParam, lParam);
    if (Sheet())
        Sheet()->Abort();
    return FALSE;
}

LRESULT PropSheetPage::SetActive() { return 0; }
LRESULT PropSheetPage::KillActive() { return FALSE; }
LRESULT PropSheetPage::Apply() { return PSNRET_NOERROR; }
LRESULT PropSheetPage::Reset() { return 0; }
LRESULT PropSheetPage::Notify(NMHDR *) { return 0; }

INT_PTR CALLBACK PropSheetPage::PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto *page = dynamic_cast<PropSheetPage *>(FromHandle(window));
    if (!page) {
        // Messages that arrive before WM_INITDIALOG have no object yet and get the default
        // handling.
        if (message != WM_INITDIALOG || !lParam)
            return FALSE;
        // For a sheet's page, lParam points to the page record, not to the object; the object is
        // in the record's own lParam.
        auto *record = reinterpret_cast<const PROPSHEETPAGEA *>(lParam);
        page = reinterpret_cast<PropSheetPage *>(record->lParam);
        if (!page)
            return FALSE;
        page->Bind(window, false);
    }
    LRESULT result = page->ReceiveDialogMessage(message, wParam, lParam);
    // WM_NCDESTROY is the window's last message. The binding is looked up again because handling
    // the message may already have removed it.
    if (message == WM_NCDESTROY && FromHandle(window) == page) {
        page->Unbind();
        page->SetHandle(nullptr);
    }
    return result;
}
