#pragma once
// Ports on the controls of a dialog. A port never owns its control.
#include "foundation/windowport.h"

#include <commctrl.h>
#include <windows.h>

class ControlPort : public WindowPort {
  public:
    // The dialog's item `id` (null when the dialog lacks it). `owner` may be null; when it is known, Resolve asks
    // it again for an item that was missing.
    ControlPort(HWND dialog, int id, WindowPort *owner = nullptr);
    // An existing control: no owner, the id read from the window.
    explicit ControlPort(HWND control);

    // 29: the handle; when it is null and an owner is known, asks the owner for its item with the stored id and
    // keeps the answer.
    virtual HWND Resolve();
    // 30: GWL_ID of the window when there is one, otherwise the stored id.
    virtual int Id() const;

    WindowPort *Owner() const { return owner; }

  private:
    WindowPort *owner;
    int id;
};

class ButtonPort : public ControlPort {
  public:
    using ControlPort::ControlPort;
    // BM_GETCHECK equals BST_CHECKED.
    bool IsChecked();
    // BM_SETCHECK with BST_CHECKED or BST_UNCHECKED.
    void SetCheck(bool checked);
};

class CheckBoxPort : public ButtonPort {
  public:
    using ButtonPort::ButtonPort;
};

class EditPort : public ControlPort {
  public:
    using ControlPort::ControlPort;
    // EM_GETSEL: the selection's start and end (both 0 without a window).
    void GetSelection(int &start, int &end);
    // EM_SETSEL.
    void SetSelection(int start, int end);
    // WM_SETFONT without redrawing.
    void SetFont(HFONT font);
    // The whole text in a new[] buffer of length + 1 characters, always terminated; the caller takes it over.
    char *NewText();
};

class UpDownPort : public ControlPort {
  public:
    using ControlPort::ControlPort;
    // The largest value an up-down control accepts.
    static constexpr int MaxValue = UD_MAXVAL;
};
