// The end-to-end driver: runs one scenario against the real skyglass.exe, as a person would use it.
//   e2e_driver SKYGLASS_EXE SCENARIO
//   e2e_driver SKYGLASS_EXE SCENARIO [EXAMPLE_CONSTELLATION]
// Prints each check and exits with the number of failed checks (0 = the scenario passed). Scenarios that touch
// files work in a fresh folder of their own under the temporary directory.
#include "tools/e2e/panels.h"
#include "tools/e2e/session.h"
#include "view/constellationfile.h"
#include "view/viewmessages.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "appframe/vtapp/boxrecorder.h"

namespace {

int failures = 0;

void Check(bool ok, const char *what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok)
        ++failures;
}

bool SameRect(const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT WindowRectOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

// Windowed, full screen with Alt+Enter, back with Ctrl+F5 to the same place, and Alt+F4 ends the program.
void WindowModes(const std::string &exe) {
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
void FlyThroughTheGrid(const std::string &exe) {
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
        const char *what;
    } moves[] = {
        {{VK_RIGHT, {}}, "Right turns the view"},
        {{VK_UP, {}}, "Up moves forward"},
        {{VK_DOWN, {VK_CONTROL, VK_MENU}}, "Ctrl+Alt+Down zooms out"},
        {{VK_LEFT, {VK_CONTROL, VK_MENU}}, "Ctrl+Alt+Left makes the stars bigger"},
        {{VK_DOWN, {}}, "Down moves back"},
    };
    for (const auto &m : moves) {
        unsigned long long before = e2e::PixelHash(view);
        s.Press(m.chord);
        s.Settle(400);
        unsigned long long after = e2e::PixelHash(view);
        Check(after != before, m.what);
        std::printf("     %d lit pixels\n", e2e::LitPixels(view));
    }
    PostMessageA(frame, WM_CLOSE, 0, 0); // the grid made the constellation modified: answer the question with No
    if (HWND question = s.Dialog("Vantor Skyglass", 3000))
        s.Click(question, IDNO);
    Check(s.WaitForExit(5000), "the program closes");
}

// A new empty folder for one scenario's files.
std::string WorkFolder(const char *scenario) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "skyglass-e2e-" + scenario + "-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Waits for the program to finish what a key or click started.
bool WaitFor(const std::function<bool()> &condition, DWORD ms = 5000) {
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(50);
    }
    return true;
}

void CloseUnmodified(e2e::Session &s) {
    PostMessageA(s.MainWindow(1000), WM_CLOSE, 0, 0);
    // Panes that popped up on a change go with the program; without a window manager Wine waits up to two seconds
    // for each visible one to be withdrawn.
    Check(s.WaitForExit(20000), "the program closes without a question");
}

std::string example;

// The splash shows at start and a key ends it; F5 cycles the panels, Shift+F5 the sight kinds.
void SplashPanelsAndSight(const std::string &exe) {
    e2e::Session s(exe, "", WorkFolder("splash"));
    Check(s.MainWindow() != nullptr, "the main window appears");
    s.Settle(500);
    Check(e2e::LitPixels(s.View()) > 100, "the splash is drawn as stars");
    Check(s.AskView(vm::GetOsdModes, vm::OsdAllMask) == 0, "no panel shows during the splash");
    s.Press({VK_SPACE, {}});
    s.Settle(300);
    Check(s.AskView(vm::GetOsdModes, vm::OsdAllMask) == static_cast<LRESULT>(vm::OsdAllNormal),
          "a key ends the splash: the four panels show as text");
    Check(s.AskView(vm::GetSight, vm::SightKinds) == static_cast<LRESULT>(vm::SightLines | vm::SightSquares),
          "and the sight shows lines and squares");
    const unsigned cycle[] = {vm::OsdAllDotted, 0, vm::OsdAllNormal};
    for (unsigned modes : cycle) {
        s.Press({VK_F5, {}});
        s.Settle(300);
        Check(s.AskView(vm::GetOsdModes, vm::OsdAllMask) == static_cast<LRESULT>(modes), "F5 steps the panels");
    }
    s.Press({VK_F5, {VK_SHIFT}});
    s.Settle(300);
    Check(s.AskView(vm::GetSight, vm::SightKinds) == static_cast<LRESULT>(vm::SightCircles),
          "Shift+F5 steps the sight kinds (lines and squares: 3, then 4: circles)");
    CloseUnmodified(s);

    e2e::Session t(exe, "", WorkFolder("splash-timer"));
    Check(t.MainWindow() != nullptr, "started again");
    Check(WaitFor([&] { return t.AskView(vm::GetOsdModes, vm::OsdAllMask) == vm::OsdAllNormal; }, 9000),
          "untouched, the splash ends by itself after six seconds");
    CloseUnmodified(t);
}

// A file named on the command line, in quotes, with a blank and without its extension, is opened.
void OpenFromTheCommandLine(const std::string &exe) {
    std::string folder = WorkFolder("open");
    std::string file = folder + "\\Bright Stars.Skyglass-KTBL";
    Check(CopyFileA(e2e::WindowsPath(example).c_str(), file.c_str(), FALSE) != 0, "the example is copied");
    e2e::Session s(exe, "\"" + folder + "\\Bright Stars\"");
    Check(s.MainWindow() != nullptr, "the main window appears");
    s.Settle(500);
    Check(s.Title() == "Vantor Skyglass - " + file, "the title names the file with its extension added");
    Check(s.AskView(vm::GetModified) == 0, "the loaded constellation is not modified");
    CloseUnmodified(s);
}

// Stars drawn with the left button, Ctrl+S, a name typed without extension: the file holds those stars.
void DrawAndSave(const std::string &exe) {
    std::string folder = WorkFolder("save");
    e2e::Session s(exe, "", folder);
    Check(s.MainWindow() != nullptr && s.View() != nullptr, "the main window and its view appear");
    s.Press({VK_ESCAPE, {}});
    s.Drag({{100, 100}, {110, 104}, {120, 108}, {130, 112}, {140, 116}});
    s.Settle(300);
    Check(s.AskView(vm::GetModified) == 1, "drawing modifies the constellation");
    s.Press({'S', {VK_CONTROL}});
    HWND dialog = s.Dialog("Save space");
    Check(dialog != nullptr, "Ctrl+S without a name opens the Save dialog");
    if (!dialog)
        return;
    s.AnswerFileDialog(dialog, folder + "\\orbit");
    std::string file = folder + "\\orbit.Skyglass-KTBL";
    Check(WaitFor([&] { return Exists(file); }), "orbit.Skyglass-KTBL is written");
    // The file appears when the save begins; the view clears its modified state when the save is over.
    WaitFor([&] { return s.AskView(vm::GetModified) == 0; }, 10000);
    s.Settle(300);
    ivec<StarPoint> stars;
    BoxRecorder quiet;
    Check(LoadConstellation(nullptr, file.c_str(), stars) && stars.Count() == 5, "it holds the five stars drawn");
    if (stars.Count() == 5)
        Check(stars[0]->z == 300 && stars[4]->x - stars[0]->x == 40 && stars[4]->y - stars[0]->y == 16,
              "at the places drawn, in the focal plane");
    // Wine's Save dialog appends the default extension in lower case; Windows file names ignore case.
    Check(_stricmp(s.Title().c_str(), ("Vantor Skyglass - " + file).c_str()) == 0, "the title names the saved file");
    Check(s.AskView(vm::GetModified) == 0, "saving clears the modified state");
    CloseUnmodified(s);
}

// Ctrl+N on a modified constellation: Cancel changes nothing, No clears it.
void NewAsksFirst(const std::string &exe) {
    e2e::Session s(exe, "", WorkFolder("new"));
    Check(s.MainWindow() != nullptr, "the main window appears");
    s.Press({VK_ESCAPE, {}});
    s.Drag({{50, 50}, {60, 60}, {70, 70}});
    s.Settle(300);
    s.Press({'N', {VK_CONTROL}});
    HWND question = s.Dialog("Vantor Skyglass");
    Check(question != nullptr, "Ctrl+N asks");
    if (!question)
        return;
    Check(e2e::Session::DialogText(question) == "Do you want to save your modified Constellation?",
          "whether to save the modified constellation");
    s.Click(question, IDCANCEL);
    Check(WaitFor([&] { return !IsWindow(question); }), "Cancel closes the question");
    s.Settle(300);
    Check(s.AskView(vm::GetModified) == 1, "after Cancel the constellation is still there, modified");

    s.Press({'N', {VK_CONTROL}});
    question = s.Dialog("Vantor Skyglass");
    Check(question != nullptr, "Ctrl+N asks again");
    if (!question)
        return;
    s.Click(question, IDNO);
    Check(WaitFor([&] { return !IsWindow(question); }), "No closes the question");
    s.Settle(300);
    Check(s.AskView(vm::GetModified) == 0, "after No the constellation is cleared");
    Check(s.Title() == "Vantor Skyglass", "and the title is the program's name alone");
    CloseUnmodified(s);
}

// A file that is not a constellation is refused with a box, and the constellation shown stays.
void BadFilesAreRefused(const std::string &exe) {
    std::string folder = WorkFolder("bad");
    std::string stars = folder + "\\stars.Skyglass-KTBL", junk = folder + "\\junk.Skyglass-KTBL";
    CopyFileA(e2e::WindowsPath(example).c_str(), stars.c_str(), FALSE);
    HANDLE h = CreateFileA(junk.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, "no table here", 13, &written, nullptr);
    CloseHandle(h);

    e2e::Session s(exe, "\"" + stars + "\"", folder);
    Check(s.MainWindow() != nullptr, "the main window appears with the example");
    s.Settle(500);
    std::string title = s.Title();
    s.Press({'O', {VK_CONTROL}});
    HWND dialog = s.Dialog("Save space");
    Check(dialog != nullptr, "Ctrl+O opens the Open dialog");
    if (!dialog)
        return;
    s.AnswerFileDialog(dialog, junk);
    HWND box = s.Dialog("Vantor Skyglass error");
    Check(box != nullptr, "an error box appears");
    if (!box)
        return;
    Check(e2e::Session::DialogText(box) == "Unable to open file " + junk, "\"Unable to open file \" with the path");
    s.Click(box, IDOK);
    s.Settle(300);
    Check(s.Title() == title, "the constellation shown stays, with its title");
    CloseUnmodified(s);

    std::string missing = folder + "\\missing";
    e2e::Session t(exe, "\"" + missing + "\"", folder);
    box = t.Dialog("Vantor Skyglass error");
    Check(box != nullptr && e2e::Session::DialogText(box) == "Unable to open file " + missing + ".Skyglass-KTBL",
          "a missing file on the command line is reported with the extension added");
    if (box)
        t.Click(box, IDOK);
    t.MainWindow();
    t.Settle(300);
    Check(t.Title() == "Vantor Skyglass", "and the program starts without a constellation");
    CloseUnmodified(t);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: e2e_driver SKYGLASS_EXE SCENARIO\n");
        return 2;
    }
    const std::map<std::string, std::function<void(const std::string &)>> scenarios = {
        {"window-modes", WindowModes},     {"fly", FlyThroughTheGrid},
        {"splash", SplashPanelsAndSight},  {"open-command-line", OpenFromTheCommandLine},
        {"draw-save", DrawAndSave},        {"new-question", NewAsksFirst},
        {"bad-files", BadFilesAreRefused},
    };
    if (argc > 3)
        example = argv[3];
    if (int panelFailures = e2e::RunPanelScenario(argv[2], argv[1], example); panelFailures >= 0)
        return panelFailures;
    auto it = scenarios.find(argv[2]);
    if (it == scenarios.end()) {
        std::fprintf(stderr, "unknown scenario %s\n", argv[2]);
        return 2;
    }
    it->second(argv[1]);
    return failures;
}
