/*
 * Starts the program as a separate process, drives it with synthesized input and window messages,
 * and reads back its windows, texts and screen pixels. UseOwnDesktop must come before a Session is
 * made, because the constructor picks the desktop then. MainWindow must have found the frame
 * before View, Front or Title are of use, since they work from the handle it stores. The program
 * handles input in its own time, so actions are followed by polling, mostly through Await, and a
 * timeout there is printed but enters the failure count only through Check.
 */
#include "tools/e2e/session.h"

#include "foundation/testwindows.h"
#include "view/viewmessages.h"

#include <algorithm>
#include <cstdio>

namespace e2e {

namespace {
int failures = 0;
// The key-hint panel's OSD mode bits: toggled to tell when posted messages were handled.
constexpr unsigned HintMask = 0x3000, HintNormal = 0x1000;
} // namespace

// A failed check is counted and the scenario carries on, so one run can report several failures.
// The flush keeps the lines already printed if the driver dies later.
void Check(bool ok, const std::string &what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok)
        ++failures;
}

int Failures() { return failures; }

// The condition is tested before the clock, so one that already holds succeeds even with `ms` 0.
// It runs on the calling thread, and a slow condition can stretch the wait beyond `ms`.
bool Await(const std::function<bool()> &condition, const std::string &what, DWORD ms) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 0x20, or 32 ms.
        if (GetTickCount() - start > ms) {
            std::printf("     timed out after %lu ms waiting for: %s\n", static_cast<unsigned long>(ms), what.c_str());
            std::fflush(stdout);
            return false;
        }
        Sleep(20);
    }
    return true;
}

// Turns "/tmp/a" into "Z:\tmp\a", as Wine maps Z: to the Unix root by default. Paths without a
// leading slash, the empty one included, pass unchanged.
std::string WindowsPath(const std::string &path) {
    if (path.empty() || path[0] != '/')
        return path;
    std::string w = "Z:" + path;
    std::replace(w.begin(), w.end(), '/', '\\');
    return w;
}

namespace {
std::string desktopName; // the desktop the program is started on; empty: the driver's own
}

bool UseOwnDesktop(const std::string &name, int width, int height) {
    // Wine draws a desktop as a virtual desktop when its size is registered under its name.
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Explorer\\Desktops", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // The stored length of a REG_SZ includes the terminating null: "1024x768" takes 9 bytes.
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(size.c_str()),
                   static_cast<DWORD>(size.size() + 1));
    RegCloseKey(key);
    // The handle stays open because the thread goes on using the desktop. SetThreadDesktop fails
    // once the thread owns windows or hooks, so this must run before any are made.
    HDESK desktop = CreateDesktopA(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (!desktop || !SetThreadDesktop(desktop))
        return false;
    desktopName = name;
    return GetDesktopWindow() != nullptr;
}

// `process` is set only when the start succeeds; WaitForExit, ExitCode and the destructor test it
// before using the handle.
Session::Session(const std::string &exe, const std::string &arguments, const std::string &directory) {
    std::string line = "\"" + WindowsPath(exe) + "\"";
    if (!arguments.empty())
        line += " " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    // lpDesktop needs a writable string that lives until CreateProcessA returns. Left null, it
    // makes the program start on the driver's desktop.
    std::vector<char> desktop(desktopName.begin(), desktopName.end());
    desktop.push_back('\0');
    if (!desktopName.empty())
        startup.lpDesktop = desktop.data();
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    std::string dir = WindowsPath(directory);
    if (CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.empty() ? nullptr : dir.c_str(),
                       &startup, &info)) {
        process = info.hProcess;
        // Going idle doesn't mean the frame is visible yet, so the result is ignored and
        // MainWindow does its own polling.
        WaitForInputIdle(process, 10000);
    }
}

Session::~Session() {
    if (!process)
        return;
    // A zero wait that times out means the program still runs. Termination is asynchronous, hence
    // the second wait before the handles are closed.
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
    }
    CloseHandle(info.hThread);
    CloseHandle(process);
}

namespace {
struct Search {
    DWORD pid;
    HWND differentFrom;
    HWND found;
};
// Returning FALSE ends the enumeration at the first match. `differentFrom` skips a known frame, so
// a caller can wait for its successor; null skips none.
BOOL CALLBACK FindMain(HWND window, LPARAM data) {
    Search &s = *reinterpret_cast<Search *>(data);
    char cls[64] = "";
    GetClassNameA(window, cls, sizeof cls);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == s.pid && std::string(cls) == "SKYGLASS" && window != s.differentFrom && IsWindowVisible(window)) {
        s.found = window;
        return FALSE;
    }
    return TRUE;
}
} // namespace

// Searches at least once, even with `ms` 0. The result replaces `main` also on failure, so a
// timeout leaves it null and View then returns null at once.
HWND Session::MainWindow(DWORD ms, HWND differentFrom) {
    DWORD start = GetTickCount();
    do {
        Search s{info.dwProcessId, differentFrom, nullptr};
        EnumWindows(FindMain, reinterpret_cast<LPARAM>(&s));
        if (s.found)
            return main = s.found;
        Sleep(50);
    } while (GetTickCount() - start < ms);
    return main = nullptr;
}

HWND Session::View() {
    // The frame shows before the entry has made and attached its view: give it a moment.
    for (DWORD start = GetTickCount(); main && GetTickCount() - start < 5000; Sleep(50)) {
        if (HWND view = FindWindowExA(main, nullptr, "3DPOINTS", nullptr))
            return view;
    }
    return nullptr;
}

// Synthesized keys go to the focused window, so being in front is not enough: the wait also asks
// for a focus.
void Session::Front() {
    if (main && GetForegroundWindow() != main) {
        SetForegroundWindow(main);
        Await([this] { return GetForegroundWindow() == main && Focus() != nullptr; }, "the main window in front");
    }
}

void Session::Press(const Chord &chord) {
    Front();
    PressKeys(chord);
}

// GetFocus would see only the driver's own thread; this asks about the program's first thread, and
// gives null if the query fails.
HWND Session::Focus() {
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    return GetGUIThreadInfo(info.dwThreadId, &gui) ? gui.hwndFocus : nullptr;
}

DWORD Session::MenuFlags() {
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    if (!GetGUIThreadInfo(info.dwThreadId, &gui))
        return 0;
    return gui.flags & (GUI_INMENUMODE | GUI_SYSTEMMENUMODE | GUI_POPUPMENUMODE);
}

// Sends a single transition, so a key can be held across other actions. Each press needs a
// matching release, or the key stays down for later input.
void Session::Key(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof in);
}

// Keys go to whatever has the focus, dialogs included. Ctrl+Shift+S gives Ctrl down, Shift down, S
// down, S up, Shift up, Ctrl up; with `keyUpLast`, S is released after Ctrl.
void Session::PressKeys(const Chord &chord) {
    std::vector<INPUT> inputs;
    auto key = [&inputs](WORD vk, bool up) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = vk;
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        // Without the extended flag these count as the numeric keypad's keys of the same names.
        if (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN || vk == VK_INSERT || vk == VK_DELETE)
            in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        inputs.push_back(in);
    };
    for (WORD m : chord.modifiers)
        key(m, false);
    key(chord.key, false);
    if (!chord.keyUpLast)
        key(chord.key, true);
    for (auto it = chord.modifiers.rbegin(); it != chord.modifiers.rend(); ++it)
        key(*it, true);
    if (chord.keyUpLast)
        key(chord.key, true);
    // Sending the whole chord in one call keeps other input from slipping in between its keys.
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Unicode input doesn't depend on the keyboard layout. Each byte becomes one character, so 0xE9
// arrives as U+00E9; the unsigned type keeps it from being sign-extended to 0xFFE9.
void Session::Type(const std::string &text) {
    std::vector<INPUT> inputs;
    for (unsigned char c : text) {
        for (bool up : {false, true}) {
            INPUT in{};
            in.type = INPUT_KEYBOARD;
            in.ki.wScan = c;
            in.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
            inputs.push_back(in);
        }
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

namespace {
struct DialogSearch {
    DWORD pid;
    std::string caption;
    HWND found;
};
// "#32770" is the system's class for dialog boxes. The caption must match exactly, and a title is
// read up to 255 characters.
BOOL CALLBACK FindDialog(HWND window, LPARAM data) {
    DialogSearch &s = *reinterpret_cast<DialogSearch *>(data);
    char cls[64] = "", title[256] = "";
    GetClassNameA(window, cls, sizeof cls);
    GetWindowTextA(window, title, sizeof title);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == s.pid && std::string(cls) == "#32770" && s.caption == title && IsWindowVisible(window)) {
        s.found = window;
        return FALSE;
    }
    return TRUE;
}
BOOL CALLBACK CollectStatic(HWND child, LPARAM data) {
    char cls[64] = "", text[1024] = "";
    GetClassNameA(child, cls, sizeof cls);
    if (_stricmp(cls, "Static") == 0 && GetWindowTextA(child, text, sizeof text) > 0) {
        std::string &out = *reinterpret_cast<std::string *>(data);
        if (!out.empty())
            out += "\n";
        out += text;
    }
    return TRUE;
}
} // namespace

HWND Session::Dialog(const std::string &caption, DWORD ms) {
    DWORD start = GetTickCount();
    do {
        DialogSearch s{info.dwProcessId, caption, nullptr};
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&s));
        if (s.found)
            return s.found;
        Sleep(50);
    } while (GetTickCount() - start < ms);
    return nullptr;
}

HWND Session::NameBox(HWND dialog) {
    SetForegroundWindow(dialog);
    // A combo box's edit in the explorer style.
    HWND box = nullptr;
    Await(
        [&] {
            // `box` is set anew on every poll, so an edit that loses the focus is dropped. With no
            // focus, `cls` stays empty.
            HWND focus = Focus();
            char cls[32] = "";
            GetClassNameA(focus, cls, sizeof cls);
            box = focus && IsChild(dialog, focus) && _stricmp(cls, "Edit") == 0 ? focus : nullptr;
            return GetForegroundWindow() == dialog && box;
        },
        "the file dialog's name box to have the focus");
    return box;
}

// SendInput returns before the program has handled the keys, so Return waits until the box shows
// the whole name; it is pressed even after a timeout. The name must fit in 259 characters to
// match.
void Session::AnswerFileDialog(HWND dialog, const std::string &name) {
    HWND box = NameBox(dialog);
    Type(name);
    char text[MAX_PATH] = "";
    // WM_GETTEXT itself: GetWindowText gives only the caption of another process's window, not an edit's text.
    if (!Await(
            [&] {
                // The message fills `text` before the comparison reads it, and a null `box` stops
                // both.
                return box && SendMessageA(box, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)) >= 0 &&
                       name == text;
            },
            "the file dialog's name box to show " + name))
        std::printf("     it shows \"%s\"\n", text);
    PressKeys({VK_RETURN, {}});
}

// Posting returns at once, so a modal dialog opened by the click can't block the driver. An id
// without a control gets the command message such a button would send.
void Session::Click(HWND dialog, int buttonId) {
    HWND button = GetDlgItem(dialog, buttonId);
    if (button)
        PostMessageA(button, BM_CLICK, 0, 0);
    else
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), 0);
}

namespace {
// Returns TRUE even after a match, so that every visible dialog of the program is printed.
BOOL CALLBACK PrintDialog(HWND window, LPARAM pid) {
    char cls[64] = "", title[256] = "";
    GetClassNameA(window, cls, sizeof cls);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(pid) && std::string(cls) == "#32770" && IsWindowVisible(window)) {
        GetWindowTextA(window, title, sizeof title);
        std::printf("     the program shows \"%s\": %s\n", title, Session::DialogText(window).c_str());
    }
    return TRUE;
}
} // namespace

void Session::PrintDialogs() { EnumWindows(PrintDialog, static_cast<LPARAM>(info.dwProcessId)); }

std::string Session::DialogText(HWND dialog) {
    std::string text;
    EnumChildWindows(dialog, CollectStatic, reinterpret_cast<LPARAM>(&text));
    return text;
}

// Points are in the view's client coordinates, and a single point makes a click in place. The
// messages are only queued here; SyncPosted waits until they are handled.
void Session::Drag(const std::vector<POINT> &points) {
    HWND view = View();
    if (!view || points.empty())
        return;
    auto at = [](const POINT &p) { return MAKELPARAM(p.x, p.y); };
    PostMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, at(points[0]));
    for (size_t i = 1; i < points.size(); ++i)
        PostMessageA(view, WM_MOUSEMOVE, MK_LBUTTON, at(points[i]));
    PostMessageA(view, WM_LBUTTONUP, 0, at(points.back()));
}

void Session::Mouse(POINT screen, Button button) {
    INPUT in = MouseInputAt(screen);
    if (button == Button::Down)
        in.mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
    else if (button == Button::Up)
        in.mi.dwFlags |= MOUSEEVENTF_LEFTUP;
    else if (button == Button::RightDown)
        in.mi.dwFlags |= MOUSEEVENTF_RIGHTDOWN;
    else if (button == Button::RightUp)
        in.mi.dwFlags |= MOUSEEVENTF_RIGHTUP;
    SendInput(1, &in, sizeof in);
}

// RDW_UPDATENOW alone invalidates nothing: it only has an already pending repaint done before the
// call returns.
void Session::Repaint() {
    if (HWND view = View())
        RedrawWindow(view, nullptr, nullptr, RDW_UPDATENOW);
}

// A missing view or a timeout gives 0, the same as a real answer of 0. Sent messages overtake
// posted ones, so an answer doesn't show that earlier posts were handled.
LRESULT Session::AskView(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND view = View();
    DWORD_PTR answer = 0;
    if (view)
        SendMessageTimeoutA(view, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &answer);
    return static_cast<LRESULT>(answer);
}

// Posted messages are handled in order, so once a posted mode change shows, those posted before it
// are done. With the hint at 0x1000 it posts 0, waits to read 0, then posts 0x1000 back; from 0 it
// goes to 0x1000 and back.
bool Session::SyncPosted() {
    HWND view = View();
    if (!view)
        return false;
    const LRESULT hint = AskView(vm::GetOsdModes, HintMask);
    const LRESULT other = hint ? 0 : HintNormal;
    PostMessageA(view, vm::SetOsdModes, HintMask, other);
    const bool done = Await([&] { return AskView(vm::GetOsdModes, HintMask) == other; }, "the view's posted messages");
    PostMessageA(view, vm::SetOsdModes, HintMask, hint);
    // The wait for the restored mode stands before `done`, so it runs even when the first one
    // timed out.
    return Await([&] { return AskView(vm::GetOsdModes, HintMask) == hint; }, "the key hint restored") && done;
}

bool Session::WaitForExit(DWORD ms) { return process && WaitForSingleObject(process, ms) == WAIT_OBJECT_0; }

// STILL_ACTIVE also comes back when the program never started, so call WaitForExit first to tell
// an ending.
DWORD Session::ExitCode() const {
    DWORD code = STILL_ACTIVE;
    if (process)
        GetExitCodeProcess(process, &code);
    return code;
}

std::string Session::Title() {
    char text[512] = "";
    if (main)
        GetWindowTextA(main, text, sizeof text);
    return text;
}

namespace {
// Reads the client area, or `area` of it, from the screen (the window belongs to another process) through a
// 32-bit DIB.
std::vector<DWORD> ClientPixels(HWND window, const RECT *area) {
    RECT r;
    if (!window || !GetClientRect(window, &r))
        return {};
    // `area` is in client coordinates and is clipped: a 100 by 80 client with an area from (90,70)
    // to (120,100) leaves 10 by 10 pixels. No overlap gives an empty result.
    if (area)
        IntersectRect(&r, &r, area);
    if (r.right <= r.left || r.bottom <= r.top)
        return {};
    int w = r.right - r.left, h = r.bottom - r.top;
    POINT origin{r.left, r.top};
    ClientToScreen(window, &origin);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A negative height puts the top row first. At 32 bits rows have no padding, so the pixels can
    // be copied as one run of w * h values.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    // This copies what the screen shows, so another window covering the area would be read too.
    BitBlt(memory, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY);
    // GDI may batch drawing; the bits may be read directly only after the flush.
    GdiFlush();
    std::vector<DWORD> pixels(static_cast<DWORD *>(bits), static_cast<DWORD *>(bits) + static_cast<size_t>(w) * h);
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}
} // namespace

// Counts pixels that aren't black; the mask drops the top byte, which carries no colour. Nothing
// to read counts as 0.
int LitPixels(HWND window, const RECT *area) {
    int n = 0;
    for (DWORD p : ClientPixels(window, area))
        n += (p & 0xFFFFFF) != 0;
    return n;
}

// Multiplying after each pixel makes the order matter, so a shape that merely moves normally
// changes the hash too. An empty capture returns the starting value.
unsigned long long PixelHash(HWND window, const RECT *area) {
    unsigned long long h = 1469598103934665603ull;
    for (DWORD p : ClientPixels(window, area))
        h = (h ^ (p & 0xFFFFFF)) * 1099511628211ull;
    return h;
}

// `before` must be a PixelHash of the whole client area, taken before the action; a hash of a
// smaller area would normally differ at once.
bool AwaitNewPicture(HWND window, unsigned long long before, const std::string &what, DWORD ms) {
    return Await([&] { return PixelHash(window) != before; }, what, ms);
}

} // namespace e2e
