#pragma once
// Drives a real skyglass.exe as a person would: starts it with a command line, finds its windows by class,
// types keys through SendInput (so the program's accelerator tables apply), and reads results back from the
// window title, the window's placement, the screen and the files it writes.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

// Prints "ok   what" or "FAIL what"; the driver exits with the number of failures.
void Check(bool ok, const std::string &what);
int Failures();
// Waits up to `ms` for `condition`. On time-out it says what it waited for and how long, and returns false.
bool Await(const std::function<bool()> &condition, const std::string &what, DWORD ms = 5000);

// A key with its modifiers, e.g. {VK_RETURN, {VK_MENU}} for Alt+Enter. The modifiers go down first; they come
// up last, or, with `keyUpLast`, before the key (as fingers often let go).
struct Chord {
    WORD key;
    std::vector<WORD> modifiers;
    bool keyUpLast = false;
};

class Session {
  public:
    // Starts `exe` with `arguments` as its command line (after the program name), in `directory` when given.
    Session(const std::string &exe, const std::string &arguments, const std::string &directory = "");
    ~Session(); // ends the program if it still runs
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool Started() const { return process != nullptr; }
    HANDLE Process() const { return process; }
    // The main window (class "SKYGLASS") of the program, waiting up to `ms` for one that differs from `not`.
    HWND MainWindow(DWORD ms = 10000, HWND differentFrom = nullptr);
    HWND View(); // the "3DPOINTS" child of the current main window, waiting up to 5 s for it

    // Puts the main window in front, waiting until it is.
    void Front();
    // Puts the main window in front and types the chord there.
    void Press(const Chord &chord);
    // Types the chord into whatever window has the keyboard focus.
    static void PressKeys(const Chord &chord);
    // One key going down or up, for chords whose modifier is held while the program reacts.
    static void Key(WORD vk, bool up);
    // Types text into whatever has the keyboard focus (characters, not keys).
    void Type(const std::string &text);
    // A dialog or message box of the program (class "#32770") with this caption, waiting up to `ms`.
    HWND Dialog(const std::string &caption, DWORD ms = 5000);
    // Types `name` into the file dialog as a person would, once its name box has the focus, and Enter once the
    // box shows it.
    void AnswerFileDialog(HWND dialog, const std::string &name);
    // The file dialog's name box (the focused edit control in it), waiting for the dialog to be in front.
    HWND NameBox(HWND dialog);
    // The window with the keyboard focus in the program's thread, and the thread's menu-mode flags
    // (GUI_INMENUMODE, GUI_SYSTEMMENUMODE, GUI_POPUPMENUMODE).
    HWND Focus();
    DWORD MenuFlags();
    // Presses the dialog's button with this id (IDOK, IDYES, ...) as a click would.
    void Click(HWND dialog, int buttonId);
    // The dialog's static texts, joined with newlines (a message box's message).
    static std::string DialogText(HWND dialog);
    // Every dialog or box the program shows, with its caption and texts: printed when a wait failed.
    void PrintDialogs();
    // Left-button drawing in the view's client area: press at the first point, move through the rest, release.
    void Drag(const std::vector<POINT> &points);
    // Real mouse input at a screen point: the pointer moves there, then the left (or right) button goes down or up
    // (or neither for a plain move). The place goes with every button: under Wine each move of the pointer warps
    // the X pointer, and the warp's pointer grab hands the desktop's process a crossing event that it replays as
    // a move back to where the pointer was before, so a button sent without a place may land there.
    enum class Button { None, Down, Up, RightDown, RightUp };
    static void Mouse(POINT screen, Button button = Button::None);
    // The view's client area painted now (the paint the program would do when idle).
    void Repaint();
    // A private message answered by the view (no pointers cross processes: only numeric answers).
    LRESULT AskView(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Returns once the view has handled every message posted to it before: a posted change of the key-hint
    // panel is waited for and undone.
    bool SyncPosted();
    bool WaitForExit(DWORD ms);
    DWORD ExitCode() const;

    std::string Title();

  private:
    PROCESS_INFORMATION info{};
    HANDLE process = nullptr;
    HWND main = nullptr;
};

// Moves the driver onto a desktop of its own, `name`, drawn by Wine as one virtual-desktop window of
// `width` x `height`, where the program is started too. There the windows are Wine's own (no window manager
// decides focus or the window menu), as in ./run, and the scenario shares its focus and foreground window with
// no other test. False when the desktop cannot be made.
bool UseOwnDesktop(const std::string &name, int width, int height);

// "Z:\..." for a Linux path, as Wine maps the root; a Windows path is returned as it is.
std::string WindowsPath(const std::string &path);

// Non-black pixels in the client area of `window` (or the part `area` of it), read from the screen.
int LitPixels(HWND window, const RECT *area = nullptr);
// A fingerprint of the client area's pixels (or of `area`), to tell whether the picture changed.
unsigned long long PixelHash(HWND window, const RECT *area = nullptr);
// Waits until the picture differs from `before`.
bool AwaitNewPicture(HWND window, unsigned long long before, const std::string &what, DWORD ms = 5000);

} // namespace e2e
