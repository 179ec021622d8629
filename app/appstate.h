#pragma once
// Process-wide state shared by the entry's window-mode loop and the main window.
#include "foundation/containers.h"

#include <windows.h>

struct AppState {
    enum Mode { Ended = 0, Windowed = 1, FullScreen = 2 };
    int windowMode = Windowed;
    ptr<WINDOWPLACEMENT> placement; // saved when switching to full screen, applied to the next windowed window
    HWND mainWindow = nullptr;
    HINSTANCE instance = nullptr;
};

AppState &App();

constexpr const char *kAppTitle = "Vantor Skyglass";
constexpr const char *kConstellationExtension = ".Skyglass-KTBL";
