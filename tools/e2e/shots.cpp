/*
 * Drives a running program through a Session and reads the results from its windows and the
 * screen. One function opens the keys help, compares its text and closes it again; the other turns
 * step strings into key chords or a right click and saves the resulting picture. Order matters in
 * the second: the window gets its size and the splash ends before the steps are typed, and the
 * view is repainted before the screen is read. Problems are reported through Check, and a function
 * returns early when it has no window to work on.
 */
#include "tools/e2e/shots.h"

#include "resources/resource.h"
#include "tools/e2e/helpers.h"
#include "tools/e2e/session.h"
#include "view/viewmessages.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace e2e {

namespace {

constexpr const char *helpCaption = "Vantor Skyglass: keys and mouse";

// GetDlgItemTextA asks the control with WM_GETTEXT, which works across processes. Text beyond 8191
// characters is cut off, and a missing control gives an empty string.
std::string HelpText(HWND dialog) {
    char text[8192] = "";
    GetDlgItemTextA(dialog, IDC_KEYS_HELP_TEXT, text, sizeof text);
    return text;
}

struct KeyName {
    const char *name;
    WORD key;
};

// A step must spell these names exactly, case included; a key without a row here makes ParseChord
// fail.
constexpr KeyName keys[] = {{"Up", VK_UP},        {"Down", VK_DOWN},  {"Left", VK_LEFT},    {"Right", VK_RIGHT},
                            {"Home", VK_HOME},    {"End", VK_END},    {"PageUp", VK_PRIOR}, {"PageDown", VK_NEXT},
                            {"Enter", VK_RETURN}, {"Esc", VK_ESCAPE}, {"F1", VK_F1},        {"F5", VK_F5}};
constexpr KeyName modifiers[] = {{"Ctrl", VK_CONTROL}, {"Alt", VK_MENU}, {"Shift", VK_SHIFT}};

// "Ctrl+Alt+Up" as a chord; false for a name it does not know.
bool ParseChord(std::string text, Chord &chord) {
    // Clears what an earlier step left, since modifiers are appended. "Ctrl+Alt+Up" loses "Ctrl+"
    // and then "Alt+" in the loop, and the remaining "Up" is looked up as the key.
    chord = Chord{0, {}};
    for (size_t plus; (plus = text.find('+')) != std::string::npos; text.erase(0, plus + 1)) {
        const std::string name = text.substr(0, plus);
        bool known = false;
        for (const KeyName &m : modifiers)
            if (name == m.name) {
                chord.modifiers.push_back(m.key);
                known = true;
            }
        if (!known)
            return false;
    }
    for (const KeyName &k : keys)
        if (text == k.name)
            chord.key = k.key;
    // The key is still 0 when no name matched, as for "Ctrl+", where nothing remains after the
    // last plus.
    return chord.key != 0;
}

} // namespace

void KeysHelp(const std::string &exe, const std::string &example) {
    Session s(exe, "\"" + WindowsPath(example) + "\"", WorkFolder("keys-help"));
    HWND main = s.MainWindow();
    Check(main != nullptr && s.View() != nullptr, "the program shows the example");
    s.Press({VK_F1, {}});
    HWND help = s.Dialog(helpCaption);
    Check(help != nullptr, "F1 shows the keys and mouse help");
    if (!help) {
        s.PrintDialogs();
        return;
    }
    Check(GetWindow(help, GW_OWNER) == s.MainWindow(0), "owned by the main window");
    const std::string text = HelpText(help);
    // The tab ties each key to its description, and the line end shows that nothing follows it;
    // the last fragment leaves the line end out.
    for (const char *line :
         {"Up\tfly forward\r\n", "Ctrl+F5, Alt+Enter\tfull screen on or off\r\n",
          "F1\tthis list of keys and mouse actions\r\n", "Right click, menu key\tshow the control panel"})
        Check(text.find(line) != std::string::npos, std::string("the help lists \"") + line + "\"");
    if (const char *shots = std::getenv("SKYGLASS_SHOTS")) {
        RECT area{};
        GetWindowRect(help, &area);
        SaveScreen(std::string(shots) + "\\keys-help.bmp", &area);
    }
    // Press would put the main window in front first, so the key goes by PressKeys to the window
    // with the focus.
    Session::PressKeys({VK_ESCAPE, {}});
    Check(Await([&] { return !IsWindow(help); }, "the help to close"), "Escape closes the help");
    // Read before F5 is typed, because the expected result depends on it: all normal becomes all
    // dotted, and any other mix becomes all normal.
    const unsigned modes = static_cast<unsigned>(s.AskView(vm::GetOsdModes, vm::OsdAllMask));
    s.Press({VK_F5, {}});
    Check(AwaitOsd(s, modes == vm::OsdAllNormal ? vm::OsdAllDotted : vm::OsdAllNormal), "then the keys work again");
    CloseUnmodified(s);
}

void Shot(const std::string &exe, const std::string &file, const std::string &out,
          const std::vector<std::string> &steps) {
    Session s(exe, "\"" + WindowsPath(file) + "\"", WorkFolder("shot"));
    HWND main = s.MainWindow();
    HWND view = s.View();
    Check(main != nullptr && view != nullptr, "the program shows " + file);
    if (!view)
        return;
    // A view of 1024 x 720 pixels, whatever the frame around it.
    RECT frame{0, 0, 1024, 720};
    // Grows the client size by the frame of this window's styles, FALSE meaning no menu bar. Left
    // and top may turn negative, so the size passed on is a difference of edges.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(main, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(main, GWL_EXSTYLE)));
    SetWindowPos(main, nullptr, 20, 20, frame.right - frame.left, frame.bottom - frame.top, SWP_NOZORDER);
    s.Press({VK_SHIFT, {}}); // any key ends the splash
    Check(AwaitSplashEnd(s), "the splash is over");
    for (const std::string &step : steps) {
        if (step == "panel") {
            RECT client{};
            GetClientRect(view, &client);
            // In a view of 1024 x 720 this is (768, 72), turned into screen coordinates for the
            // mouse.
            POINT at{client.right * 3 / 4, client.bottom / 10};
            ClientToScreen(view, &at);
            RightClickAt(at);
            continue;
        }
        // "Left*20" splits into the chord "Left" and the count 20. Without a star the whole step
        // is the chord, typed once; a count that is not a number reads as 0 and types nothing.
        const size_t star = step.find('*');
        const int times = star == std::string::npos ? 1 : std::atoi(step.c_str() + star + 1);
        Chord chord;
        if (!ParseChord(step.substr(0, star), chord)) {
            Check(false, "a step the shot knows: " + step);
            return;
        }
        for (int i = 0; i < times; ++i)
            s.Press(chord);
    }
    // (no SyncPosted: its change of the key hint would pop the OSD pane up)
    Sleep(1500); // the keys typed are handled, the panes and boxes they showed draw themselves
    s.Repaint();
    RECT area{};
    GetWindowRect(main, &area);
    SaveScreen(WindowsPath(out), &area);
    // The view's screen position less the window's corner is its place inside the saved picture,
    // printed so that the view can be cut out of it.
    POINT origin{0, 0};
    ClientToScreen(view, &origin);
    RECT client{};
    GetClientRect(view, &client);
    std::printf("     saved %s, the view %ldx%ld+%ld+%ld in it\n", out.c_str(), client.right, client.bottom,
                origin.x - area.left, origin.y - area.top);
}

} // namespace e2e
