// The control panel's end-to-end scenarios. Every press is real mouse input (SendInput) on the panes' buttons,
// found by their control ids; results are read back from the view's answers, its pixels and the files written.
#include "tools/e2e/panels.h"

#include "appframe/vtapp/boxrecorder.h"
#include "controlpanel/panelresources.h"
#include "tools/e2e/helpers.h"
#include "tools/e2e/session.h"
#include "view/constellationfile.h"
#include "view/viewmessages.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

namespace e2e {
namespace {

// Mouse input ----------------------------------------------------------------------------------------------
// Every button goes with the place it is meant for (see Session::Mouse): the pointer may have been put back by
// Wine to where it was before the last move.

void MoveTo(POINT p) {
    Session::Mouse(p);
    Sleep(30);
}

POINT CenterOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return POINT{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
}

void Sync(Session &s);

// A visible pane of the program: a dialog window with this caption.
HWND Pane(Session &s, const char *caption, DWORD ms = 3000) { return s.Dialog(caption, ms); }

// Puts the pointer on the pane's button `id` once the pane is the window there (a pane just shown may still be
// under its opener): the button's centre, or no point when the pane or the button is missing or covered.
bool PointAtButton(Session &s, HWND pane, int id, POINT &at) {
    HWND button = pane ? GetDlgItem(pane, id) : nullptr;
    if (!button)
        return false;
    at = CenterOf(button);
    if (!Await([&] { return GetAncestor(WindowFromPoint(at), GA_ROOT) == pane; }, "the pane on top at its button"))
        return false;
    // The pointer rests on the button until the program has seen it there: a pane that is activated by the press
    // moves a pointer that it finds outside into itself, and a click whose release lands elsewhere is no click.
    MoveTo(at);
    Sleep(100);
    Sync(s);
    return true;
}

// Clicks the pane's button `id` with the mouse; false when the pane or the button is missing or covered.
bool Press(Session &s, HWND pane, int id) {
    POINT at{};
    if (!PointAtButton(s, pane, id, at))
        return false;
    Session::Mouse(at, Session::Button::Down);
    Sleep(30);
    Session::Mouse(at, Session::Button::Up);
    Sleep(100);
    Sync(s);
    return true;
}

// Holds the pane's button `id` down for `ms`.
void Hold(Session &s, HWND pane, int id, DWORD ms) {
    POINT at{};
    if (!PointAtButton(s, pane, id, at))
        return;
    Session::Mouse(at, Session::Button::Down);
    Sleep(ms);
    Session::Mouse(at, Session::Button::Up);
    Sleep(300);
}

// Pixels ---------------------------------------------------------------------------------------------------

struct Pixels {
    int w = 0, h = 0;
    std::vector<DWORD> p;
    bool Lit(int x, int y) const { return (p[y * w + x] & 0xFFFFFF) != 0; }
    int LitCount() const {
        int n = 0;
        for (DWORD v : p)
            n += (v & 0xFFFFFF) != 0;
        return n;
    }
};

// The screen's pixels under the client area of `window`.
Pixels ClientPixels(HWND window) {
    Pixels out;
    RECT r{};
    if (!window || !GetClientRect(window, &r))
        return out;
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    out.w = r.right;
    out.h = r.bottom;
    if (out.w <= 0 || out.h <= 0)
        return out;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = out.w;
    info.bmiHeader.biHeight = -out.h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bitmap);
    BitBlt(mem, 0, 0, out.w, out.h, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    out.p.assign(static_cast<DWORD *>(bits), static_cast<DWORD *>(bits) + out.w * out.h);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return out;
}

struct PaneSearch {
    DWORD pid;
    std::vector<RECT> rects;
};

BOOL CALLBACK CollectPane(HWND window, LPARAM data) {
    auto &search = *reinterpret_cast<PaneSearch *>(data);
    char cls[64] = "";
    GetClassNameA(window, cls, sizeof cls);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    RECT r{};
    if (pid == search.pid && std::string(cls) == "#32770" && IsWindowVisible(window) && GetWindowRect(window, &r))
        search.rects.push_back(r);
    return TRUE;
}

// The view's pixels with those under the program's visible panes, and under `more`, made black: the stars alone.
Pixels StarPixels(HWND view, std::vector<RECT> more = {}) {
    Pixels px = ClientPixels(view);
    DWORD pid = 0;
    GetWindowThreadProcessId(view, &pid);
    PaneSearch search{pid, {}};
    EnumWindows(CollectPane, reinterpret_cast<LPARAM>(&search));
    search.rects.insert(search.rects.end(), more.begin(), more.end());
    POINT origin{0, 0};
    ClientToScreen(view, &origin);
    for (const RECT &r : search.rects)
        for (int y = std::max(0L, r.top - origin.y); y < std::min<LONG>(px.h, r.bottom - origin.y); ++y)
            for (int x = std::max(0L, r.left - origin.x); x < std::min<LONG>(px.w, r.right - origin.x); ++x)
                px.p[y * px.w + x] = 0;
    return px;
}

// The screen rectangles of the program's visible panes.
std::vector<RECT> PaneRects(HWND view) {
    DWORD pid = 0;
    GetWindowThreadProcessId(view, &pid);
    PaneSearch search{pid, {}};
    EnumWindows(CollectPane, reinterpret_cast<LPARAM>(&search));
    return search.rects;
}

// The share of lit pixels of `a` that `b` has lit at the mirrored place (left and right swapped), allowing one
// pixel of rounding either way.
double MirrorMatch(const Pixels &a, const Pixels &b) {
    if (a.w != b.w || a.h != b.h || a.w == 0)
        return 0;
    int lit = 0, matched = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            if (!a.Lit(x, y))
                continue;
            ++lit;
            const int m = a.w - 1 - x;
            bool found = false;
            for (int d = -2; d <= 2 && !found; ++d)
                found = m + d >= 0 && m + d < a.w && b.Lit(m + d, y);
            matched += found;
        }
    return lit ? static_cast<double>(matched) / lit : 0;
}

// Common steps -----------------------------------------------------------------------------------------------

// Waits until the program has done what it was given: a question to the view is answered only when its thread is
// free again (hiding a pane can hold it for a while), then the picture reaches the screen.
void Sync(Session &s) {
    s.AskView(vm::GetModified);
    Sleep(300);
}

// Escape in a pane hides it, as the close box does.
void EscapePane(Session &s, HWND pane) {
    if (!pane || !IsWindowVisible(pane))
        return;
    SetForegroundWindow(pane);
    Sleep(200);
    Session::PressKeys({VK_ESCAPE, {}});
    Await([&] { return !IsWindowVisible(pane); }, "the pane hidden");
    Sync(s);
}

// The program with the example constellation, the splash ended, no text panels or sight over the stars.
bool StartWithExample(Session &s, const std::string &example, bool plain) {
    if (!s.MainWindow() || !s.View())
        return false;
    Sleep(500);
    SetForegroundWindow(s.MainWindow());
    s.Press({VK_ESCAPE, {}});
    Sleep(300);
    if (plain) {
        s.AskView(vm::SetOsdModes, vm::OsdAllMask, 0);
        s.AskView(vm::SetSight, vm::SightOff, vm::SightOff);
        // The OSD and Sight panes show the change for a while: away with them.
        EscapePane(s, Pane(s, "OSD", 1000));
        EscapePane(s, Pane(s, "Sight", 1000));
        Sync(s);
    }
    (void)example;
    return true;
}

// Right click in the middle of the view: the root pane. A root pane still up from opening a sub-pane hides when
// its 4 s are over, even if the right click has just moved it: it is closed first, so the pane the scenario
// clicks on is a fresh one whatever the machine's speed.
HWND OpenRoot(Session &s) {
    EscapePane(s, Pane(s, "Control", 0));
    POINT p = CenterOf(s.View());
    p.x -= 150;
    p.y -= 100;
    RightClickAt(p);
    Sync(s);
    return Pane(s, "Control");
}

// Opens the root pane, then the second-level pane through button `id`.
HWND OpenPane(Session &s, int id, const char *caption) {
    HWND root = OpenRoot(s);
    if (!root || !Press(s, root, id))
        return nullptr;
    return Pane(s, caption);
}

void CloseWithoutSaving(Session &s) {
    PostMessageA(s.MainWindow(1000), WM_CLOSE, 0, 0);
    if (HWND question = s.Dialog("Vantor Skyglass", 2000))
        s.Click(question, IDNO);
    // Without a window manager, Wine waits up to two seconds for each visible pane to be withdrawn.
    Check(s.WaitForExit(20000), "the program closes");
}

std::string Quoted(const std::string &path) { return "\"" + WindowsPath(path) + "\""; }

// Scenarios --------------------------------------------------------------------------------------------------

// A right click shows the root pane at the pointer, with its six buttons.
void RootPane(const std::string &exe, const std::string &example) {
    Session s(exe, Quoted(example), WorkFolder("panel-root"));
    Check(StartWithExample(s, example, false), "the program starts with the example");
    POINT p = CenterOf(s.View());
    RightClickAt(p);
    HWND root = Pane(s, "Control");
    Check(root != nullptr, "a right click shows the pane \"Control\"");
    if (!root)
        return;
    RECT r{};
    GetWindowRect(root, &r);
    if (r.left != p.x || r.top != p.y)
        std::printf("     the right click at %ld,%ld; the pane at %ld,%ld\n", p.x, p.y, r.left, r.top);
    Check(r.left == p.x && r.top == p.y, "at the pointer");
    bool all = true;
    for (int id : {IDC_OPEN_FILE, IDC_OPEN_DISPLAY, IDC_OPEN_EDIT, IDC_OPEN_MOVEMENT, IDC_OPEN_SPECIAL, IDC_EXIT})
        all = all && GetDlgItem(root, id) && IsWindowVisible(GetDlgItem(root, id));
    Check(all, "with File, Display, Edit, Movement, Special and Exit");
    Check((GetWindowLongA(root, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, "on top of the other windows");
    // Drawing in the view hides the panel again.
    PostMessageA(s.View(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    PostMessageA(s.View(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    Check(Await([&] { return !IsWindowVisible(root); }, "the root pane hidden"), "drawing in the view hides it");
    CloseWithoutSaving(s);
}

// File -> Save as writes the file the user names.
void FileSave(const std::string &exe, const std::string &example) {
    const std::string folder = WorkFolder("panel-save");
    Session s(exe, "", folder);
    Check(StartWithExample(s, example, false), "the program starts");
    s.Drag({{100, 100}, {120, 110}, {140, 120}});
    Sleep(300);
    HWND file = OpenPane(s, IDC_OPEN_FILE, "File");
    Check(file != nullptr, "Control -> File opens the File pane");
    if (!file)
        return;
    Press(s, file, IDC_FILE_SAVE);
    HWND dialog = s.Dialog("Save space");
    Check(dialog != nullptr, "File -> Save without a name opens the Save dialog");
    if (!dialog)
        return;
    s.AnswerFileDialog(dialog, folder + "\\panes");
    const std::string path = folder + "\\panes.Skyglass-KTBL";
    Check(Await([&] { return Exists(path); }, "the file"), "the file is written");
    Await([&] { return s.AskView(vm::GetModified) == 0; }, "the save to end", 10000);
    ivec<StarPoint> stars;
    BoxRecorder quiet;
    Check(LoadConstellation(nullptr, path.c_str(), stars) && stars.Count() == 3, "it holds the three stars drawn");
    Check(s.AskView(vm::GetModified) == 0, "and the view is no longer modified");
    Check(!IsWindowVisible(file), "the File pane hid after its command");
    CloseWithoutSaving(s);
}

// File -> Load over a modified constellation: "No" to the question, then the Open dialog, owned by the main window,
// keeps everything behind it from input, the panes too.
void FileLoadDialogOwnsTheWindow(const std::string &exe, const std::string &example) {
    Session s(exe, "", WorkFolder("panel-load"));
    Check(StartWithExample(s, example, false), "the program starts");
    s.Drag({{100, 100}, {120, 110}});
    Sleep(300);
    HWND file = OpenPane(s, IDC_OPEN_FILE, "File");
    Check(file != nullptr, "Control -> File opens the File pane");
    HWND root = Pane(s, "Control", 0); // up from opening File until its hide timer
    if (!file || !root)
        return;
    Press(s, file, IDC_FILE_LOAD);
    HWND question = s.Dialog("Vantor Skyglass");
    Check(question != nullptr, "File -> Load asks whether to save");
    if (!question)
        return;
    s.Click(question, IDNO);
    HWND dialog = s.Dialog("Save space");
    Check(dialog != nullptr, "after No the Open dialog opens");
    if (!dialog)
        return;
    Check(GetWindow(dialog, GW_OWNER) == s.MainWindow(0), "owned by the main window");
    Check(!IsWindowEnabled(s.MainWindow(0)), "which is disabled while it runs");
    // The panes take no clicks meanwhile; the view, in the disabled main window, takes no right click either.
    Check(!IsWindowEnabled(root) && !IsWindowEnabled(file), "the panes are disabled");
    POINT p = CenterOf(s.View());
    p.x -= 150;
    p.y += 150;
    RightClickAt(p);
    Sleep(500);
    Check(s.Dialog("Save space", 0) == dialog && IsWindowEnabled(dialog), "the dialog goes on");
    s.Click(dialog, IDCANCEL);
    Check(Await([&] { return !IsWindow(dialog); }, "the dialog to close"), "Cancel closes it");
    // The program enables them once its call of the dialog has returned, a moment after the dialog's window went.
    Check(Await([&] { return IsWindowEnabled(root) && IsWindowEnabled(file); }, "the panes to be enabled"),
          "and the panes take clicks again");
    CloseWithoutSaving(s);
}

// Display -> Stars: holding ">" makes the stars grow; "@" brings them back.
void StarsGrow(const std::string &exe, const std::string &example) {
    Session s(exe, Quoted(example), WorkFolder("panel-stars"));
    Check(StartWithExample(s, example, true), "the program starts with the example, plain");
    HWND display = OpenPane(s, IDC_OPEN_DISPLAY, "Display");
    Check(display != nullptr, "Control -> Display opens the Display pane");
    if (!display)
        return;
    Press(s, display, IDC_OPEN_STARS);
    HWND stars = Pane(s, "Stars");
    Check(stars != nullptr, "Display -> Stars opens the Stars pane");
    if (!stars)
        return;
    Check(IsDlgButtonChecked(stars, IDC_STAR_COLOR) == BST_CHECKED, "Color is checked");
    Check(IsDlgButtonChecked(stars, IDC_STAR_BRIGHTNESS) == BST_CHECKED, "Brightness is checked");
    Sync(s);
    const std::vector<RECT> panes = PaneRects(s.View());
    const int before = StarPixels(s.View(), panes).LitCount();
    Hold(s, stars, IDC_STEP_UP, 1000);
    Sync(s);
    const int grown = StarPixels(s.View(), panes).LitCount();
    std::printf("     %d lit pixels before, %d after holding >\n", before, grown);
    Check(grown > before, "holding > makes the stars bigger");
    Press(s, stars, IDC_STEP_RESET);
    Sync(s);
    const int reset = StarPixels(s.View(), panes).LitCount();
    Check(reset < grown, "@ makes them small again");
    Press(s, stars, IDC_STAR_COLOR);
    Check(s.AskView(vm::GetStarDisplay, vm::ColorOff) == vm::ColorOff, "unchecking Color turns color off");
    CloseWithoutSaving(s);
}

// Special -> 3D Reflect mirrors the picture; Random Jump asks to fasten the seat belts first.
void Special(const std::string &exe, const std::string &example) {
    Session s(exe, Quoted(example), WorkFolder("panel-special"));
    Check(StartWithExample(s, example, true), "the program starts with the example, plain");
    const Pixels before = ClientPixels(s.View());
    HWND special = OpenPane(s, IDC_OPEN_SPECIAL, "Special");
    Check(special != nullptr, "Control -> Special opens the Special pane");
    if (!special)
        return;
    HWND root = Pane(s, "Control", 500);
    Check(root != nullptr, "the root pane stays beside it");
    Press(s, special, IDC_REFLECT_3D);
    Check(!IsWindowVisible(special), "the Special pane hides after the command");
    Sync(s);
    EscapePane(s, root); // nothing over the view when its pixels are read
    const Pixels after = ClientPixels(s.View());
    const double match = MirrorMatch(before, after), back = MirrorMatch(after, before);
    std::printf("     %d lit pixels before, %d after; %.3f and %.3f mirrored\n", before.LitCount(), after.LitCount(),
                match, back);
    Check(before.LitCount() > 50 && match > 0.95 && back > 0.95, "3D Reflect mirrors the picture left to right");
    Check(s.AskView(vm::GetModified) == 0, "and does not make the constellation modified");

    special = OpenPane(s, IDC_OPEN_SPECIAL, "Special");
    if (!special)
        return;
    Press(s, special, IDC_RANDOM_JUMP);
    HWND box = s.Dialog("Vantor Skyglass", 3000);
    Check(box != nullptr && Session::DialogText(box) == "FASTEN SEAT BELTS!", "Random Jump shows the seat-belt box");
    if (box)
        s.Click(box, IDOK);
    Sleep(500);
    Check(s.AskView(vm::GetModified) == 1, "then the jump moves the constellation");
    CloseWithoutSaving(s);
}

// Edit -> Text: typed text shows as preview stars, Ok commits them.
void TextPane(const std::string &exe, const std::string &example) {
    Session s(exe, "", WorkFolder("panel-text"));
    Check(StartWithExample(s, example, true), "the program starts empty, plain");
    HWND edit = OpenPane(s, IDC_OPEN_EDIT, "Edit");
    Check(edit != nullptr, "Control -> Edit opens the Edit pane");
    if (!edit)
        return;
    Press(s, edit, IDC_OPEN_TEXT);
    HWND text = Pane(s, "Text");
    Check(text != nullptr, "Edit -> Text opens the Text pane");
    if (!text)
        return;
    LeftClickAt(CenterOf(GetDlgItem(text, IDC_TEXT_LEFT_EDIT)));
    Sleep(200);
    s.Type("Sky");
    Sync(s);
    const std::vector<RECT> panes = PaneRects(s.View());
    const int preview = StarPixels(s.View(), panes).LitCount();
    std::printf("     %d lit pixels of preview\n", preview);
    Check(preview > 20, "the typed text shows as preview stars");
    Check(s.AskView(vm::GetModified) == 0, "not yet part of the constellation");
    Press(s, text, IDOK);
    Sync(s);
    Check(!IsWindowVisible(text), "Ok hides the Text pane");
    Check(s.AskView(vm::GetModified) == 1, "and commits the stars");
    Check(StarPixels(s.View(), panes).LitCount() > 20, "which stay on screen");
    CloseWithoutSaving(s);
}

// A copied constellation pasted back: the Paste pane pops up; Ok commits the preview, or Cancel drops it.
void PasteFromThePane(const std::string &exe, const std::string &example, bool commit) {
    Session s(exe, Quoted(example), WorkFolder(commit ? "panel-paste-ok" : "panel-paste-cancel"));
    Check(StartWithExample(s, example, true), "the program starts with the example, plain");
    HWND edit = OpenPane(s, IDC_OPEN_EDIT, "Edit");
    Check(edit != nullptr, "Control -> Edit opens the Edit pane");
    if (!edit)
        return;
    Press(s, edit, IDC_EDIT_COPY);
    edit = OpenPane(s, IDC_OPEN_EDIT, "Edit");
    Press(s, edit, IDC_EDIT_CLEAR);
    Sync(s);
    Check(s.AskView(vm::GetModified) == 0, "Copy, then Clear empties the view");
    edit = OpenPane(s, IDC_OPEN_EDIT, "Edit");
    Press(s, edit, IDC_EDIT_PASTE);
    HWND paste = Pane(s, "Paste");
    const DWORD shown = GetTickCount();
    Check(paste != nullptr, "Paste pops up the Paste pane");
    if (!paste)
        return;
    Check(IsDlgButtonChecked(paste, IDC_PASTE_CONSTELLATION) == BST_CHECKED, "with Constellation chosen");
    if (const char *shots = std::getenv("SKYGLASS_SHOTS"))
        SaveScreen(std::string(shots) + "\\Paste.bmp");
    Sync(s);
    // Panes that hide meanwhile may still be on the screen for a moment: their places are left out.
    const std::vector<RECT> panes = PaneRects(s.View());
    const int preview = StarPixels(s.View(), panes).LitCount();
    Check(preview > 50, "the pasted constellation shows as a preview");
    // A popped-up pane hides by itself 5 s after it showed unless it is used.
    std::printf("     %s pressed %lu ms after the pane popped up\n", commit ? "Ok" : "Cancel",
                static_cast<unsigned long>(GetTickCount() - shown));
    Press(s, paste, commit ? IDOK : IDCANCEL);
    Sync(s);
    Check(!IsWindowVisible(paste), "the Paste pane hides when the view is done");
    const int lit = StarPixels(s.View(), panes).LitCount();
    std::printf("     %d lit pixels of preview, %d after %s\n", preview, lit, commit ? "Ok" : "Cancel");
    if (commit) {
        Check(lit > 50, "Ok commits the preview: the stars stay");
        Check(s.AskView(vm::GetModified) == 1, "as part of the constellation");
    } else {
        Check(lit == 0, "Cancel drops the preview: the view is empty again");
    }
    CloseWithoutSaving(s);
}

// Every pane opened in turn, the screen saved after each (run by hand: the pictures go to the folder given; the
// paste scenarios save the Paste pane there too).
void Tour(const std::string &exe, const std::string &example) {
    const char *folder = std::getenv("SKYGLASS_SHOTS");
    const std::string out = folder ? folder : WorkFolder("panel-tour");
    Session s(exe, Quoted(example), out);
    StartWithExample(s, example, false);
    auto shot = [&](const char *name) {
        Sync(s);
        Sleep(400);
        SaveScreen(out + "\\" + name + ".bmp");
    };
    HWND root = OpenRoot(s);
    shot("root");
    const struct {
        int id;
        const char *caption;
    } second[] = {{IDC_OPEN_FILE, "File"},
                  {IDC_OPEN_DISPLAY, "Display"},
                  {IDC_OPEN_EDIT, "Edit"},
                  {IDC_OPEN_MOVEMENT, "Movement"},
                  {IDC_OPEN_SPECIAL, "Special"}};
    for (const auto &p : second) {
        root = OpenRoot(s);
        Press(s, root, p.id);
        shot(p.caption);
        if (HWND pane = Pane(s, p.caption, 500))
            ShowWindow(pane, SW_HIDE);
    }
    const struct {
        int id;
        const char *caption;
    } third[] = {{IDC_OPEN_OSD, "OSD"},
                 {IDC_OPEN_SIGHT, "Sight"},
                 {IDC_OPEN_WINDOW, "Window"},
                 {IDC_OPEN_STARS, "Stars"},
                 {IDC_OPEN_ZOOM, "Zoom"}};
    for (const auto &p : third) {
        HWND display = OpenPane(s, IDC_OPEN_DISPLAY, "Display");
        Press(s, display, p.id);
        shot(p.caption);
        if (HWND pane = Pane(s, p.caption, 500))
            ShowWindow(pane, SW_HIDE);
    }
    HWND edit = OpenPane(s, IDC_OPEN_EDIT, "Edit");
    Press(s, edit, IDC_OPEN_TEXT);
    shot("Text");
    CloseWithoutSaving(s);
}

} // namespace

int RunPanelScenario(const std::string &name, const std::string &exe, const std::string &example) {
    const std::map<std::string, std::function<void()>> scenarios = {
        {"panel-root", [&] { RootPane(exe, example); }},
        {"panel-file-save", [&] { FileSave(exe, example); }},
        {"panel-load-owner", [&] { FileLoadDialogOwnsTheWindow(exe, example); }},
        {"panel-stars", [&] { StarsGrow(exe, example); }},
        {"panel-special", [&] { Special(exe, example); }},
        {"panel-text", [&] { TextPane(exe, example); }},
        {"panel-paste-ok", [&] { PasteFromThePane(exe, example, true); }},
        {"panel-paste-cancel", [&] { PasteFromThePane(exe, example, false); }},
        {"panel-tour", [&] { Tour(exe, example); }},
    };
    auto it = scenarios.find(name);
    if (it == scenarios.end())
        return -1;
    it->second();
    return Failures();
}

} // namespace e2e
