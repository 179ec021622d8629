#include "tools/e2e/input_scenarios.h"

#include "tools/e2e/helpers.h"
#include "tools/e2e/session.h"
#include "view/viewmessages.h"

#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace e2e {

namespace {

// A copy of the example constellation in the scenario's folder, under `name`.
std::string CopyExample(const std::string &example, const std::string &folder, const std::string &name) {
    std::string file = folder + "\\" + name;
    CopyFileA(WindowsPath(example).c_str(), file.c_str(), FALSE);
    return file;
}

// The program started with `file` open, its view shown and the file's name in the title.
bool StartedWith(Session &s, const std::string &file) {
    const bool shown = s.MainWindow() != nullptr && s.View() != nullptr;
    return shown && Await([&] { return s.Title() == "Vantor Skyglass - " + file; }, "the title naming " + file);
}

RECT ClientOf(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return r;
}

// Leaves the window menu (an open popup takes one Escape, the menu mode another), so that the checks after a
// failed one still mean something.
void LeaveMenus(Session &s) {
    for (int i = 0; i < 3 && s.MenuFlags() != 0; ++i) {
        Session::PressKeys({VK_ESCAPE, {}});
        for (DWORD start = GetTickCount(); s.MenuFlags() != 0 && GetTickCount() - start < 1000;)
            Sleep(20);
    }
}

struct PopupSearch {
    DWORD pid;
    bool found;
};

BOOL CALLBACK FindPopupMenu(HWND window, LPARAM data) {
    auto &s = *reinterpret_cast<PopupSearch *>(data);
    char cls[32] = "";
    GetClassNameA(window, cls, sizeof cls);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == s.pid && std::string(cls) == "#32768" && IsWindowVisible(window))
        s.found = true;
    return !s.found;
}

bool PopupMenuShown(Session &s) {
    PopupSearch search{GetProcessId(s.Process()), false};
    EnumWindows(FindPopupMenu, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

// Each Alt shortcut does its command and leaves the keys flying: the window menu is armed only by a bare Alt
// press or Alt+Space.
void AltChords(const std::string &exe, const std::string &example) {
    const std::string folder = WorkFolder("alt");
    const std::string file = CopyExample(example, folder, "stars.Skyglass-KTBL");
    Session s(exe, "\"" + file + "\"", folder);
    Check(StartedWith(s, file), "the program shows the example");
    HWND view = s.View();
    if (!view)
        return;
    auto frames = [&] { return s.AskView(vm::GetSight, vm::SightFrameMask) & 0xFFFF; };
    auto colorOff = [&] { return s.AskView(vm::GetStarDisplay, vm::ColorOff) == static_cast<LRESULT>(vm::ColorOff); };
    HWND windowBefore = nullptr;
    const struct {
        Chord chord;
        const char *name;
        std::function<bool()> done;
    } chords[] = {
        {{VK_UP, {VK_MENU}}, "Alt+Up", [&] { return frames() == 3; }},
        {{VK_UP, {VK_MENU}, true}, "Alt+Up, Alt let go first", [&] { return frames() == 4; }},
        {{VK_DOWN, {VK_MENU}}, "Alt+Down", [&] { return frames() == 3; }},
        {{VK_DOWN, {VK_MENU}, true}, "Alt+Down, Alt let go first", [&] { return frames() == 2; }},
        {{VK_F5, {VK_MENU}}, "Alt+F5", [&] { return colorOff(); }},
        {{VK_F5, {VK_MENU}, true}, "Alt+F5, Alt let go first", [&] { return !colorOff(); }},
        {{VK_RETURN, {VK_MENU}}, "Alt+Enter", [&] { return s.MainWindow(0, windowBefore) != nullptr; }},
        {{VK_RETURN, {VK_MENU}, true},
         "Alt+Enter, Alt let go first",
         [&] { return s.MainWindow(0, windowBefore) != nullptr; }},
    };
    for (const auto &c : chords) {
        windowBefore = s.MainWindow(0);
        s.Press(c.chord);
        Check(Await(c.done, std::string("the command of ") + c.name), std::string(c.name) + " does its command");
        // Up flies forward: the stars and the read-out move. In the window menu it would only move the highlight.
        const unsigned long long before = PixelHash(view);
        s.Press({VK_UP, {}});
        Check(AwaitNewPicture(view, before, std::string("the picture after ") + c.name + " and Up"),
              std::string("after ") + c.name + " the Up key flies");
        // F5 is translated by the main window's shortcuts, which the window menu's loop does not consult.
        const unsigned modes = static_cast<unsigned>(s.AskView(vm::GetOsdModes, vm::OsdAllMask));
        const unsigned next = modes == vm::OsdAllNormal   ? vm::OsdAllDotted
                              : modes == vm::OsdAllDotted ? 0
                                                          : vm::OsdAllNormal;
        s.Press({VK_F5, {}});
        Check(AwaitOsd(s, next), std::string("after ") + c.name + " F5 steps the panels");
        Check(s.MenuFlags() == 0, std::string("and ") + c.name + " left no menu mode");
        LeaveMenus(s);
    }

    s.Press({VK_MENU, {}});
    Check(Await([&] { return s.MenuFlags() != 0; }, "the menu mode after Alt"),
          "a bare Alt press arms the window menu");
    Session::PressKeys({VK_ESCAPE, {}});
    Check(Await([&] { return s.MenuFlags() == 0; }, "the menu mode to end"), "Escape leaves it");
    s.Press({VK_SPACE, {VK_MENU}});
    Check(Await([&] { return PopupMenuShown(s); }, "the window menu to pop up"), "Alt+Space opens the window menu");
    LeaveMenus(s);
    Check(Await([&] { return !PopupMenuShown(s) && s.MenuFlags() == 0; }, "the window menu to close"),
          "Escape closes it");
    CloseAnsweringNo(s); // flying moved the stars
}

namespace {

BOOL CALLBACK FindList(HWND child, LPARAM data) {
    char cls[32] = "";
    GetClassNameA(child, cls, sizeof cls);
    if (std::string(cls) != "SysListView32")
        return TRUE;
    *reinterpret_cast<HWND *>(data) = child;
    return FALSE;
}

// A screen point on the first item of the dialog's file list: in list mode the items run down from the top-left
// corner, the first one's icon and name in the first row.
POINT FirstItemOf(HWND list) {
    POINT p{24, 8};
    ClientToScreen(list, &p);
    return p;
}

} // namespace

// A double-click on a file in the Open dialog closes the dialog on its second press; the button then comes up
// over the view. Neither that press nor any button state the view never saw go down draws a star.
void DialogDoubleClick(const std::string &exe, const std::string &example) {
    const std::string folder = WorkFolder("double-click");
    const std::string file = CopyExample(example, folder, "stars.Skyglass-KTBL");
    // Without a folder remembered from an earlier run the dialog opens in the program's own folder, which holds
    // only this file.
    RegDeleteKeyA(HKEY_CURRENT_USER,
                  "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\LastVisitedMRU");
    Session s(exe, "\"" + file + "\"", folder);
    Check(StartedWith(s, file), "the program shows the example");
    HWND view = s.View();
    if (!view)
        return;
    Check(s.AskView(vm::GetModified) == 0, "the loaded constellation is not modified");

    s.Press({'O', {VK_CONTROL}});
    HWND dialog = s.Dialog("Save space");
    Check(dialog != nullptr, "Ctrl+O opens the Open dialog");
    if (!dialog)
        return;
    HWND list = nullptr;
    Check(Await(
              [&] {
                  EnumChildWindows(dialog, FindList, reinterpret_cast<LPARAM>(&list));
                  return IsWindow(dialog) && list && IsWindowVisible(list) &&
                         SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 1;
              },
              "the dialog's file list to show the one file of " + folder),
          "the dialog lists the file");
    if (!list)
        return;
    const POINT item = FirstItemOf(list);
    // The first click selects the file (the list is ready for the second one once it shows the selection); the
    // second press follows well within the double-click time.
    Session::Mouse(item);
    Session::Mouse(item, Session::Button::Down);
    Session::Mouse(item, Session::Button::Up);
    Check(Await([&] { return (SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED) & LVIS_SELECTED) != 0; },
                "the click to select the file"),
          "a click selects the file");
    Session::Mouse(item, Session::Button::Down);
    Check(Await([&] { return !IsWindow(dialog); }, "the double-click to close the dialog"),
          "a double-click on the file opens it");
    // The button is still down: it is dragged over the view, released there, and the pointer moves on.
    RECT client = ClientOf(view);
    POINT middle{client.right / 2, client.bottom / 2};
    ClientToScreen(view, &middle);
    for (int i = 0; i < 4; ++i)
        Session::Mouse(POINT{middle.x + 7 * i, middle.y + 3 * i});
    Session::Mouse(POINT{middle.x + 30, middle.y + 12}, Session::Button::Up);
    for (int i = 0; i < 4; ++i)
        Session::Mouse(POINT{middle.x - 9 * i, middle.y - 5 * i});
    // A key typed after the mouse input is handled after it: once F5 has dotted the panels, the moves are done.
    s.Press({VK_F5, {}});
    Check(AwaitOsd(s, vm::OsdAllDotted), "the input after the double-click is handled");
    Check(s.AskView(vm::GetModified) == 0, "the double-click and the moves after it drew no star");
    Check(_stricmp(s.Title().c_str(), ("Vantor Skyglass - " + file).c_str()) == 0, "the title still names the file");

    for (int i = 0; i < 3; ++i)
        PostMessageA(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40 + 10 * i, 50));
    Check(s.SyncPosted() && s.AskView(vm::GetModified) == 0,
          "moves that report a left button the view never saw go down draw nothing");

    // A real drag in the view still draws. F5 popped up the OSD pane over the view's corner, so the drag starts
    // where nothing covers the view.
    POINT from{client.right * 3 / 4, client.bottom * 3 / 4};
    ClientToScreen(view, &from);
    Check(WindowFromPoint(from) == view, "the drag starts on the view itself");
    Session::Mouse(from, Session::Button::Down);
    Session::Mouse(POINT{from.x + 10, from.y + 5});
    Session::Mouse(POINT{from.x + 20, from.y + 10}, Session::Button::Up);
    Check(Await([&] { return s.AskView(vm::GetModified) == 1; }, "the drag to draw"), "a drag in the view draws");
    CloseAnsweringNo(s);
}

// The key hint shows the mode of the keys held; after a shortcut that opened a dialog or rebuilt the window it
// is the default hint again, without a further key.
void KeyHintAfterDialogs(const std::string &exe, const std::string &) {
    Session s(exe, "", WorkFolder("hint"));
    HWND view = s.MainWindow() ? s.View() : nullptr;
    Check(view != nullptr, "the main window and its view appear");
    if (!view)
        return;
    s.Press({VK_ESCAPE, {}});
    Check(AwaitSplashEnd(s), "a key ends the splash");
    const RECT client = ClientOf(view);
    const RECT hint{0, client.bottom - 15, client.right, client.bottom};
    Check(Await([&] { return LitPixels(view, &hint) > 20; }, "the hint to be drawn"), "the default hint shows");
    s.Repaint();
    const unsigned long long defaultHint = PixelHash(view, &hint);

    // Ctrl is let go only once the dialog shows, as a person's finger would; the dialog is left with Escape (whose
    // release reaches the view) and with its Cancel button (then no key reaches the view after Ctrl's release).
    for (const bool escape : {true, false}) {
        s.Front();
        Session::Key(VK_CONTROL, false);
        Session::PressKeys({'O', {}});
        HWND dialog = s.Dialog("Save space");
        Check(dialog != nullptr, "Ctrl+O opens the Open dialog");
        Await([&] { return dialog && GetForegroundWindow() == dialog && IsChild(dialog, s.Focus()); },
              "the dialog in front with the focus");
        Session::Key(VK_CONTROL, true);
        if (!dialog)
            return;
        const std::string how = escape ? "Escape" : "Cancel";
        if (escape) {
            Session::PressKeys({VK_ESCAPE, {}});
        } else {
            // A real click: input is handled in order, so Ctrl's release reaches the dialog first.
            RECT button{};
            GetWindowRect(GetDlgItem(dialog, IDCANCEL), &button);
            const POINT on{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
            LeftClickAt(on);
        }
        Check(Await([&] { return !IsWindow(dialog); }, how + " to close the dialog"), how + " closes it");
        Check(Await([&] { return PixelHash(view, &hint) == defaultHint; }, "the default hint after " + how),
              "after " + how + ", with no key held, the hint is the default one again");
    }

    // Each time Ctrl is let go once the new window shows.
    for (const char *mode : {"full screen", "windowed"}) {
        HWND before = s.MainWindow(0);
        s.Front();
        Session::Key(VK_CONTROL, false);
        Session::PressKeys({VK_F5, {}});
        Check(s.MainWindow(5000, before) != nullptr, std::string("Ctrl+F5 makes the window ") + mode);
        Await([&] { return s.View() && IsWindowVisible(s.View()) && GetForegroundWindow() == s.MainWindow(0); },
              "the view in the new window");
        Session::Key(VK_CONTROL, true);
    }
    Check(Await([&] { return PixelHash(view, &hint) == defaultHint; }, "the default hint after Ctrl+F5 twice"),
          "the hint is the default one after the window was rebuilt twice");
    CloseUnmodified(s);
}

// F5 dots the status line; with a name wider than the window the dots inside the window are still drawn.
void DottedLongName(const std::string &exe, const std::string &example) {
    const std::string folder = WorkFolder("long-name");
    const std::string file =
        CopyExample(example, folder, "a constellation with a name much wider than the window.Skyglass-KTBL");
    Session s(exe, "\"" + file + "\"", folder);
    Check(StartedWith(s, file), "the program shows the example under its long name");
    HWND view = s.View();
    if (!view)
        return;
    const RECT client = ClientOf(view);
    const RECT status{0, 0, client.right, 52}; // four times the 12-pixel font: the dotted status line
    s.Press({VK_F5, {}});
    Check(AwaitOsd(s, vm::OsdAllDotted), "F5 dots the panels");
    s.Press({VK_F5, {}});
    Check(AwaitOsd(s, 0), "F5 again hides them");
    // The OSD pane shows each change for a while, over the top left of the window: it goes first, as Escape does.
    const auto dismissPane = [&] {
        if (HWND pane = s.Dialog("OSD", 1000)) {
            PostMessageA(pane, WM_COMMAND, IDCANCEL, 0);
            Await([&] { return !IsWindowVisible(pane); }, "the OSD pane hidden");
        }
    };
    dismissPane();
    s.Repaint();
    const int without = LitPixels(view, &status);
    s.Press({VK_F5, {}});
    s.Press({VK_F5, {}});
    Check(AwaitOsd(s, vm::OsdAllDotted), "F5 twice dots them again");
    dismissPane();
    s.Repaint();
    int with = 0;
    Check(Await([&] { return (with = LitPixels(view, &status)) > without + 200; }, "the status line's dots"),
          "the dotted status line is drawn across the window");
    std::printf("     %d lit pixels in the status band without the status line, %d with it\n", without, with);
    CloseUnmodified(s);
}

// Closing a modified constellation and answering "No" ends the program, by Alt+F4 and by the close box.
void CloseWithNo(const std::string &exe, const std::string &) {
    const struct {
        const char *how;
        std::function<void(Session &)> close;
    } ways[] = {
        {"Alt+F4",
         [](Session &s) {
             s.Press({VK_F4, {VK_MENU}});
         }},
        {"Alt+F4 with Alt let go first",
         [](Session &s) {
             s.Press({VK_F4, {VK_MENU}, true});
         }},
        {"the close box", [](Session &s) { PostMessageA(s.MainWindow(0), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto &w : ways) {
        Session s(exe, "", WorkFolder("close"));
        Check(s.MainWindow() != nullptr && s.View() != nullptr, "the main window appears");
        s.Press({VK_ESCAPE, {}});
        AwaitSplashEnd(s);
        s.Drag({{80, 80}, {90, 85}});
        Check(s.SyncPosted() && s.AskView(vm::GetModified) == 1, "drawing modifies the constellation");
        w.close(s);
        HWND question = s.Dialog("Vantor Skyglass");
        Check(question != nullptr, std::string(w.how) + " asks whether to save");
        if (!question)
            return;
        s.Click(question, IDNO);
        Check(s.WaitForExit(5000), std::string("after ") + w.how + " and No the program ends");
        Check(s.ExitCode() == 0, "with exit code 0");
    }
}

namespace {

// The family of the font GDI picks for `request` (GetTextFace may give back a substituted name as asked for,
// "MS Shell Dlg"; the outline metrics name the font file's own family).
std::string FaceChosenFor(const LOGFONTA &request) {
    HFONT font = CreateFontIndirectA(&request);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    std::string family;
    if (UINT size = GetOutlineTextMetricsA(dc, 0, nullptr)) {
        std::vector<char> buffer(size);
        auto *metrics = reinterpret_cast<OUTLINETEXTMETRICA *>(buffer.data());
        if (GetOutlineTextMetricsA(dc, size, metrics))
            family = buffer.data() + reinterpret_cast<UINT_PTR>(metrics->otmpFamilyName);
    } else {
        char face[LF_FACESIZE] = "";
        GetTextFaceA(dc, sizeof face, face); // a bitmap font
        family = face;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return family;
}

LOGFONTA Request(const char *face, BYTE charset = DEFAULT_CHARSET) {
    LOGFONTA lf{};
    lf.lfHeight = -13;
    lf.lfCharSet = charset;
    lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
    return lf;
}

} // namespace

// The faces Wine draws with are there: Marlett for the caption buttons, Tahoma behind "MS Shell Dlg" (the
// dialogs' face) and the default GUI font. GDI is asked which face it picks, in the program's own prefix.
void WineFaces(const std::string &exe, const std::string &) {
    Check(FaceChosenFor(Request("Marlett", SYMBOL_CHARSET)) == "Marlett", "the caption buttons' face Marlett is found");
    const std::string shellDlg = FaceChosenFor(Request("MS Shell Dlg"));
    Check(shellDlg == "Tahoma", "\"MS Shell Dlg\" is drawn in Tahoma (" + shellDlg + ")");
    LOGFONTA gui{};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
    const std::string guiFace = FaceChosenFor(gui);
    Check(guiFace == "Tahoma", "the default GUI font (" + std::string(gui.lfFaceName) + ") is drawn in Tahoma");
    // The status line's font: the default GUI font asked for at 12 x 8 with fixed pitch, modern family.
    LOGFONTA status = gui;
    status.lfHeight = 12;
    status.lfWidth = 8;
    status.lfPitchAndFamily = 0x31;
    std::printf("     the status line's font request gets the face \"%s\"\n", FaceChosenFor(status).c_str());

    // And a dialog of the program itself shows its texts (its face is the one asked for above).
    Session s(exe, "", WorkFolder("faces"));
    Check(s.MainWindow() != nullptr && s.View() != nullptr, "the main window appears");
    s.Press({'O', {VK_CONTROL}});
    HWND dialog = s.Dialog("Save space");
    Check(dialog != nullptr && !Session::DialogText(dialog).empty(), "the Open dialog shows its texts");
    if (dialog) {
        s.Click(dialog, IDCANCEL);
        Check(Await([&] { return !IsWindow(dialog); }, "the dialog to close"), "Cancel closes it");
    }
    CloseUnmodified(s);
}

} // namespace e2e
