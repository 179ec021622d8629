#pragma once
// Drives this thread's modal dialogs from inside their own message loops, as a user would: a thread timer looks
// for the dialog on top (the enabled one of this thread) and, when its caption is the one the next step waits
// for, runs that step. Steps act through posted commands, so a step that opens a dialog returns at once and the
// next step meets the new dialog on a later tick.
#include <functional>
#include <string>
#include <vector>
#include <windows.h>

class SheetDriver {
  public:
    using Step = std::function<void(HWND)>;
    SheetDriver();
    ~SheetDriver();
    SheetDriver(const SheetDriver &) = delete;
    SheetDriver &operator=(const SheetDriver &) = delete;

    // The next step, run on the dialog captioned `caption`.
    SheetDriver &On(const char *caption, Step step);
    bool Finished() const { return next >= steps.size(); }
    // What went wrong: a disabled button clicked, a dialog that never came.
    std::vector<std::string> failures;

    // Helpers for steps; controls are found among all the dialog's descendants (pages, panes).
    static HWND Control(HWND dialog, int id);
    void Click(HWND dialog, int id);  // posts the button's command; fails when it is disabled or hidden
    void Toggle(HWND dialog, int id); // clicks a check box or radio button (sent: its state changes now)
    static void Type(HWND dialog, int id, const char *text);
    static std::string Text(HWND dialog, int id);
    static bool Enabled(HWND dialog, int id);
    static bool Checked(HWND dialog, int id);
    // List rows: select exactly these; the row's text in a column; the row count.
    static void SelectRows(HWND dialog, int list, const std::vector<int> &rows);
    static std::string RowText(HWND dialog, int list, int row, int column);
    static int Rows(HWND dialog, int list);
    // The sheet's active page window.
    static HWND Page(HWND sheet);
    // Brings the page `index` to the front.
    static void ShowPage(HWND sheet, int index);

  private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    void Run();
    struct Pending {
        std::string caption;
        Step step;
    };
    std::vector<Pending> steps;
    size_t next = 0;
    UINT_PTR timer = 0;
    DWORD started = 0;
    bool running = false;
};

// The top-level dialog of this thread that takes input now (null when none).
HWND TopDialog();
// What is untidy in a dialog's layout: a visible control that leaves its parent's client area, or two visible
// sibling controls that overlap (a group box may hold others). Child dialogs (pages, panes) are looked into.
std::vector<std::string> LayoutProblems(HWND dialog);
// Saves the window's pixels as read from the screen into a 24-bit BMP file.
bool SaveWindowBitmap(HWND window, const char *path);
