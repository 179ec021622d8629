/*
 * Runs the program as a loop over main windows instead of one window with one message loop. A pass
 * builds a window for the mode held in App(), hands it the view made in the first pass and runs
 * LumeoExecute on it; the window's own code sets the mode for the next pass. Mode Ended yields no
 * window, which ends the loop. Whatever is thrown on the way ends in an error box, and LumeoExit
 * still runs after it.
 */
#include "app/entry.h"

#include "app/appstate.h"
#include "app/skyglass.h"
#include "appframe/vtapp/exceptions.h"
#include "appframe/vtapp/format.h"
#include "appframe/vtapp/frame.h"
#include "platform/lumeor/lumeor.h"
#include "view/viewmessages.h"

#include <cstring>

AppState &App() {
    static AppState state;
    return state;
}

string StripQuotes(const char *commandLine) {
    if (!commandLine || commandLine[0] != '"')
        return string(commandLine);
    const char *rest = commandLine + 1;
    int length = static_cast<int>(std::strlen(rest));
    // A lone quote leaves length 0, so the first test keeps the index from becoming -1. For a
    // quoted ab, rest is ab plus the quote and length drops from 3 to 2.
    if (length > 0 && rest[length - 1] == '"')
        --length;
    return string(rest, length);
}

namespace {

HWND CreateMainWindow(const AppState &app, int show) {
    HWND window = nullptr;
    if (app.windowMode == AppState::Windowed) {
        // With a default x, Windows takes y as the show command of a visible window: y = 0 would be SW_HIDE and
        // leave the program without a window on the screen, so y carries the entry's show command.
        window = CreateWindowExA(0, "SKYGLASS", kAppTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, show,
                                 CW_USEDEFAULT, 0, nullptr, nullptr, app.instance, nullptr);
        // No placement exists before the first switch to full screen; after one, the new window
        // returns to where the windowed one stood.
        if (window && app.placement)
            SetWindowPlacement(window, &*app.placement);
    } else if (app.windowMode == AppState::FullScreen) {
        window = CreateWindowExA(0, "SKYGLASS", kAppTitle, WS_POPUP | WS_BORDER | WS_SYSMENU | WS_VISIBLE, 0, 0,
                                 GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                 app.instance, nullptr);
    }
    // Null for Ended as well as for a failed creation; RunEntry leaves its loop on either.
    return window;
}

void ErrorBox(const char *text, const char *caption) {
    // A main window that is already gone would make the box fail to show: then it has no owner.
    HWND owner = IsWindow(App().mainWindow) ? App().mainWindow : nullptr;
    AppMessageBox(text, box::SystemModal | box::IconError, owner, caption, box::KeepNullOwner);
}

} // namespace

int RunEntry(HINSTANCE instance, HINSTANCE previous, const char *commandLine, int show) {
    AppState &app = App();
    int exitCode = 0;
    try {
        app.instance = instance;
        VTAPP_CHECK(LumeoInit(instance, previous, "3D", kAppTitle));
        VTAppInit(instance, kAppTitle);
        app.mainWindow = nullptr;
        string document = StripQuotes(commandLine);
        HWND view = nullptr;
        for (int pass = 0;; ++pass) {
            app.mainWindow = CreateMainWindow(app, show);
            if (!app.mainWindow || !IsWindow(app.mainWindow))
                break;
            SetMainWindow(app.mainWindow);
            if (pass == 0)
                view = CreateWindowExA(WS_EX_CONTROLPARENT, "3DPOINTS", "", WS_CHILD, 0, 0, 0, 0, app.mainWindow,
                                       nullptr, instance, nullptr);
            SendMessageA(app.mainWindow, vm::AttachView, reinterpret_cast<WPARAM>(view), 0);
            // Sent after the attach because opening is passed on to the view. Clearing the name
            // keeps a later mode switch from loading the file again over unsaved changes.
            if (document.c_str()[0]) {
                SendMessageA(app.mainWindow, vm::OpenFile, 0, reinterpret_cast<LPARAM>(document.c_str()));
                document = string("");
            }
            VTAPP_CHECK(LumeoExecute(app.mainWindow, &exitCode, pass == 0 ? 3 : 5));
        }
    } catch (VantorException &e) {
        ErrorBox(Format(256, "%s", e.Message()).c_str(), "ZelkorException");
    } catch (int code) {
        // The code is padded to four hex digits: 0x12 is shown as 0012.
        ErrorBox(Format(256, "LumeoR error %04X", code).c_str(), "\xCE\xF8\xE8\xE1\xEA\xE0 LumeoR API");
    } catch (...) {
        ErrorBox("\xCD\xE5\xEE\xE1\xF0\xE0\xE1\xEE\xF2\xE0\xED\xED\xEE\xE5 \xE8\xF1\xEA\xEB\xFE\xF7\xE5\xED\xE8\xE5",
                 "\xCE\xF8\xE8\xE1\xEA\xE0 \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB");
    }
    LumeoExit(exitCode);
    return exitCode;
}
