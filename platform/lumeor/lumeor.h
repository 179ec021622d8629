#pragma once
// The UI runtime: the message loop with accelerator translation and modeless-dialog routing.
// Every function returns 0 on success or one of the result codes below.
#include <windows.h>

enum LumeoResult {
    LUMEO_OK = 0,
    LUMEO_NOT_INITIALISED = 1, // LumeoExecute before LumeoInit (or after LumeoExit)
    LUMEO_ALREADY_INITIALISED = 2,
    LUMEO_INVALID_WINDOW = 3, // a null handle or one that is not a window
    LUMEO_MESSAGE_ERROR = 4,  // GetMessage failed
    LUMEO_NESTED_EXECUTE = 5, // LumeoExecute called from inside a running loop
};

// Called first, once: keeps the names and initialises the common controls (track bar, up-down).
int LumeoInit(HINSTANCE instance, HINSTANCE previous, const char *shortName, const char *title);
// Registers `window` as a modeless dialog: its keyboard messages, and those of its children, get the dialog
// manager's handling (IsDialogMessage). Registering twice is harmless; destroyed windows drop out by themselves.
int LumeoModelessDialog(HWND window);
// The table translated to the main window until the next call; null for none. Not owned.
int LumeoSetAccelerators(HACCEL table);
// Runs the loop until `mainWindow` is no longer a window, or until WM_QUIT (whose wParam becomes the exit
// code). Otherwise the exit code is 0, or that of a quit message already posted when the window went. `exitCode`
// may be null. `runFlags` are accepted and not interpreted. An exception stored by a window handler
// (see platform/vtwc/pendingexception.h) is rethrown after the dispatch that caught it.
//
// Per message: (a) a key for a window whose DControl object, or the nearest such ancestor, has its own
// accelerator table is translated with that window and table; (b) otherwise with the LumeoSetAccelerators table
// to the main window; (c) otherwise a message of, or inside, a registered modeless dialog goes to
// IsDialogMessage of the innermost one; (d) else TranslateMessage and DispatchMessage.
int LumeoExecute(HWND mainWindow, int *exitCode, int runFlags);
// Called once, last: forgets the registrations and the table.
int LumeoExit(int exitCode);

// Rethrows an exception stored by a window handler, if any (for modal helpers that run their own loop).
void LumeoRethrowPending();

// The names given to LumeoInit (empty before it).
const char *LumeoShortName();
const char *LumeoTitle();
HINSTANCE LumeoInstance();
