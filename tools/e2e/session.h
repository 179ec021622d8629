#pragma once
// Drives a real skyglass.exe as a person would: starts it with a command line, finds its windows by class,
// types keys through SendInput (so the program's accelerator tables apply), and reads results back from the
// window title, the window's placement, the screen and the files it writes.
#include <windows.h>

#include <string>
#include <vector>

namespace e2e {

// A key with its modifiers, e.g. {VK_RETURN, {VK_MENU}} for Alt+Enter.
struct Chord {
    WORD key;
    std::vector<WORD> modifiers;
};

class Session {
  public:
    // Starts `exe` with `arguments` as its command line (after the program name), in `directory` when given.
    Session(const std::string &exe, const std::string &arguments, const std::string &directory = "");
    ~Session(); // ends the program if it still runs
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool Started() const { return process != nullptr; }
    // The main window (class "SKYGLASS") of the program, waiting up to `ms` for one that differs from `not`.
    HWND MainWindow(DWORD ms = 10000, HWND differentFrom = nullptr);
    HWND View(); // the "3DPOINTS" child of the current main window, waiting up to 5 s for it

    // Puts the main window in front and types the chord there.
    void Press(const Chord &chord);
    // Types the chord into whatever window has the keyboard focus.
    static void PressKeys(const Chord &chord);
    // Types text into whatever has the keyboard focus (characters, not keys).
    void Type(const std::string &text);
    // A dialog or message box of the program (class "#32770") with this caption, waiting up to `ms`.
    HWND Dialog(const std::string &caption, DWORD ms = 5000);
    // Types `name` into the file dialog as a person would, and Enter.
    void AnswerFileDialog(HWND dialog, const std::string &name);
    // Presses the dialog's button with this id (IDOK, IDYES, ...) as a click would.
    void Click(HWND dialog, int buttonId);
    // The dialog's static texts, joined with newlines (a message box's message).
    static std::string DialogText(HWND dialog);
    // Left-button drawing in the view's client area: press at the first point, move through the rest, release.
    void Drag(const std::vector<POINT> &points);
    // A private message answered by the view (no pointers cross processes: only numeric answers).
    LRESULT AskView(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Lets the program work through what it was sent.
    void Settle(DWORD ms = 300);
    bool WaitForExit(DWORD ms);
    DWORD ExitCode() const;

    std::string Title();

  private:
    PROCESS_INFORMATION info{};
    HANDLE process = nullptr;
    HWND main = nullptr;
};

// "Z:\..." for a Linux path, as Wine maps the root; a Windows path is returned as it is.
std::string WindowsPath(const std::string &path);

// Non-black pixels in the client area of `window`, read from the screen.
int LitPixels(HWND window);
// A fingerprint of the client area's pixels, to tell whether the picture changed.
unsigned long long PixelHash(HWND window);

} // namespace e2e
