#include "foundation/windowport.h"

WindowPort::~WindowPort() { window = nullptr; }

HWND WindowPort::Handle() const { return window; }
DWORD WindowPort::SetClassLong(int index, LONG value) { return ::SetClassLongA(window, index, value); }
DWORD WindowPort::GetClassLong(int index) const { return ::GetClassLongA(window, index); }
LONG WindowPort::SetWindowLong(int index, LONG value) { return ::SetWindowLongA(window, index, value); }
LONG WindowPort::GetWindowLong(int index) const { return ::GetWindowLongA(window, index); }

LRESULT WindowPort::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    // SendMessageA(NULL, ...) would be harmless too, but a null handle must never become a broadcast.
    return window ? SendMessageA(window, message, wParam, lParam) : 0;
}

LRESULT WindowPort::SendItem(int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return window ? SendDlgItemMessageA(window, id, message, wParam, lParam) : 0;
}

bool WindowPort::Post(UINT message, WPARAM wParam, LPARAM lParam) {
    // PostMessageA(NULL, ...) posts to the calling thread; a port without a window posts nothing.
    return window && PostMessageA(window, message, wParam, lParam);
}

bool WindowPort::Destroy() { return window && DestroyWindow(window); }
HWND WindowPort::SetParent(HWND parent) { return window ? ::SetParent(window, parent) : nullptr; }
HWND WindowPort::Parent() const { return GetParent(window); }
HWND WindowPort::Item(int id) const { return window ? GetDlgItem(window, id) : nullptr; }
bool WindowPort::Enable(bool enable) { return EnableWindow(window, enable); }
bool WindowPort::IsEnabled() const { return IsWindowEnabled(window); }
bool WindowPort::Show(int command) { return window && ShowWindow(window, command); }
bool WindowPort::IsVisible() const { return IsWindowVisible(window); }
bool WindowPort::SetText(const char *text) { return SetWindowTextA(window, text); }

int WindowPort::GetText(char *buffer, int capacity) const {
    if (buffer && capacity > 0)
        buffer[0] = 0;
    // Checked here: GetWindowTextA on a null window is not reliable about failing under every system.
    return window ? GetWindowTextA(window, buffer, capacity) : 0;
}

int WindowPort::TextLength() const { return GetWindowTextLengthA(window); }
bool WindowPort::SetMenu(HMENU menu) { return ::SetMenu(window, menu); }
HMENU WindowPort::Menu() const { return GetMenu(window); }
// SetFocus(NULL) would take the focus away from every window: a port without a window changes nothing.
HWND WindowPort::Focus() { return window ? SetFocus(window) : nullptr; }

bool WindowPort::Place(int x, int y, int width, int height, bool repaint) {
    return MoveWindow(window, x, y, width, height, repaint);
}

bool WindowPort::Update() { return window && UpdateWindow(window); }

bool WindowPort::ClientRect(RECT &rect) const {
    if (GetClientRect(window, &rect))
        return true;
    SetRectEmpty(&rect);
    return false;
}

bool WindowPort::WindowRect(RECT &rect) const {
    if (GetWindowRect(window, &rect))
        return true;
    SetRectEmpty(&rect);
    return false;
}

bool WindowPort::ScreenToClient(POINT &point) const { return ::ScreenToClient(window, &point); }
bool WindowPort::ClientToScreen(POINT &point) const { return ::ClientToScreen(window, &point); }
