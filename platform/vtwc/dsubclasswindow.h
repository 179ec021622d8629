#pragma once
// Attaches an object to an existing window (typically a system control) by replacing its window procedure, so
// that the object sees the window's messages first; DefaultProcessing hands them to the original procedure.
//
// Lifetime: create the object with new. When its window is destroyed, the library restores the procedure and
// deletes the object after WM_NCDESTROY. Deleting it earlier detaches it. One subclass object per window.
#include "platform/vtwc/dwindow.h"

#include <windows.h>

class DSubclassWindow : public DWindow {
  public:
    // `transparency` 0: the object also becomes the window's object for DWindow::FromHandle (when the window
    // has none). Nonzero (the usual mode 1): it stays invisible to FromHandle and only sees the messages.
    DSubclassWindow(HWND window, int transparency);
    ~DSubclassWindow() override;

    // 33: installs the subclass procedure; false when the window is not a window or already has a subclass
    // object. Run by the constructor.
    virtual bool Subclassing();
    // 34: gives the window its original procedure back (when no later subclass has replaced ours; otherwise
    // ours stays in the chain and forwards to the original). Run by the destructor and at WM_NCDESTROY.
    virtual bool Desubclassing();

    bool IsSubclassed() const { return subclassed; }
    int Transparency() const { return transparency; }

    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The subclass object of `window`, or null.
    static DSubclassWindow *SubclassFromHandle(HWND window);

  protected:
    // For objects whose owner keeps them (DSubclassDialog): the window's end detaches but does not delete.
    bool deleteWithWindow = true;

  private:
    int transparency;
    bool subclassed = false;
};
