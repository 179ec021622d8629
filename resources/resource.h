#pragma once
// Resource names and ids of the program, shared by the resource scripts and the code.

#define IDI_APP_NAME "_1" /* the main window's icon */

#ifndef RC_INVOKED
constexpr const char* kAppIconName = IDI_APP_NAME;
#endif
