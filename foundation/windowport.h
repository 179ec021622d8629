#pragma once
// A non-owning window handle with the common window operations. It is the first base of every window object,
// so its operations occupy virtual slots 1 to 28, in this order. Each applies the Windows function named beside
// it to the wrapped handle and returns its result; on a null or dead handle they fail as that function does.
#include <windows.h>

class WindowPort {
  public:
    explicit WindowPort(HWND window = nullptr) : window(window) {}
    WindowPort(const WindowPort &) = default;
    WindowPort &operator=(const WindowPort &) = default;
    // Never destroys the window.
    virtual ~WindowPort();

    virtual HWND Handle() const;                                                          // 1
    virtual DWORD SetClassLong(int index, LONG value);                                    // 2  SetClassLongA
    virtual DWORD GetClassLong(int index) const;                                          // 3  GetClassLongA
    virtual LONG SetWindowLong(int index, LONG value);                                    // 4  SetWindowLongA
    virtual LONG GetWindowLong(int index) const;                                          // 5  GetWindowLongA
    virtual LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);             // 6 SendMessageA
    virtual LRESULT SendItem(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0); // 7 SendDlgItemMessageA
    virtual bool Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);                // 8  PostMessageA
    virtual bool Destroy();                                                               // 9  DestroyWindow
    virtual HWND SetParent(HWND parent);                                                  // 10 SetParent
    virtual HWND Parent() const;                                                          // 11 GetParent
    virtual HWND Item(int id) const;                                                      // 12 GetDlgItem
    virtual bool Enable(bool enable);                      // 13 EnableWindow (true: was disabled)
    virtual bool IsEnabled() const;                        // 14 IsWindowEnabled
    virtual bool Show(int command);                        // 15 ShowWindow (true: was visible)
    virtual bool IsVisible() const;                        // 16 IsWindowVisible
    virtual bool SetText(const char *text);                // 17 SetWindowTextA
    virtual int GetText(char *buffer, int capacity) const; // 18 GetWindowTextA
    virtual int TextLength() const;                        // 19 GetWindowTextLengthA
    virtual bool SetMenu(HMENU menu);                      // 20 SetMenu
    virtual HMENU Menu() const;                            // 21 GetMenu
    virtual HWND Focus();                                  // 22 SetFocus (the previous focus)
    virtual bool Place(int x, int y, int width, int height, bool repaint = true); // 23 MoveWindow
    virtual bool Update();                                                        // 24 UpdateWindow
    virtual bool ClientRect(RECT &rect) const;                                    // 25 GetClientRect
    virtual bool WindowRect(RECT &rect) const;                                    // 26 GetWindowRect
    virtual bool ScreenToClient(POINT &point) const;                              // 27 ScreenToClient
    virtual bool ClientToScreen(POINT &point) const;                              // 28 ClientToScreen

    // Shows without activation (SW_SHOWNA) or hides (SW_HIDE).
    bool Show(bool show) { return Show(show ? SW_SHOWNA : SW_HIDE); }
    bool IsWindow() const { return window && ::IsWindow(window); }

  protected:
    void SetHandle(HWND handle) { window = handle; }

  private:
    HWND window;
};
