#pragma once
// A page of a PropSheet: a dialog made from a template of the page's module, created by the sheet. The page
// object exists before its window and is kept by its owner; the sheet's notifications arrive at their own
// operations, every other notification at Notify.
#include "platform/vtwc/ddialog.h"
#include "platform/vtwc/propsheet.h"

#include <commctrl.h>
#include <windows.h>

class PropSheetPage : public DDialog, public PropSheet::Page {
  public:
    PropSheetPage(HINSTANCE instance, const char *templateName);
    ~PropSheetPage() override;

    void Describe(PROPSHEETPAGEA &record) override;
    HWND PageWindow() const override { return Handle(); }

    // WM_NOTIFY: the sheet's PSN_ codes to the operations below, the rest to Notify; the answer goes back
    // through DWLP_MSGRESULT.
    LRESULT DialogMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // An exception that escaped a handler is kept for the sheet's Execute, and the sheet is closed.
    LRESULT UnhandledException(UINT message, WPARAM wParam, LPARAM lParam) override;

    // 43: the page becomes the active one; 0 accepts.
    virtual LRESULT SetActive();
    // 44: the page stops being the active one; FALSE lets it go.
    virtual LRESULT KillActive();
    // 45: the sheet was closed with OK; PSNRET_NOERROR.
    virtual LRESULT Apply();
    // 46: the sheet was cancelled.
    virtual LRESULT Reset();
    // 47: any other notification (from the page's controls); 0.
    virtual LRESULT Notify(NMHDR *header);

    static INT_PTR CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};
