/*
 * Turns raw window messages into calls of virtual operations with unpacked arguments.
 * ReceiveMessage applies the two options first and passes on what it does not answer;
 * HandleMessage then picks the operation. Apart from Paint, the base operations pack their
 * arguments back and call DefaultProcessing, so an override that wants the standard behaviour
 * calls the base version.
 */
#include "platform/vtwc/dcontrol.h"

namespace {
// Ends the paint even when Paint throws.
class PaintScope {
  public:
    // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT,
    // even to a control that draws nothing.
    explicit PaintScope(HWND window) : window(window) { BeginPaint(window, &paint); }
    ~PaintScope() { EndPaint(window, &paint); }
    PAINTSTRUCT paint{};

  private:
    HWND window;
};
} // namespace

DControl::DControl(HWND window) : DWindow(window, DefWindowProcA) {
    if (window)
        ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DWindow::WindowProc));
}

WNDCLASSEXA DControl::GetWndClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DWindow::WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    return wc;
}

void DControl::SetOption(int option, int value) {
    // Any nonzero value is kept as true, so setting 5 reads back as 1 from GetOption.
    if (option == WantAllKeys)
        wantAllKeys = value != 0;
    else if (option == FocusOnClick)
        focusOnClick = value != 0;
}

int DControl::GetOption(int option) const {
    if (option == WantAllKeys)
        return wantAllKeys;
    if (option == FocusOnClick)
        return focusOnClick;
    return 0;
}

LRESULT DControl::ReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Answered here, so HandleMessage does not see WM_GETDLGCODE while the option is on.
    if (message == WM_GETDLGCODE && wantAllKeys)
        return DLGC_WANTALLKEYS;
    // The focus changes before the button message is handled, and the message still goes on to the
    // handler. The GetFocus test skips the call when the window already has the focus.
    if (focusOnClick && (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) &&
        GetFocus() != Handle())
        ::SetFocus(Handle());
    return DWindow::ReceiveMessage(message, wParam, lParam);
}

LRESULT DControl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PaintScope scope(Handle());
        return Paint(scope.paint.rcPaint, scope.paint);
    }
    case WM_WINDOWPOSCHANGED:
        return WindowPosChanged(reinterpret_cast<WINDOWPOS *>(lParam));
    case WM_VSCROLL:
        // The position is taken as a signed 16-bit number: a high word of 0xFFFF arrives as -1.
        // VScroll packs it back into the same bits.
        return VScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), reinterpret_cast<HWND>(lParam));
    case WM_HSCROLL:
        return HScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), reinterpret_cast<HWND>(lParam));
    case WM_KEYDOWN:
        return KeyDown(static_cast<int>(wParam), lParam);
    case WM_COMMAND:
        return Command(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SETCURSOR:
        // Hit-test codes can be negative, so the low word is sign-extended: 0xFFFE becomes -2,
        // which is HTERROR.
        return SetCursor(reinterpret_cast<HWND>(wParam), static_cast<short>(LOWORD(lParam)), HIWORD(lParam));
    default:
        return DWindow::HandleMessage(message, wParam, lParam);
    }
}

LRESULT DControl::Paint(RECT &, PAINTSTRUCT &) { return 0; }

// Default processing of this message is what sends WM_SIZE and WM_MOVE; an override that skips it
// stops both.
LRESULT DControl::WindowPosChanged(WINDOWPOS *position) {
    return DefaultProcessing(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(position));
}

LRESULT DControl::VScroll(int code, int position, HWND bar) {
    return DefaultProcessing(WM_VSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(bar));
}

LRESULT DControl::HScroll(int code, int position, HWND bar) {
    return DefaultProcessing(WM_HSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(bar));
}

LRESULT DControl::KeyDown(int key, LPARAM flags) { return DefaultProcessing(WM_KEYDOWN, key, flags); }

LRESULT DControl::Command(int code, int id, HWND control) {
    // The identifier belongs in the low word and the code in the high word, the reverse of the
    // parameter order.
    return DefaultProcessing(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

LRESULT DControl::SetCursor(HWND window, int hitTest, int mouseMessage) {
    return DefaultProcessing(WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(hitTest, mouseMessage));
}
