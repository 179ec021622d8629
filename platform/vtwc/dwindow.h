#pragma once
// The base of every window object. A window is bound to its object at creation: each window class of the
// system has its own static procedure that answers the library's creation message and passes everything else
// to DWindow::WindowProc:
//
//   LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
//       if (m == DWM_CREATEOBJECT)
//           return (LRESULT)new MyWindow(h, w);
//       return DWindow::WindowProc(h, m, w, l);
//   }
//
// On WM_NCCREATE of a window without an object, WindowProc calls the class procedure with DWM_CREATEOBJECT and
// wParam = the CREATESTRUCT's lpCreateParams, binds the returned object to the window and hands it WM_NCCREATE.
// Messages before that (WM_GETMINMAXINFO) get DefWindowProcA. After the object has handled WM_NCDESTROY the
// library unbinds it and deletes it, so a derived destructor runs when its window is destroyed.
#include "foundation/windowport.h"

#include <windows.h>

// The library's private creation message.
constexpr UINT DWM_CREATEOBJECT = 1124;

class DWindow : public WindowPort {
  public:
    explicit DWindow(HWND window, WNDPROC fallback = DefWindowProcA);
    // A window has one object: copies would unbind it twice.
    DWindow(const DWindow&) = delete;
    DWindow& operator=(const DWindow&) = delete;
    // Unbinds the object from a window that is still alive (its messages then get DefWindowProcA).
    ~DWindow() override;

    // 29: HandleMessage inside a catch-all: an exception becomes UnhandledException's result.
    virtual LRESULT ReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // 30: the fall-back window procedure (0 when there is none).
    virtual LRESULT DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam);
    // 31: the object's own handling; by default DefaultProcessing.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // 32: called inside the catch block of ReceiveMessage. The library's handling stores the exception for the
    // message loop (first one wins, see pendingexception.h) and returns 0.
    virtual LRESULT UnhandledException(UINT message, WPARAM wParam, LPARAM lParam);

    // The window procedure of every bound window.
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The object bound to `window`, or null.
    static DWindow *FromHandle(HWND window);

    WNDPROC Fallback() const { return fallback; }

  protected:
    // Binding used by the dialog and subclass bases, whose objects exist before (or apart from) the window.
    // `deleteAtDestroy`: the library deletes the object after WM_NCDESTROY.
    void Bind(HWND window, bool deleteAtDestroy);
    void Unbind();
    void SetFallback(WNDPROC procedure) { fallback = procedure; }

  private:
    friend struct DWindowBinding;
    WNDPROC fallback;
    bool bound = false;
    bool deleteAtDestroy = false;
};
