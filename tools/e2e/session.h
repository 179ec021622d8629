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
    // Starts `exe` with `arguments` as its command line (after the program name).
    Session(const std::string& exe, const std::string& arguments);
    ~Session(); // ends the program if it still runs
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Started() const { return process != nullptr; }
    // The main window (class "SKYGLASS") of the program, waiting up to `ms` for one that differs from `not`.
    HWND MainWindow(DWORD ms = 10000, HWND differentFrom = nullptr);
    HWND View(); // the "3DPOINTS" child of the current main window

    // Puts the main window in front and types the chord there.
    void Press(const Chord& chord);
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
std::string WindowsPath(const std::string& path);

// Non-black pixels in the client area of `window`, read from the screen.
int LitPixels(HWND window);
// A fingerprint of the client area's pixels, to tell whether the picture changed.
unsigned long long PixelHash(HWND window);

} // namespace e2e
