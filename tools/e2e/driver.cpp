// The end-to-end driver: runs one scenario against the real skyglass.exe, as a person would use it.
//   e2e_driver SKYGLASS_EXE SCENARIO
//   e2e_driver SKYGLASS_EXE SCENARIO [EXAMPLE_CONSTELLATION]
// Prints each check and exits with the number of failed checks (0 = the scenario passed). Scenarios that touch
// files work in a fresh folder of their own under the temporary directory.
#include "tools/e2e/helpers.h"
#include "tools/e2e/input_scenarios.h"
#include "tools/e2e/panels.h"
#include "tools/e2e/session.h"
#include "tools/e2e/shots.h"
#include "view/constellationfile.h"
#include "view/viewmessages.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "appframe/vtapp/boxrecorder.h"

namespace {

using e2e::Await;
using e2e::AwaitSplashEnd;
using e2e::Check;
using e2e::CloseUnmodified;
using e2e::ExactName;
using e2e::Exists;
using e2e::WorkFolder;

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
    // The second argument is the program's command line, empty here so that it starts without a
    // file.
    e2e::Session s(exe, "");
    HWND first = s.MainWindow();
    Check(first != nullptr, "the main window appears");
    if (!first)
        return;
    Check(Await([&] { return s.Title() == "Vantor Skyglass"; }, "the title"), "its title is \"Vantor Skyglass\"");
    // WS_OVERLAPPEDWINDOW is several style bits together, so the test compares with the whole
    // mask; a plain non-zero test would pass with just one of them set. WS_POPUP below is a single
    // bit.
    Check((GetWindowLongA(first, GWL_STYLE) & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW, "it starts windowed");
    HWND view = s.View();
    Check(view != nullptr, "the view is its child");
    // Taken before the first switch, because that switch destroys this window and its placement
    // cannot be asked for afterwards.
    RECT windowed = WindowRectOf(first);

    s.Press({VK_RETURN, {VK_MENU}});
    // The old handle goes in as the one not to accept, so the wait cannot end with the window
    // being left.
    HWND full = s.MainWindow(5000, first);
    Check(full != nullptr && !IsWindow(first), "Alt+Enter replaces the window");
    if (!full)
        return;
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    Check((GetWindowLongA(full, GWL_STYLE) & WS_POPUP) != 0, "the new window is a popup");
    Check(Await([&] { return SameRect(WindowRectOf(full), screen); }, "the popup to cover the screen"),
          "it covers the screen");
    // The handle must be the one read at the start: the view moves from window to window and is
    // not made anew.
    Check(Await([&] { return s.View() == view && IsWindowVisible(view); }, "the view in the popup"),
          "it hosts the same view");

    s.Press({VK_F5, {VK_CONTROL}});
    HWND back = s.MainWindow(5000, full);
    Check(back != nullptr, "Ctrl+F5 switches back");
    if (!back)
        return;
    Check((GetWindowLongA(back, GWL_STYLE) & WS_POPUP) == 0, "the window is windowed again");
    Check(Await([&] { return SameRect(WindowRectOf(back), windowed); }, "the windowed placement"),
          "at the placement it had before");
    Check(Await([&] { return s.View() == view && IsWindowVisible(view); }, "the view in the window"),
          "with the same view");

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
    Check(AwaitSplashEnd(s), "a key ends the splash");
    // Posted straight to the view, so no key or menu is needed. Posting returns at once:
    // SyncPosted has to come before the repaint and the count, or they could still see the picture
    // without the grid.
    PostMessageA(view, WM_COMMAND, cmd::TestGrid, 0);
    s.SyncPosted();
    s.Repaint();
    int lit = e2e::LitPixels(view);
    Check(lit > 200, "the test grid's stars are drawn");
    std::printf("     %d lit pixels\n", lit);
    // The grid starts right at the viewer, as near discs that fill the view: back off until it is seen whole.
    for (int i = 0; i < 12; ++i) {
        // The hash is taken before the key goes out, so a quick redraw still counts as a change.
        // The result of the wait is not checked, as the total is judged after the loop.
        const unsigned long long before = e2e::PixelHash(view);
        s.Press({VK_DOWN, {}});
        e2e::AwaitNewPicture(view, before, "the picture after Down");
    }
    s.Repaint();
    int backedOff = e2e::LitPixels(view);
    // Discs shrink with distance, so fewer pixels are lit; the test for more than zero keeps an
    // empty picture from passing as a distant grid.
    Check(backedOff > 0 && backedOff < lit, "Down backs away from the grid");
    std::printf("     %d lit pixels\n", backedOff);

    // The moves run in this order, each starting from the picture the last one left. The checks
    // ask only for a changed picture, not for the direction of the change.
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
        Check(e2e::AwaitNewPicture(view, before, m.what), m.what);
        std::printf("     %d lit pixels\n", e2e::LitPixels(view));
    }
    // Posted and not sent: a send would wait until the close is handled, and that includes the
    // question which the next lines have to answer.
    PostMessageA(frame, WM_CLOSE, 0, 0); // the grid made the constellation modified: answer the question with No
    if (HWND question = s.Dialog("Vantor Skyglass", 3000))
        s.Click(question, IDNO);
    Check(s.WaitForExit(5000), "the program closes");
}

// Path of the example constellation, set in main from the optional third argument and empty
// without it.
std::string example;

// The splash shows at start and a key ends it; F5 cycles the panels, Shift+F5 the sight kinds.
void SplashPanelsAndSight(const std::string &exe) {
    e2e::Session s(exe, "", WorkFolder("splash"));
    Check(s.MainWindow() != nullptr, "the main window appears");
    Check(Await([&] { return e2e::LitPixels(s.View()) > 100; }, "the splash drawn"), "the splash is drawn as stars");
    Check(s.AskView(vm::GetOsdModes, vm::OsdAllMask) == 0, "no panel shows during the splash");
    s.Press({VK_SPACE, {}});
    Check(AwaitSplashEnd(s), "a key ends the splash: the four panels show as text");
    Check(s.AskView(vm::GetSight, vm::SightKinds) == static_cast<LRESULT>(vm::SightLines | vm::SightSquares),
          "and the sight shows lines and squares");
    // The end of the splash left the panels at OsdAllNormal, so the first F5 gives dotted, the
    // second hides them (0) and the third returns to normal. Waiting for each state before the
    // next press keeps the presses apart.
    const unsigned cycle[] = {vm::OsdAllDotted, 0, vm::OsdAllNormal};
    for (unsigned modes : cycle) {
        s.Press({VK_F5, {}});
        Check(e2e::AwaitOsd(s, modes), "F5 steps the panels");
    }
    s.Press({VK_F5, {VK_SHIFT}});
    Check(Await([&] { return s.AskView(vm::GetSight, vm::SightKinds) == static_cast<LRESULT>(vm::SightCircles); },
                "the sight kinds"),
          "Shift+F5 steps the sight kinds (lines and squares: 3, then 4: circles)");
    CloseUnmodified(s);

    e2e::Session t(exe, "", WorkFolder("splash-timer"));
    Check(t.MainWindow() != nullptr, "started again");
    // No key may be sent to this session, as it would end the splash early. The limit of 9000 ms
    // leaves three seconds beyond the six expected.
    Check(
        Await([&] { return t.AskView(vm::GetOsdModes, vm::OsdAllMask) == vm::OsdAllNormal; }, "the splash timer", 9000),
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
    Check(Await([&] { return s.Title() == "Vantor Skyglass - " + file; }, "the title with the file"),
          "the title names the file with its extension added");
    Check(s.AskView(vm::GetModified) == 0, "the loaded constellation is not modified");
    CloseUnmodified(s);
}

// Stars drawn with the left button, Ctrl+S, a name typed without extension: the file holds those stars.
void DrawAndSave(const std::string &exe) {
    std::string folder = WorkFolder("save");
    e2e::Session s(exe, "", folder);
    Check(s.MainWindow() != nullptr && s.View() != nullptr, "the main window and its view appear");
    s.Press({VK_ESCAPE, {}});
    AwaitSplashEnd(s);
    // Five points, each 10 right and 4 down from the last; each is to become one star, which the
    // checks at the end count and measure.
    s.Drag({{100, 100}, {110, 104}, {120, 108}, {130, 112}, {140, 116}});
    // The state is asked only once SyncPosted succeeds; asked earlier, the answer could come from
    // before the drag was handled.
    Check(s.SyncPosted() && s.AskView(vm::GetModified) == 1, "drawing modifies the constellation");
    s.Press({'S', {VK_CONTROL}});
    HWND dialog = s.Dialog("Save space");
    Check(dialog != nullptr, "Ctrl+S without a name opens the Save dialog");
    if (!dialog)
        return;
    s.AnswerFileDialog(dialog, folder + "\\orbit");
    std::string file = folder + "\\orbit.Skyglass-KTBL";
    Check(Await([&] { return Exists(file); }, "the file on disk"), "orbit.Skyglass-KTBL is written");
    // The file appears when the save begins; the view clears its modified state when the save is over.
    const bool saved = Await([&] { return s.AskView(vm::GetModified) == 0; }, "the save to finish", 10000);
    if (!saved)
        s.PrintDialogs();
    Check(saved, "saving clears the modified state");
    // Exists above ignores case, as Windows file names do; this reads the spelling on disk, so a
    // wrong case in the extension fails here.
    Check(ExactName(file) == "orbit.Skyglass-KTBL", "the name typed without extension gets \".Skyglass-KTBL\" exactly");
    Check(Await([&] { return s.Title() == "Vantor Skyglass - " + file; }, "the title after the save"),
          "the title names the saved file");
    ivec<StarPoint> stars;
    BoxRecorder quiet;
    Check(LoadConstellation(nullptr, file.c_str(), stars) && stars.Count() == 5, "it holds the five stars drawn");
    // Guards the indexing: with another count the check above has already failed and stars[4] may
    // not exist. The first and last points, (100, 100) and (140, 116), must differ by 40 and 16 in
    // the file; differences are compared, so the origin of the stored coordinates does not matter.
    if (stars.Count() == 5)
        Check(stars[0]->z == 300 && stars[4]->x - stars[0]->x == 40 && stars[4]->y - stars[0]->y == 16,
              "at the places drawn, in the focal plane");
    CloseUnmodified(s);
}

// Ctrl+N on a modified constellation: Cancel changes nothing, No clears it.
void NewAsksFirst(const std::string &exe) {
    e2e::Session s(exe, "", WorkFolder("new"));
    Check(s.MainWindow() != nullptr, "the main window appears");
    s.Press({VK_ESCAPE, {}});
    AwaitSplashEnd(s);
    s.Drag({{50, 50}, {60, 60}, {70, 70}});
    Check(s.SyncPosted() && s.AskView(vm::GetModified) == 1, "drawing modifies the constellation");
    s.Press({'N', {VK_CONTROL}});
    HWND question = s.Dialog("Vantor Skyglass");
    Check(question != nullptr, "Ctrl+N asks");
    if (!question)
        return;
    Check(e2e::Session::DialogText(question) == "Do you want to save your modified Constellation?",
          "whether to save the modified constellation");
    s.Click(question, IDCANCEL);
    // The question must be gone before Ctrl+N is pressed again, or the next search by the same
    // title could find this old box.
    Check(Await([&] { return !IsWindow(question); }, "the question to close"), "Cancel closes the question");
    Check(s.AskView(vm::GetModified) == 1, "after Cancel the constellation is still there, modified");

    s.Press({'N', {VK_CONTROL}});
    question = s.Dialog("Vantor Skyglass");
    Check(question != nullptr, "Ctrl+N asks again");
    if (!question)
        return;
    s.Click(question, IDNO);
    Check(Await([&] { return !IsWindow(question); }, "the question to close"), "No closes the question");
    Check(Await([&] { return s.AskView(vm::GetModified) == 0; }, "the constellation cleared"),
          "after No the constellation is cleared");
    Check(s.Title() == "Vantor Skyglass", "and the title is the program's name alone");
    CloseUnmodified(s);
}

// A file that is not a constellation is refused with a box, and the constellation shown stays.
void BadFilesAreRefused(const std::string &exe) {
    std::string folder = WorkFolder("bad");
    std::string stars = folder + "\\stars.Skyglass-KTBL", junk = folder + "\\junk.Skyglass-KTBL";
    CopyFileA(e2e::WindowsPath(example).c_str(), stars.c_str(), FALSE);
    // Share mode 0 locks the file while the handle is open, so CloseHandle has to come before the
    // program starts; otherwise the refusal could come from the lock and not from the content.
    HANDLE h = CreateFileA(junk.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    // 13 is the length of the text without its closing zero.
    WriteFile(h, "no table here", 13, &written, nullptr);
    CloseHandle(h);

    e2e::Session s(exe, "\"" + stars + "\"", folder);
    Check(s.MainWindow() != nullptr, "the main window appears with the example");
    Check(Await([&] { return s.Title() == "Vantor Skyglass - " + stars; }, "the example's title"),
          "the title names the example");
    std::string title = s.Title();
    s.Press({'O', {VK_CONTROL}});
    // The Open dialog has the same title as the Save dialog, so the title alone does not tell
    // which one is up; the key pressed before does.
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
    Check(Await([&] { return !IsWindow(box) && !IsWindow(dialog); }, "the box to close"), "OK closes the box");
    Check(s.Title() == title && s.AskView(vm::GetModified) == 0, "the constellation shown stays, with its title");
    CloseUnmodified(s);

    std::string missing = folder + "\\missing";
    e2e::Session t(exe, "\"" + missing + "\"", folder);
    // The box is looked for first: the main window is expected only after it is answered, so
    // waiting for the window here would run out.
    box = t.Dialog("Vantor Skyglass error");
    Check(box != nullptr && e2e::Session::DialogText(box) == "Unable to open file " + missing + ".Skyglass-KTBL",
          "a missing file on the command line is reported with the extension added");
    if (box)
        t.Click(box, IDOK);
    Check(t.MainWindow() != nullptr && t.View() != nullptr, "the main window appears after the box");
    Check(t.Title() == "Vantor Skyglass", "and the program starts without a constellation");
    CloseUnmodified(t);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: e2e_driver SKYGLASS_EXE SCENARIO\n");
        return 2;
    }
    // The lambdas adapt functions that also take the example. They capture nothing and read the
    // global when called, so the table can be built before example is set below.
    const std::map<std::string, std::function<void(const std::string &)>> scenarios = {
        {"window-modes", WindowModes},
        {"fly", FlyThroughTheGrid},
        {"splash", SplashPanelsAndSight},
        {"open-command-line", OpenFromTheCommandLine},
        {"draw-save", DrawAndSave},
        {"new-question", NewAsksFirst},
        {"bad-files", BadFilesAreRefused},
        {"alt-chords", [](const std::string &exe) { e2e::AltChords(exe, example); }},
        {"dialog-double-click", [](const std::string &exe) { e2e::DialogDoubleClick(exe, example); }},
        {"key-hint", [](const std::string &exe) { e2e::KeyHintAfterDialogs(exe, example); }},
        {"dotted-long-name", [](const std::string &exe) { e2e::DottedLongName(exe, example); }},
        {"close-no", [](const std::string &exe) { e2e::CloseWithNo(exe, example); }},
        {"wine-faces", [](const std::string &exe) { e2e::WineFaces(exe, example); }},
        {"keys-help", [](const std::string &exe) { e2e::KeysHelp(exe, example); }},
    };
    if (argc > 3)
        example = argv[3];
    // The process id keeps drivers running at the same time on desktops of their own.
    const std::string desktop = "skyglass-e2e-" + std::to_string(GetCurrentProcessId());
    // Comes before any scenario runs, so the program is not started until the desktop exists;
    // without one the run ends with 2 and no checks.
    if (!e2e::UseOwnDesktop(desktop, 1280, 1024)) {
        std::fprintf(stderr, "the desktop %s could not be made\n", desktop.c_str());
        return 2;
    }
    // Here the later arguments mean something else: argv[3] is the file to show, argv[4] the
    // picture, and the rest are steps. With argc at 5 the range from argv + 5 to argv + argc is
    // empty, so the steps may be left out.
    if (std::string(argv[2]) == "shot") { // by hand: FILE OUT.bmp [STEP...]
        if (argc < 5) {
            std::fprintf(stderr, "usage: e2e_driver SKYGLASS_EXE shot FILE OUT.bmp [STEP...]\n");
            return 2;
        }
        e2e::Shot(argv[1], argv[3], argv[4], std::vector<std::string>(argv + 5, argv + argc));
        return e2e::Failures();
    }
    // A negative result means the name is not a panel scenario and the table is tried next; zero
    // or more is the failure count and ends the run. A name known to both runs as a panel
    // scenario.
    if (int panelFailures = e2e::RunPanelScenario(argv[2], argv[1], example); panelFailures >= 0)
        return panelFailures;
    auto it = scenarios.find(argv[2]);
    if (it == scenarios.end()) {
        std::fprintf(stderr, "unknown scenario %s\n", argv[2]);
        return 2;
    }
    it->second(argv[1]);
    return e2e::Failures();
}
