/*
 * Registers the view's window class and makes a new window of that class create its own
 * ThreeDView.
 */
#include "view/viewclass.h"

#include "foundation/winclassregistrar.h"
#include "view/threedview.h"

namespace {
HCURSOR waitCursor = nullptr;

LRESULT CALLBACK ViewClassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // The object is cast to its DWindow base before it becomes an integer, because an LRESULT
    // carries no type to adjust the pointer by later.
    if (m == DWM_CREATEOBJECT)
        return reinterpret_cast<LRESULT>(static_cast<DWindow*>(new ThreeDView(h, w)));
    return DWindow::WindowProc(h, m, w, l);
}

WNDCLASSEXA ViewClass() {
    WNDCLASSEXA wc = DControl::GetWndClass();
    wc.style |= CS_HREDRAW | CS_VREDRAW;
    wc.hCursor = LoadCursorA(nullptr, IDC_CROSS);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpfnWndProc = ViewClassProc;
    return wc;
}
} // namespace

bool RegisterViewWindowClass() {
    static WinClassRegistrar registrar("3DPOINTS", ViewClass());
    if (!waitCursor)
        waitCursor = LoadCursorA(nullptr, IDC_WAIT);
    return registrar.Atom() != 0;
}

HCURSOR ViewWaitCursor() { return waitCursor; }
