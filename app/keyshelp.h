#pragma once
// The keys and mouse help (F1). Its lines are made from the accelerator tables the program really uses, so the
// help says what the keys do and cannot fall behind the tables.
#include <windows.h>

#include <string>
#include <vector>

struct HelpLine {
    std::string keys;   // "Ctrl+F5, Alt+Enter", or a mouse action
    std::string action; // what it does
};

// "Ctrl+Alt+Shift+" before the key's name ("Up", "PageDown", "F5", "N"); an unnamed key as "key 0xNN".
std::string AcceleratorKeyName(const ACCEL &entry);
// What a command of the accelerator tables does, or null for a command this help does not know.
const char *CommandDescription(int id);

// One line per command of the table, in the table's order, with every key bound to it.
std::vector<HelpLine> AcceleratorHelp(HACCEL table);
// The mouse actions of the view, the control panel's way in among them.
std::vector<HelpLine> MouseHelp();
// The whole help: the view's keys, the main window's keys and the mouse, as "keys<TAB>action" lines under headings.
std::string KeysHelpText(HACCEL viewTable, HACCEL mainTable);

// Shows the help as a modal dialog owned by `owner`, its text made from the module's "ACC3D" and "MAIN" tables.
void ShowKeysHelp(HWND owner);
