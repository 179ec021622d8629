#pragma once
// The process entry: starts the UI runtime and the frame, takes the document named on the command line and runs
// the window-mode loop, which makes the main window windowed or full screen and hands it the one view.
#include "foundation/containers.h"

#include <windows.h>

// The command line without its surrounding double quotes: a leading quote is removed, and then a trailing one;
// a line that does not start with a quote is kept as it is (it is not split at blanks).
string StripQuotes(const char *commandLine);

// Runs the program; returns the exit code. Every error that escapes is shown in one of three error boxes.
int RunEntry(HINSTANCE instance, HINSTANCE previous, const char *commandLine, int show);

// Start-up work done before the entry: the wait cursor, the window classes, a clean frame state.
void StartUp();
