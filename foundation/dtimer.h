#pragma once
// A window timer for the object's lifetime. Owners keep timers in ptr<DTimer>, so that assigning null or a new
// timer stops the old one.
//
// Assigning a new timer constructs it before the old one is destroyed. When both have the same window and id,
// SetTimer has already replaced the old timer by the new one, so the old object's destructor must not kill it:
// a timer is only killed by the object that started it last.
#include <windows.h>

class DTimer {
  public:
    // SetTimer(window, id, interval); this object becomes the owner of (window, id).
    DTimer(HWND window, UINT_PTR id, UINT interval);
    DTimer(const DTimer &) = delete;
    DTimer &operator=(const DTimer &) = delete;
    // KillTimer(window, id), unless a later DTimer has taken (window, id) over.
    ~DTimer();

    HWND Window() const { return window; }
    UINT_PTR Id() const { return id; }
    UINT Interval() const { return interval; }

  private:
    HWND window;
    UINT_PTR id;
    UINT interval;
};
