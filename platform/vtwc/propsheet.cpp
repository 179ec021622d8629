/*
 * Runs a property sheet and subclasses its frame while it is open. Execute has each page fill its
 * record, leaves itself in a thread-local and calls PropertySheetA. SheetCallback picks the object
 * up and attaches it to the new frame, after which the frame's commands reach Command, with IDOK
 * going through Ok. Once the sheet has closed, Execute detaches, rethrows a pending exception and
 * returns IDOK, IDCANCEL or -1.
 */
#include "platform/vtwc/propsheet.h"

#include "platform/vtwc/pendingexception.h"

#include <commctrl.h>

namespace {
// The sheet being created: the system's creation callback carries no object.
thread_local PropSheet *creating = nullptr;
} // namespace

PropSheet::Page::~Page() = default;

PropSheet::PropSheet(HINSTANCE instance, const char *caption) : instance(instance), caption(caption ? caption : "") {}

PropSheet::~PropSheet() = default;

void PropSheet::AddPage(Page *page) {
    page->sheet = this;
    pages.push_back(page);
}

int CALLBACK PropSheet::SheetCallback(HWND window, UINT message, LPARAM) {
    if (message == PSCB_INITIALIZED && creating) {
        PropSheet *sheet = creating;
        // Taken once, so that another sheet opened later on this thread is not attached to this
        // object.
        creating = nullptr;
        sheet->Attach(window);
        sheet->Initialized();
    }
    return 0;
}

INT_PTR PropSheet::Execute(HWND owner) {
    std::vector<PROPSHEETPAGEA> records(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        records[i] = PROPSHEETPAGEA();
        records[i].dwSize = sizeof(PROPSHEETPAGEA);
        pages[i]->Describe(records[i]);
    }
    PROPSHEETHEADERA header = {};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK | PSH_NOCONTEXTHELP;
    header.hwndParent = owner;
    header.hInstance = instance;
    header.pszCaption = caption.c_str();
    header.nPages = static_cast<UINT>(records.size());
    header.ppsp = records.data();
    header.pfnCallback = SheetCallback;
    closedWithOk = false;
    creating = this;
    INT_PTR result = PropertySheetA(&header);
    // Cleared again for the case that the sheet failed before its callback ran.
    creating = nullptr;
    Desubclassing();
    SetHandle(nullptr);
    // Comes after the detaching, so the object is already reset if an exception leaves here.
    RethrowPendingException();
    if (result < 0)
        return -1;
    return closedWithOk ? IDOK : IDCANCEL;
}

void PropSheet::Initialized() {}

LRESULT PropSheet::Ok() {
    HWND ok = OkButton();
    // A command can arrive while the button is disabled; it is dropped and the sheet stays open.
    if (ok && !IsWindowEnabled(ok))
        return 0;
    closedWithOk = true;
    return DSubclassDialog::Command(BN_CLICKED, IDOK, ok);
}

LRESULT PropSheet::Command(int code, int id, HWND control) {
    if (id == IDOK)
        return Ok();
    return DSubclassDialog::Command(code, id, control);
}

HWND PropSheet::OkButton() const { return Handle() ? GetDlgItem(Handle(), IDOK) : nullptr; }

PropSheet::Page *PropSheet::ActivePage() const {
    if (!Handle())
        return nullptr;
    HWND current = reinterpret_cast<HWND>(::SendMessageA(Handle(), PSM_GETCURRENTPAGEHWND, 0, 0));
    for (Page *page : pages)
        if (current && page->PageWindow() == current)
            return page;
    return nullptr;
}

void PropSheet::Abort() {
    // Posted, not sent, so the sheet closes only after the handler that called Abort has returned
    // to the message loop.
    if (Handle())
        ::PostMessageA(Handle(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}
