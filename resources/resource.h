#pragma once
// Resource names and ids of the program, shared by the resource scripts and the code.

#define IDI_APP_NAME "_1" /* the main window's icon */

// The keys and mouse help: its command (F1 in the main window's table), dialog and text box.
#define IDM_KEYS_HELP 1570
#define IDD_KEYS_HELP "KEYSHELP"
#define IDC_KEYS_HELP_TEXT 100

#ifndef RC_INVOKED
constexpr const char *kAppIconName = IDI_APP_NAME;
#endif
