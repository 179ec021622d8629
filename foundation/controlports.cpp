/*
 * Binds ports to a dialog's controls by id and turns their calls into window messages. A control
 * missing at construction can be picked up later through the owner by Resolve, whose answer is
 * stored as the handle.
 */
#include "foundation/controlports.h"

ControlPort::ControlPort(HWND dialog, int id, WindowPort *owner)
    : WindowPort(dialog ? GetDlgItem(dialog, id) : nullptr), owner(owner), id(id) {}

ControlPort::ControlPort(HWND control) : WindowPort(control), owner(nullptr), id(0) {
    if (control)
        id = ::GetWindowLongA(control, GWL_ID);
}

HWND ControlPort::Resolve() {
    // A failed lookup leaves the handle null, so the next call asks again.
    if (!Handle() && owner)
        SetHandle(owner->Item(id));
    return Handle();
}

int ControlPort::Id() const {
    if (Handle())
        return ::GetWindowLongA(Handle(), GWL_ID);
    return id;
}

bool ButtonPort::IsChecked() { return Send(BM_GETCHECK) == BST_CHECKED; }

void ButtonPort::SetCheck(bool checked) { Send(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED); }

void EditPort::GetSelection(int &start, int &end) {
    DWORD first = 0, last = 0;
    // The pointers receive full 32-bit positions, whereas the message's return value has only 16
    // bits for each.
    if (Handle())
        Send(EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
    start = static_cast<int>(first);
    end = static_cast<int>(last);
}

void EditPort::SetSelection(int start, int end) { Send(EM_SETSEL, start, end); }

void EditPort::SetFont(HFONT font) { Send(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE); }

char *EditPort::NewText() {
    int length = TextLength();
    // A negative length counts as empty, which still yields a buffer of one terminator.
    if (length < 0)
        length = 0;
    char *text = new char[length + 1];
    text[0] = 0;
    int copied = GetText(text, length + 1);
    // The text may have shrunk between the two calls; never leave it unterminated.
    text[copied >= 0 && copied <= length ? copied : 0] = 0;
    return text;
}
