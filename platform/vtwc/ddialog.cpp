/*
 * Connects a dialog object to its window and routes the dialog manager's messages to virtual
 * handlers. Execute and Create pass the object as the creation parameter; DialogProc binds it at
 * WM_INITDIALOG and from then on finds it by handle. Messages run through ReceiveDialogMessage and
 * DialogMessage to the handlers. An exception must not cross the system's callback, so it is
 * stored and thrown again once the dialog call has returned.
 */
#include "platform/vtwc/ddialog.h"

#include "platform/vtwc/pendingexception.h"

#include <cstring>

DDialog::DDialog(HINSTANCE instance, const char *name) : DWindow(nullptr, nullptr), instance(instance) {
    // A resource number is not a readable address, so it is kept as it is and never measured or
    // copied.
    if (IS_INTRESOURCE(name)) {
        templateName = name;
    } else {
        nameCopy = new char[std::strlen(name) + 1];
        std::strcpy(nameCopy, name);
        templateName = nameCopy;
    }
}

DDialog::~DDialog() {
    HWND window = Handle();
    if (window && ::IsWindow(window) && FromHandle(window) == this) {
        // Unbind first: the window's last messages must not reach an object that is being destroyed.
        Unbind();
        // A modal window is left to DialogBoxParamA, which destroys it itself.
        if (!modal)
            DestroyWindow(window);
    }
    delete[] nameCopy;
}

LRESULT DDialog::DefaultProcessing(UINT, WPARAM, LPARAM) { return FALSE; }

LRESULT DDialog::UnhandledException(UINT message, WPARAM wParam, LPARAM lParam) {
    DWindow::UnhandledException(message, wParam, lParam);
    if (modal && Handle())
        ::EndDialog(Handle(), -1);
    return FALSE;
}

INT_PTR DDialog::Execute(HWND owner) {
    // Set before the call because a handler may already call EndDialog during WM_INITDIALOG, and
    // that branches on this flag.
    modal = true;
    INT_PTR result = DialogBoxParamA(instance, templateName, owner, DialogProc, reinterpret_cast<LPARAM>(this));
    modal = false;
    // Comes after the flag is cleared, so a throw does not leave the object marked modal.
    RethrowPendingException();
    return result;
}

HWND DDialog::Create(HWND owner) {
    modal = false;
    HWND window = CreateDialogParamA(instance, templateName, owner, DialogProc, reinterpret_cast<LPARAM>(this));
    RethrowPendingException();
    return window;
}

LRESULT DDialog::ReceiveDialogMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return DialogMessage(message, wParam, lParam);
    } catch (...) {
        // UnhandledException is virtual and may throw as well; this second guard stores that
        // exception too.
        try {
            return UnhandledException(message, wParam, lParam);
        } catch (...) {
            StorePendingException(std::current_exception());
            return FALSE;
        }
    }
}

LRESULT DDialog::DialogMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return InitDialog();
    case WM_COMMAND:
        return Command(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_ACTIVATE:
        return Activation(LOWORD(wParam) != WA_INACTIVE);
    default:
        return HandleMessage(message, wParam, lParam);
    }
}

LRESULT DDialog::InitDialog() { return TRUE; }

LRESULT DDialog::EndDialog(INT_PTR result) {
    if (!Handle())
        return FALSE;
    // The modal call only marks the dialog to end after the handler returns, while DestroyWindow
    // takes the window down before it returns.
    if (modal)
        ::EndDialog(Handle(), result);
    else
        DestroyWindow(Handle());
    return TRUE;
}

LRESULT DDialog::Command(int, int id, HWND) {
    if (id == IDOK)
        return Ok();
    if (id == IDCANCEL)
        return Cancel();
    return FALSE;
}

LRESULT DDialog::Ok() { return EndDialog(IDOK); }
LRESULT DDialog::Cancel() { return EndDialog(IDCANCEL); }
LRESULT DDialog::Activation(bool) { return FALSE; }

INT_PTR CALLBACK DDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto *dialog = dynamic_cast<DDialog *>(FromHandle(window));
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no object and are answered
    // FALSE.
    if (!dialog) {
        if (message != WM_INITDIALOG || !lParam)
            return FALSE;
        dialog = reinterpret_cast<DDialog *>(lParam);
        dialog->Bind(window, false);
    }
    LRESULT result = dialog->ReceiveDialogMessage(message, wParam, lParam);
    // Done after dispatch so that handlers still see the last message. Clearing the handle lets
    // the same object be created again and makes a later EndDialog return FALSE.
    if (message == WM_NCDESTROY && FromHandle(window) == dialog) {
        dialog->Unbind();
        dialog->SetHandle(nullptr);
    }
    return result;
}
