#pragma once
// Process-wide facts of the application frame: the module instance, the application name, the main window,
// and the check of UI runtime results. Used from the user-interface thread only.
#include "appframe/vtapp/boxes.h"
#include "foundation/containers.h"

using InstanceHandle = void *;

// Initialises the frame. The first call stores the instance, takes the module's file name as application name
// when `appName` is null and reads the operating-system version; every call with a non-null name replaces the
// application name with a copy of it.
void VTAppInit(InstanceHandle instance, const char *appName);

// Back to the state before the first VTAppInit (start-up code, and tests that need a fresh frame).
void VTAppReset();

// Each of these four raises VTAppException "VTAPP isnot initialized" before VTAppInit.
string AppName();
string ModuleFileName(); // the module's full file name, at most 260 characters
// Raises VTAppException "Invalid main window" when `window` is not a window; returns the previous one.
WindowHandle SetMainWindow(WindowHandle window);
WindowHandle MainWindow();

InstanceHandle AppInstance();
// The platform identifier of the operating-system version record (2 = Windows NT family).
unsigned long OsPlatformId();

// Returns 0 when `result` is 0; otherwise raises VTAppException with the result, the thread's last Windows error
// code, the source file and the line.
int CheckResult(int result, const char *file, int line);
#define VTAPP_CHECK(call) CheckResult((call), __FILE__, __LINE__)

// Platform services of the frame (frame_win32.cpp / frame_posix.cpp).
namespace frameos {
bool IsWindow(WindowHandle window);
string ModuleFileName(InstanceHandle instance);
unsigned long ReadPlatformId();
unsigned long LastError();
BoxPresenter &SystemPresenter();
} // namespace frameos
