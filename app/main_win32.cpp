// skyglass.exe: static start-up, then the entry.
#include "app/entry.h"
#include "app/skyglass.h"
#include "appframe/vtapp/frame.h"
#include "controlpanel/panefactory.h"
#include "view/viewclass.h"

void StartUp() {
    RegisterViewWindowClass(); // "3DPOINTS", and the wait cursor
    Skyglass::RegisterWindowClass();
    InstallControlPanel(); // the view makes its control panel with it
    VTAppReset();
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    StartUp();
    return RunEntry(instance, previous, commandLine, show);
}
