/*
 * Connects window messages to C++ objects through a window property that holds the object's
 * pointer. WindowProc finds the object, or has one made and bound at WM_NCCREATE, then calls
 * ReceiveMessage, which runs HandleMessage and stops exceptions from leaving. What an object
 * doesn't handle ends in DefaultProcessing and its fallback procedure. At WM_NCDESTROY the object
 * is unbound and, if the binding owns it, deleted.
 */
#include "platform/vtwc/dwindow.h"

#include "platform/vtwc/pendingexception.h"

namespace {
const char kObjectProperty[] = "Skyglass.DWindow";

// Asks the class procedure of `window` for its object. The procedure is called directly, not through
// SendMessage, so that an exception thrown by a constructor is caught here before it reaches the system's frames.
DWindow *CreateObject(HWND window, LPARAM createStruct, bool &failed) {
    failed = false;
    auto procedure = reinterpret_cast<WNDPROC>(::GetClassLongPtrA(window, GCLP_WNDPROC));
    // A class registered directly with WindowProc has no procedure of its own to answer
    // DWM_CREATEOBJECT, so there is no object to ask for.
    if (!procedure || procedure == DWindow::WindowProc)
        return nullptr;
    auto cs = reinterpret_cast<const CREATESTRUCTA *>(createStruct);
    WPARAM parameter = cs ? reinterpret_cast<WPARAM>(cs->lpCreateParams) : 0;
    try {
        if (IsWindowUnicode(window)) // the class procedure may be a conversion thunk
            return reinterpret_cast<DWindow *>(CallWindowProcA(procedure, window, DWM_CREATEOBJECT, parameter, 0));
        return reinterpret_cast<DWindow *>(procedure(window, DWM_CREATEOBJECT, parameter, 0));
    } catch (...) {
        StorePendingException(std::current_exception());
        failed = true;
        return nullptr;
    }
}
} // namespace

DWindow::DWindow(HWND window, WNDPROC fallback) : WindowPort(window), fallback(fallback) {}

DWindow::~DWindow() { Unbind(); }

LRESULT DWindow::ReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return HandleMessage(message, wParam, lParam);
    } catch (...) {
        // An override of UnhandledException may throw as well; this inner catch keeps that
        // exception from leaving the window procedure.
        try {
            return UnhandledException(message, wParam, lParam);
        } catch (...) {
            StorePendingException(std::current_exception());
            return 0;
        }
    }
}

LRESULT DWindow::DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!fallback)
        return 0;
    if (fallback == DefWindowProcA)
        return DefWindowProcA(Handle(), message, wParam, lParam);
    return CallWindowProcA(fallback, Handle(), message, wParam, lParam);
}

LRESULT DWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultProcessing(message, wParam, lParam);
}

LRESULT DWindow::UnhandledException(UINT, WPARAM, LPARAM) {
    StorePendingException(std::current_exception());
    return 0;
}

DWindow *DWindow::FromHandle(HWND window) {
    return window ? static_cast<DWindow *>(GetPropA(window, kObjectProperty)) : nullptr;
}

void DWindow::Bind(HWND window, bool deleteWithWindow) {
    // Runs before SetHandle, because Unbind needs the old handle to find the property it removes.
    Unbind();
    SetHandle(window);
    if (window && SetPropA(window, kObjectProperty, this)) {
        bound = true;
        deleteAtDestroy = deleteWithWindow;
    }
}

void DWindow::Unbind() {
    // The property is removed only while it still names this object, so another object's binding
    // survives.
    if (bound && Handle() && GetPropA(Handle(), kObjectProperty) == this)
        RemovePropA(Handle(), kObjectProperty);
    bound = false;
    deleteAtDestroy = false;
}

LRESULT CALLBACK DWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWindow *object = FromHandle(window);
    if (!object) {
        if (message != WM_NCCREATE)
            return DefWindowProcA(window, message, wParam, lParam);
        bool failed = false;
        object = CreateObject(window, lParam, failed);
        if (failed)
            return FALSE; // the window is not created; the loop rethrows the exception
        if (!object)
            return DefWindowProcA(window, message, wParam, lParam);
        object->Bind(window, true);
        // SetPropA can fail. Later messages could not find such an object, and nothing would
        // delete it at WM_NCDESTROY, so it is deleted here and the creation fails.
        if (!object->bound) {
            delete object;
            return FALSE;
        }
    }
    LRESULT result = object->ReceiveMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY && FromHandle(window) == object) {
        // Read before Unbind, which resets the flag.
        bool owned = object->deleteAtDestroy;
        object->Unbind();
        object->SetHandle(nullptr);
        if (owned)
            delete object;
    }
    return result;
}
