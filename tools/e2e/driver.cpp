// The end-to-end driver: runs one scenario against the real skyglass.exe, as a person would use it.
//   e2e_driver SKYGLASS_EXE SCENARIO
// Prints each check and exits with the number of failed checks (0 = the scenario passed).
#include "tools/e2e/session.h"
#include "view/viewmessages.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok)
        ++failures;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT WindowRectOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

// Windowed, full screen with Alt+Enter, back with Ctrl+F5 to the same place, and Alt+F4 ends the program.
void WindowModes(const std::string& exe) {
    e2e::Session s(exe, "");
    HWND first = s.MainWindow();
    Check(first != nullptr, "the main window appears");
    if (!first)
        return;
    s.Settle();
    Check(s.Title() == "Vantor Skyglass", "its title is \"Vantor Skyglass\"");
    Check((GetWindowLongA(first, GWL_STYLE) & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW, "it starts windowed");
    HWND view = s.View();
    Check(view != nullptr, "the view is its child");
    RECT windowed = WindowRectOf(first);

    s.Press({VK_RETURN, {VK_MENU}});
    HWND full = s.MainWindow(5000, first);
    Check(full != nullptr && !IsWindow(first), "Alt+Enter replaces the window");
    if (!full)
        return;
    s.Settle();
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    Check((GetWindowLongA(full, GWL_STYLE) & WS_POPUP) != 0, "the new window is a popup");
    Check(SameRect(WindowRectOf(full), screen), "it covers the screen");
    Check(s.View() == view, "it hosts the same view");

    s.Press({VK_F5, {VK_CONTROL}});
    HWND back = s.MainWindow(5000, full);
    Check(back != nullptr, "Ctrl+F5 switches back");
    if (!back)
        return;
    s.Settle();
    Check((GetWindowLongA(back, GWL_STYLE) & WS_POPUP) == 0, "the window is windowed again");
    Check(SameRect(WindowRectOf(back), windowed), "at the placement it had before");
    Check(s.View() == view, "with the same view");

    s.Press({VK_F4, {VK_MENU}});
    Check(s.WaitForExit(5000), "Alt+F4 ends the program");
    Check(s.ExitCode() == 0, "with exit code 0");
}

// The test grid shows, and the movement keys, zoom and star size change the picture.
void FlyThroughTheGrid(const std::string& exe) {
    e2e::Session s(exe, "");
    HWND frame = s.MainWindow();
    HWND view = s.View();
    Check(frame && view, "the main window and its view appear");
    if (!view)
        return;
    s.Press({VK_ESCAPE, {}}); // any key ends the splash
    s.Settle();
    PostMessageA(view, WM_COMMAND, cmd::TestGrid, 0);
    s.Settle(500);
    int lit = e2e::LitPixels(view);
    Check(lit > 200, "the test grid's stars are drawn");
    std::printf("     %d lit pixels\n", lit);
    // The grid starts right at the viewer, as near discs that fill the view: back off until it is seen whole.
    for (int i = 0; i < 12; ++i)
        s.Press({VK_DOWN, {}});
    s.Settle(500);
    int backedOff = e2e::LitPixels(view);
    Check(backedOff > 0 && backedOff < lit, "Down backs away from the grid");
    std::printf("     %d lit pixels\n", backedOff);

    const struct {
        e2e::Chord chord;
        const char* what;
    } moves[] = {
        {{VK_RIGHT, {}}, "Right turns the view"},
        {{VK_UP, {}}, "Up moves forward"},
        {{VK_DOWN, {VK_CONTROL, VK_MENU}}, "Ctrl+Alt+Down zooms out"},
        {{VK_LEFT, {VK_CONTROL, VK_MENU}}, "Ctrl+Alt+Left makes the stars bigger"},
        {{VK_DOWN, {}}, "Down moves back"},
    };
    for (const auto& m : moves) {
        unsigned long long before = e2e::PixelHash(view);
        s.Press(m.chord);
        s.Settle(400);
        unsigned long long after = e2e::PixelHash(view);
        Check(after != before, m.what);
        std::printf("     %d lit pixels\n", e2e::LitPixels(view));
    }
    PostMessageA(frame, WM_CLOSE, 0, 0); // the grid made the constellation modified: answer the question with No
    s.Settle(500);
    HWND question = FindWindowA("#32770", nullptr);
    if (question) {
        SetForegroundWindow(question);
        s.Press({'N', {}});
    }
    Check(s.WaitForExit(5000), "the program closes");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: e2e_driver SKYGLASS_EXE SCENARIO\n");
        return 2;
    }
    const std::map<std::string, std::function<void(const std::string&)>> scenarios = {
        {"window-modes", WindowModes},
        {"fly", FlyThroughTheGrid},
    };
    auto it = scenarios.find(argv[2]);
    if (it == scenarios.end()) {
        std::fprintf(stderr, "unknown scenario %s\n", argv[2]);
        return 2;
    }
    it->second(argv[1]);
    return failures;
}
