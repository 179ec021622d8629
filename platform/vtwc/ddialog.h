#pragma once
// The base of the system's dialogs, built from a module instance and a dialog template name. The object exists
// before its window: Execute or Create binds the window to it at WM_INITDIALOG, and the window's end unbinds it
// (the object is never deleted by the library; its owner keeps it). Destroying the object of a modeless dialog
// whose window still exists destroys the window.
#include "platform/vtwc/dwindow.h"

#include <windows.h>

class DDialog : public DWindow {
  public:
    // `templateName` may be a MAKEINTRESOURCE value; a string is copied.
    DDialog(HINSTANCE instance, const char *templateName);
    ~DDialog() override;

    // Dialogs have no fall-back procedure: an unhandled message answers FALSE to the dialog manager.
    LRESULT DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Stores the exception like DWindow's and ends a modal dialog with -1, so that Execute rethrows it promptly.
    LRESULT UnhandledException(UINT message, WPARAM wParam, LPARAM lParam) override;

    // 33: runs the dialog modally (DialogBoxParamA) and returns EndDialog's result, -1 when the dialog could
    // not be created. A stored exception from the dialog's handlers is rethrown after it ends.
    virtual INT_PTR Execute(HWND owner = nullptr);
    // 34: creates the dialog modelessly (CreateDialogParamA); the window or null. Rethrows a stored exception.
    virtual HWND Create(HWND owner);
    // 35: DialogMessage inside a catch-all; its result goes back to the dialog manager.
    virtual LRESULT ReceiveDialogMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // 36: dispatches WM_INITDIALOG to InitDialog, WM_COMMAND to Command (code, id, control), WM_ACTIVATE to
    // Activation, everything else to HandleMessage. TRUE means handled.
    virtual LRESULT DialogMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // 37: TRUE lets the dialog manager set the focus.
    virtual LRESULT InitDialog();
    // 38: ends a modal dialog with `result` (::EndDialog); destroys a modeless one.
    virtual LRESULT EndDialog(INT_PTR result);
    // 39: IDOK goes to Ok, IDCANCEL to Cancel; other commands are not handled (FALSE).
    virtual LRESULT Command(int code, int id, HWND control);
    // 40, 41: EndDialog(IDOK), EndDialog(IDCANCEL).
    virtual LRESULT Ok();
    virtual LRESULT Cancel();
    // 42: WM_ACTIVATE; not handled (FALSE).
    virtual LRESULT Activation(bool active);

    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE Instance() const { return instance; }
    const char *TemplateName() const { return templateName; }
    bool IsModal() const { return modal; }

  private:
    HINSTANCE instance;
    const char *templateName;
    char *nameCopy = nullptr;
    bool modal = false;
};
