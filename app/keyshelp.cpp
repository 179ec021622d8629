/*
 * Builds the keys help out of accelerator tables and shows it in a modal dialog. ShowKeysHelp
 * loads the two tables from the module, KeysHelpText joins their lines with the mouse lines under
 * headings, and KeysHelpProc puts the finished text into the dialog. On the way a table entry gets
 * its keys from AcceleratorKeyName and its action from CommandDescription. The lookup tables are
 * constant and nothing is kept between calls, so the help can be built at any time from any pair
 * of tables.
 */
#include "app/keyshelp.h"

#include "resources/resource.h"
#include "view/viewmessages.h"
#include "view/viewresources.h"

#include <algorithm>
#include <cstdio>

namespace {

// The text goes into the help as it stands. The tests compare the read-me's rows with it, so a
// changed text needs the same change there.
struct Described {
    int id;
    const char *text;
};

// What each command bound to a key does, as a user sees it.
constexpr Described descriptions[] = {
    {IDM_FORWARD, "fly forward"},
    {IDM_BACK, "fly back"},
    {IDM_TURN_LEFT, "turn left"},
    {IDM_TURN_RIGHT, "turn right"},
    {IDM_FORWARD_LEFT, "forward, turning left"},
    {IDM_FORWARD_RIGHT, "forward, turning right"},
    {IDM_BACK_LEFT, "back, turning left"},
    {IDM_BACK_RIGHT, "back, turning right"},
    {IDM_SLIDE_LEFT, "slide left"},
    {IDM_SLIDE_RIGHT, "slide right"},
    {IDM_LOOK_UP, "look up"},
    {IDM_LOOK_DOWN, "look down"},
    {IDM_SLIDE_LEFT_UP, "slide left, looking up"},
    {IDM_SLIDE_LEFT_DOWN, "slide left, looking down"},
    {IDM_SLIDE_RIGHT_UP, "slide right, looking up"},
    {IDM_SLIDE_RIGHT_DOWN, "slide right, looking down"},
    {IDM_RISE, "rise"},
    {IDM_SINK, "sink"},
    {IDM_ROLL_LEFT, "roll: the picture turns counter-clockwise"},
    {IDM_ROLL_RIGHT, "roll: the picture turns clockwise"},
    {IDM_RISE_ROLL_LEFT, "rise, the picture turning counter-clockwise"},
    {IDM_RISE_ROLL_RIGHT, "rise, the picture turning clockwise"},
    {IDM_SINK_ROLL_LEFT, "sink, the picture turning counter-clockwise"},
    {IDM_SINK_ROLL_RIGHT, "sink, the picture turning clockwise"},
    {cmd::MoreFrames, "one sight frame more (up to 8)"},
    {cmd::FewerFrames, "one sight frame fewer (down to 1)"},
    {cmd::StarBigger, "bigger stars"},
    {cmd::StarSmaller, "smaller stars"},
    {cmd::ZoomIn, "zoom in"},
    {cmd::ZoomOut, "zoom out"},
    {cmd::PasteScaleUp, "pasted stars 1.1 times larger"},
    {cmd::PasteScaleDown, "pasted stars 1.1 times smaller"},
    {cmd::Close, "close the program (asks whether to save changes)"},
    {cmd::CycleOsd, "edge texts: normal, dotted, off"},
    {cmd::CycleSightKinds, "next choice of sight marks (lines, squares, circles)"},
    {cmd::FullScreen, "full screen on or off"},
    {cmd::ToggleColor, "star colours on or off"},
    {cmd::ToggleBrightness, "star brightness by distance on or off"},
    {cmd::New, "new, empty constellation"},
    {cmd::Load, "open a constellation file"},
    {cmd::Save, "save the constellation"},
    {cmd::Clear, "delete every star and forget the file name (no question)"},
    {cmd::Paste, "paste: text, a picture or a copied constellation"},
    {cmd::Copy, "copy the constellation (as text, a picture and a constellation)"},
    {IDM_KEYS_HELP, "this list of keys and mouse actions"},
};

// A key whose name cannot be computed from its code, unlike the letters, digits and F keys.
struct Named {
    WORD key;
    const char *name;
};

constexpr Named keyNames[] = {
    {VK_UP, "Up"},         {VK_DOWN, "Down"},    {VK_LEFT, "Left"},     {VK_RIGHT, "Right"},  {VK_HOME, "Home"},
    {VK_END, "End"},       {VK_PRIOR, "PageUp"}, {VK_NEXT, "PageDown"}, {VK_RETURN, "Enter"}, {VK_DELETE, "Delete"},
    {VK_INSERT, "Insert"}, {VK_ESCAPE, "Esc"},   {VK_SPACE, "Space"},   {VK_TAB, "Tab"},      {VK_BACK, "Backspace"},
};

// Puts a blank line before a heading unless it is the first. Lines end in CR LF because a Windows
// edit control does not break at a bare LF.
void AddHeading(std::string &text, const char *heading) {
    if (!text.empty())
        text += "\r\n";
    text += heading;
    text += "\r\n";
}

// The tab is what lines the actions up: KeysHelpProc sets the tab stop it jumps to.
void AddLines(std::string &text, const std::vector<HelpLine> &lines) {
    for (const HelpLine &line : lines)
        text += line.keys + "\t" + line.action + "\r\n";
}

// Over the middle of the main window, kept on its screen.
void CentreOnOwner(HWND dialog) {
    RECT owner{}, box{}, screen{};
    GetWindowRect(GetWindow(dialog, GW_OWNER), &owner);
    GetWindowRect(dialog, &box);
    MONITORINFO monitor{};
    // GetMonitorInfoA fails unless the size is filled in first, and the work area would stay all
    // zero.
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor);
    screen = monitor.rcWork;
    const int w = box.right - box.left, h = box.bottom - box.top;
    // With an owner from 100 to 900 and a dialog 400 wide, x is (100 + 900 - 400) / 2 = 300, which
    // leaves 200 on both sides.
    int x = (owner.left + owner.right - w) / 2, y = (owner.top + owner.bottom - h) / 2;
    // The lower bound is applied last, so a dialog too large for the screen keeps its top left
    // corner visible: 1000 wide on a work area from 0 to 800, the inner min gives -200 and the max
    // brings it back to 0.
    x = std::max(static_cast<int>(screen.left), std::min(x, static_cast<int>(screen.right) - w));
    y = std::max(static_cast<int>(screen.top), std::min(y, static_cast<int>(screen.bottom) - h));
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK KeysHelpProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        HWND box = GetDlgItem(dialog, IDC_KEYS_HELP_TEXT);
        const int column = 90; // dialog units: the widest keys ("Ctrl+Alt+Left, Ctrl+Alt+Right") fit before it
        SendMessageA(box, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&column));
        // lParam is the last argument of DialogBoxParamA, the text that ShowKeysHelp keeps alive
        // while the dialog runs.
        SetWindowTextA(box, reinterpret_cast<const char *>(lParam));
        CentreOnOwner(dialog);
        SetFocus(GetDlgItem(dialog, IDOK)); // not the text, which would come up all selected
        // FALSE tells the dialog manager that the focus has been set here; TRUE would make it
        // choose the focus itself.
        return FALSE;
    }
    case WM_COMMAND:
        // Esc and the title bar's close button arrive as IDCANCEL, so they end the dialog too.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

// The flags are tested in a fixed order, so Shift and Alt with Down gives "Alt+Shift+Down" however
// the entry was written.
std::string AcceleratorKeyName(const ACCEL &entry) {
    std::string name;
    if (entry.fVirt & FCONTROL)
        name += "Ctrl+";
    if (entry.fVirt & FALT)
        name += "Alt+";
    if (entry.fVirt & FSHIFT)
        name += "Shift+";
    const WORD key = entry.key;
    for (const Named &named : keyNames) {
        if (named.key == key)
            return name + named.name;
    }
    // Room for the longest case, "key 0xFFFF". Virtual-key codes of digits and capital letters
    // equal their character codes, so they print as they are; VK_F5 gives VK_F5 - VK_F1 + 1 = 5.
    char text[16];
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        std::snprintf(text, sizeof text, "%c", static_cast<char>(key));
    else if (key >= VK_F1 && key <= VK_F24)
        std::snprintf(text, sizeof text, "F%d", key - VK_F1 + 1);
    else
        std::snprintf(text, sizeof text, "key 0x%02X", key);
    return name + text;
}

// Takes the first row with this id. On null, AcceleratorHelp writes "command" and the number
// instead, so an undescribed key still gets a line.
const char *CommandDescription(int id) {
    for (const Described &described : descriptions) {
        if (described.id == id)
            return described.text;
    }
    return nullptr;
}

std::vector<HelpLine> AcceleratorHelp(HACCEL table) {
    std::vector<HelpLine> lines;
    std::vector<int> commands; // the command of each line
    // Without a buffer the call returns the number of entries. A null table counts as empty and
    // gives no lines.
    const int count = table ? CopyAcceleratorTableA(table, nullptr, 0) : 0;
    std::vector<ACCEL> entries(static_cast<size_t>(count));
    if (count > 0)
        CopyAcceleratorTableA(table, entries.data(), count);
    for (const ACCEL &entry : entries) {
        const std::string keys = AcceleratorKeyName(entry);
        // Looks for a line already made for this command; an index equal to the size means there
        // is none. Ctrl+F5 opens the line for full screen, and Alt+Enter, bound to the same
        // command, is added to it as "Ctrl+F5, Alt+Enter".
        size_t line = 0;
        while (line < commands.size() && commands[line] != entry.cmd)
            ++line;
        if (line < commands.size()) {
            lines[line].keys += ", " + keys;
            continue;
        }
        const char *text = CommandDescription(entry.cmd);
        // commands and lines must grow together, since an index found in one is used in the other.
        commands.push_back(entry.cmd);
        lines.push_back({keys, text ? text : "command " + std::to_string(entry.cmd)});
    }
    return lines;
}

// Written by hand, as mouse actions are in no accelerator table; a change to the mouse handling
// has to be repeated here.
std::vector<HelpLine> MouseHelp() {
    return {
        {"Right click, menu key", "show the control panel (its buttons do all of the above and more)"},
        {"Left click, left drag", "draw stars under the pointer (the control panel hides)"},
    };
}

// The tables are only read; the caller still owns them. A null table leaves its heading with
// nothing under it.
std::string KeysHelpText(HACCEL viewTable, HACCEL mainTable) {
    std::string text;
    AddHeading(text, "Flying (the hint in the view names what the arrows do with the modifier keys held)");
    AddLines(text, AcceleratorHelp(viewTable));
    AddHeading(text, "View and file");
    AddLines(text, AcceleratorHelp(mainTable));
    AddHeading(text, "Mouse");
    AddLines(text, MouseHelp());
    return text;
}

void ShowKeysHelp(HWND owner) {
    HINSTANCE module = GetModuleHandleA(nullptr);
    HACCEL viewTable = LoadAcceleratorsA(module, VIEW_ACCELERATORS);
    HACCEL mainTable = LoadAcceleratorsA(module, "MAIN");
    const std::string text = KeysHelpText(viewTable, mainTable);
    // The text is complete by now, so the tables can go before the dialog opens.
    if (viewTable)
        DestroyAcceleratorTable(viewTable);
    if (mainTable)
        DestroyAcceleratorTable(mainTable);
    // Returns when the dialog has been closed, so the pointer into text stays valid for as long as
    // the dialog procedure can use it.
    DialogBoxParamA(module, IDD_KEYS_HELP, owner, KeysHelpProc, reinterpret_cast<LPARAM>(text.c_str()));
}
