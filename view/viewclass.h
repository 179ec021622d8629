#pragma once
// The window class "3DPOINTS" of the 3D view.
#include <windows.h>

// Registers the class (cross-hair cursor, black background, redrawn on every size change) and loads the wait
// cursor. Safe to call more than once; true when the class is registered.
bool RegisterViewWindowClass();

// The wait cursor shown during file and clipboard work; null before RegisterViewWindowClass.
HCURSOR ViewWaitCursor();
