/*
 * Replaces a window's procedure with SubclassProc and keeps two properties on the window: the
 * subclass object and the procedure found there before. Subclassing sets them up and copies the
 * earlier procedure into the object's fallback. SubclassProc looks the object up again for each
 * message and calls its ReceiveMessage, or forwards to the stored procedure when no object is
 * left.
 */
#include "platform/vtwc/dsubclasswindow.h"

namespace {
const char kSubclassObject[] = "Skyglass.DSubclassWindow";
// The original procedure, kept on the window while our procedure is installed so that it can still forward
// after its object is gone.
const char kOriginalProcedure[] = "Skyglass.DSubclassWindow.Original";
} // namespace

DSubclassWindow::DSubclassWindow(HWND window, int transparency) : DWindow(window, nullptr), transparency(transparency) {
    DSubclassWindow::Subclassing();
}

DSubclassWindow::~DSubclassWindow() { DSubclassWindow::Desubclassing(); }

DSubclassWindow *DSubclassWindow::SubclassFromHandle(HWND window) {
    return window ? static_cast<DSubclassWindow *>(GetPropA(window, kSubclassObject)) : nullptr;
}

bool DSubclassWindow::Subclassing() {
    HWND window = Handle();
    if (subclassed || !window || !::IsWindow(window) || SubclassFromHandle(window))
        return false;
    if (!SetPropA(window, kSubclassObject, this))
        return false;
    auto current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(window, GWLP_WNDPROC));
    if (current != SubclassProc) {
        SetPropA(window, kOriginalProcedure, reinterpret_cast<HANDLE>(current));
        ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc));
    }
    // Our procedure left installed by an earlier, detached object still knows the original.
    SetFallback(reinterpret_cast<WNDPROC>(GetPropA(window, kOriginalProcedure)));
    subclassed = true;
    // Bound without ownership: whether a subclass object dies with its window is decided by
    // deleteWithWindow in SubclassProc.
    if (transparency == 0 && !FromHandle(window))
        Bind(window, false);
    return true;
}

bool DSubclassWindow::Desubclassing() {
    if (!subclassed)
        return false;
    subclassed = false;
    Unbind();
    HWND window = Handle();
    if (!window || !::IsWindow(window))
        return false;
    if (SubclassFromHandle(window) == this)
        RemovePropA(window, kSubclassObject);
    // Only the topmost procedure can be taken out. With a later subclass above ours, restoring
    // here would cut that one off, so the stored original stays for SubclassProc's path without an
    // object.
    auto current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(window, GWLP_WNDPROC));
    if (current == SubclassProc && Fallback()) {
        ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Fallback()));
        RemovePropA(window, kOriginalProcedure);
    }
    return true;
}

LRESULT CALLBACK DSubclassWindow::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DSubclassWindow *object = SubclassFromHandle(window);
    if (!object) {
        auto original = reinterpret_cast<WNDPROC>(GetPropA(window, kOriginalProcedure));
        LRESULT result = original ? CallWindowProcA(original, window, message, wParam, lParam)
                                  : DefWindowProcA(window, message, wParam, lParam);
        if (message == WM_NCDESTROY)
            RemovePropA(window, kOriginalProcedure);
        return result;
    }
    LRESULT result = object->ReceiveMessage(message, wParam, lParam);
    // Looked up again because handling the message may have detached or deleted the object; the
    // pointer is compared before it is used.
    if (message == WM_NCDESTROY && SubclassFromHandle(window) == object) {
        object->Desubclassing();
        RemovePropA(window, kOriginalProcedure);
        object->SetHandle(nullptr);
        if (object->deleteWithWindow)
            delete object;
    }
    return result;
}
