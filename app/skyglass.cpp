/*
 * Runs the main window, which holds the view as a child over its whole client area and turns
 * commands into messages to it. The document's path, its modified flag and the display settings
 * live in the view, so handlers ask for them, work out the new value and send it back. New, open
 * and close go through SaveQuestion first, and boxes and dialogs run inside a ModalScope. A change
 * to or from full screen does not alter this window: ToggleFullScreen records the new mode in
 * App(), lets go of the view and closes the window, with switching telling the close and the
 * destructor that the program goes on.
 */
#include "app/skyglass.h"

#include "app/appstate.h"
#include "app/filedialogs.h"
#include "app/keyshelp.h"
#include "app/modalscope.h"
#include "appframe/vtapp/boxes.h"
#include "appframe/vtfile/paths.h"
#include "platform/lumeor/lumeor.h"
#include "resources/resource.h"
#include "view/viewmessages.h"

#include <cstring>

namespace {

// A one-off timer of the frame: it fires once the frame's start has been handled, the panes go on top again.
constexpr UINT_PTR RaisePanesTimer = 1;

// Answers the creation message with a new Skyglass bound to the window; other messages take the
// base class's route.
LRESULT CALLBACK SkyglassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == DWM_CREATEOBJECT)
        return reinterpret_cast<LRESULT>(new Skyglass(window, wParam));
    return DWindow::WindowProc(window, message, wParam, lParam);
}

// Gives null when the icon cannot be loaded, and WM_SETICON takes null as no icon.
HICON LoadAppIcon(int size) {
    return static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), kAppIconName, IMAGE_ICON, size, size, 0));
}

} // namespace

bool Skyglass::RegisterWindowClass() {
    // The initializer runs once per process, so later calls return the first result and do not
    // register the name again.
    static ATOM atom = [] {
        WNDCLASSEXA wc = DControl::GetWndClass();
        wc.lpfnWndProc = SkyglassProc;
        wc.lpszClassName = "SKYGLASS";
        // Paint draws nothing, so this is the colour of whatever the view leaves uncovered.
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        return RegisterClassExA(&wc);
    }();
    return atom != 0;
}

Skyglass::Skyglass(HWND window, WPARAM) : DControl(window) {
    accelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), "MAIN");
    LumeoModelessDialog(window); // a failure only costs the dialog keys
    Send(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadAppIcon(32)));
    Send(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(LoadAppIcon(16)));
}

Skyglass::~Skyglass() {
    // When switching, the mode set by ToggleFullScreen must survive and no quit message may be
    // posted, or the run would end instead of going on with the next window.
    if (!switching) {
        App().windowMode = AppState::Ended;
        // Closed for good from inside a nested loop (the window menu, a box or a dialog still running): ending
        // the menu and posting the quit message unwinds every such loop, so the process cannot stay behind
        // without a window.
        EndMenu();
        PostQuitMessage(0);
    }
    if (accelerators)
        DestroyAcceleratorTable(accelerators);
}

// Without a view the answer is 0, which callers read as a plain no: SaveQuestion finds nothing
// modified, Open and Save report failure.
LRESULT Skyglass::SendView(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ViewIsWindow() ? SendMessageA(view, message, wParam, lParam) : 0;
}

string Skyglass::ViewPath() const {
    const char *path = reinterpret_cast<const char *>(SendView(vm::GetPath));
    return string(path);
}

LRESULT Skyglass::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ACTIVATE: {
        // The low word is 0 when the window is deactivated; the table is then withdrawn.
        LumeoSetAccelerators(LOWORD(wParam) != 0 ? accelerators : nullptr);
        const LRESULT result = DefaultProcessing(message, wParam, lParam);
        // Under Wine an activated frame (a click into it, the new frame of a change of window mode) is raised
        // above the always-on-top panes once the activation is done: put them on top again after it.
        if (LOWORD(wParam) != WA_INACTIVE && ViewIsWindow())
            PostMessageA(view, vm::SetListenersTopmost, 1, 1);
        return result;
    }
    case WM_SETFOCUS:
        // Passes the focus on, so that keys go to the view and not to the frame around it.
        if (ViewIsWindow()) {
            SetFocus(view);
            return 0;
        }
        break;
    case WM_CLOSE:
        // A change of window mode skips the question, as the document lives on in the view.
        // Returning 0 without the default processing keeps the window open after a cancelled
        // question or a failed save.
        if (switching || SaveQuestion())
            return DefaultProcessing(message, wParam, lParam);
        return 0;
    case WM_ACTIVATEAPP:
        // The panes stay on top only while the application is active.
        SendView(vm::SetListenersTopmost, wParam ? 1 : 0, 1);
        return DefaultProcessing(message, wParam, lParam);
    case vm::OpenFile:
        return Open(reinterpret_cast<const char *>(lParam));
    case WM_TIMER:
        if (wParam != RaisePanesTimer)
            break;
        // Windows timers repeat until killed; this makes it fire once.
        KillTimer(Handle(), RaisePanesTimer);
        SendView(vm::SetListenersTopmost, 1, 1);
        return 0;
    case vm::AttachView:
        return reinterpret_cast<LRESULT>(AttachView(reinterpret_cast<HWND>(wParam)));
    }
    return DControl::HandleMessage(message, wParam, lParam);
}

LRESULT Skyglass::Paint(RECT &, PAINTSTRUCT &) { return 0; } // the view covers the client area

LRESULT Skyglass::WindowPosChanged(WINDOWPOS *position) {
    LRESULT result = DControl::WindowPosChanged(position);
    Layout();
    return result;
}

// Swaps the hosted view and returns the previous one, which is not destroyed; null only detaches.
HWND Skyglass::AttachView(HWND newView) {
    HWND old = view;
    // Windows destroys children together with their parent, so the old view must be detached
    // before this window closes. It may already be gone, hence the check.
    if (old && ::IsWindow(old))
        ::SetParent(old, nullptr);
    view = newView;
    if (!view)
        return old;
    ::SetParent(view, Handle());
    // Sized before it is shown, so the view does not appear at its former size. The Attached
    // message follows when parent and size are settled.
    Layout();
    ShowWindow(view, SW_SHOW);
    SendMessageA(view, vm::Attached, reinterpret_cast<WPARAM>(Handle()), 0);
    SetTimer(Handle(), RaisePanesTimer, USER_TIMER_MINIMUM, nullptr);
    RefreshTitle();
    SetFocus(view);
    return old;
}

void Skyglass::Layout() {
    if (!ViewIsWindow())
        return;
    RECT client;
    GetClientRect(Handle(), &client);
    SetWindowPos(view, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                 SWP_NOACTIVATE | SWP_NOZORDER);
}

// Asks the view for the path each time, so it has to be called after whatever may change it.
// Without a path the title is the program's name alone.
void Skyglass::RefreshTitle() {
    string title(kAppTitle);
    if (ViewIsWindow()) {
        string path = ViewPath();
        if (path.c_str()[0])
            title = title + " - " + path.c_str();
    }
    SetWindowTextA(Handle(), title.c_str());
}

// True means that the caller may drop the current document: it was unmodified, was saved, or the
// user chose No. Cancel, and any other answer, gives false.
bool Skyglass::SaveQuestion() {
    if (SendView(vm::GetModified) == 0)
        return true;
    string text("Do you want to save your modified Constellation");
    string path = ViewPath();
    if (path.c_str()[0])
        text = text + " \"" + path.c_str() + "\"";
    text += "?";
    int answer;
    {
        // The inner braces end the scope before the answer is acted on, since Save may open a
        // scope of its own.
        ModalScope modal(Handle(), view);
        answer = AppMessageBox(text.c_str(), box::IconQuestion | box::YesNoCancel);
    }
    switch (answer) {
    case box::IdYes:
        // A failed save or a cancelled file dialog gives false as well, so the changes are not
        // lost by going on.
        return Save(false);
    case box::IdNo:
        return true;
    default:
        return false;
    }
}

// Asks for a name when told to or when the document has none yet. Only a name from the dialog gets
// the default extension; the view's own path is used unchanged.
bool Skyglass::Save(bool askName) {
    string name = ViewPath();
    if (askName || !name.c_str()[0]) {
        {
            ModalScope modal(Handle(), view);
            name = CurrentFileDialogs().AskSaveName(Handle());
        }
        if (!name.c_str()[0])
            return false;
        name = WithDefaultExtension(name.c_str(), kConstellationExtension);
    }
    bool saved = SendView(vm::Save, reinterpret_cast<WPARAM>(name.c_str())) != 0;
    // Also done after a failed save: the title shows the path the view reports, not the name that
    // was tried.
    RefreshTitle();
    return saved;
}

// Does not ask about unsaved changes; LoadConstellation does that beforehand. The title is left
// alone when loading fails.
bool Skyglass::Open(const char *fileName) {
    if (!fileName)
        return false;
    string name = WithDefaultExtension(fileName, kConstellationExtension);
    if (SendView(vm::Load, reinterpret_cast<WPARAM>(name.c_str())) == 0)
        return false;
    RefreshTitle();
    return true;
}

void Skyglass::ToggleFullScreen() {
    AppState &app = App();
    if (app.windowMode == AppState::FullScreen) {
        // No placement is taken on the way back, so the one saved when leaving windowed mode is
        // still there.
        app.windowMode = AppState::Windowed;
    } else {
        app.placement = new WINDOWPLACEMENT{};
        // GetWindowPlacement requires the length to be set beforehand.
        app.placement->length = sizeof(WINDOWPLACEMENT); // 44
        GetWindowPlacement(Handle(), &*app.placement);
        app.windowMode = AppState::FullScreen;
    }
    // The loop makes the next window in the new mode and hands it the same view.
    switching = true;
    AttachView(nullptr);
    Post(WM_CLOSE, 0, 0);
}

// Commands -----------------------------------------------------------------------------------------------------

namespace {

// Sight frames stay within 1..8.
unsigned StepFrames(unsigned frames, int delta) {
    // Only the sign of delta counts. 8 stays 8 going up and 1 stays 1 going down; 0 is also left
    // as it is, which avoids wrapping below zero.
    if (delta > 0)
        return frames >= 8 ? frames : frames + 1;
    return frames < 2 ? frames : frames - 1;
}

// Normal text on all four edges, then all dotted, then all off, then normal again.
unsigned NextOsdModes(unsigned modes) {
    // A state counts only when all its bits are set, so a mixture of edges that matches neither
    // test goes to all normal.
    if ((modes & vm::OsdAllNormal) == vm::OsdAllNormal)
        return vm::OsdAllDotted;
    if ((modes & vm::OsdAllDotted) == vm::OsdAllDotted)
        return 0;
    return vm::OsdAllNormal;
}

} // namespace

// What argument means depends on the handler: an ask-for-name flag for SaveConstellation, a
// message for SendToView, a signed step for SendStep, a bit for ToggleStarDisplay.
struct Skyglass::CommandEntry {
    int id;
    LRESULT (Skyglass::*handler)(int id, int argument);
    int argument;
};

LRESULT Skyglass::ForwardToView(int id, int) { return SendView(WM_COMMAND, static_cast<WPARAM>(id), 0); }

LRESULT Skyglass::NewConstellation(int, int) {
    if (SaveQuestion()) {
        SendView(vm::ClearAll);
        RefreshTitle();
    }
    return 0;
}

LRESULT Skyglass::LoadConstellation(int, int) {
    // Asked before the file dialog, so a cancel here leaves the document untouched and opens no
    // second dialog.
    if (!SaveQuestion())
        return 0;
    string name;
    {
        ModalScope modal(Handle(), view);
        name = CurrentFileDialogs().AskOpenName(Handle());
    }
    if (name.c_str()[0])
        Open(name.c_str());
    return 0;
}

LRESULT Skyglass::SaveConstellation(int, int askName) { return Save(askName != 0); }

LRESULT Skyglass::PostClose(int, int) {
    Post(WM_CLOSE, 0, 0);
    return 0;
}

LRESULT Skyglass::SendToView(int, int message) { return SendView(static_cast<UINT>(message)); }

LRESULT Skyglass::SendStep(int id, int step) {
    // An id that is neither zoom nor star size ends up as a paste scale, so a new command using
    // SendStep needs its own case here.
    UINT message = (id == cmd::ZoomIn || id == cmd::ZoomOut)           ? vm::Zoom
                   : (id == cmd::StarBigger || id == cmd::StarSmaller) ? vm::StarSize
                                                                       : vm::PasteScale;
    // A step of -1 becomes a huge unsigned WPARAM; the receiver has to cast it back to a signed
    // type.
    SendView(message, static_cast<WPARAM>(step));
    return 0;
}

LRESULT Skyglass::CycleSightKinds(int, int) {
    unsigned kinds = (static_cast<unsigned>(SendView(vm::GetSight, vm::SightKinds)) >> 16) & 7;
    // Steps through 0 to 6: 6 gives 7 % 7 = 0, and should all three be set, 7 gives 8 % 7 = 1.
    kinds = (kinds + 1) % 7; // all three kinds together are never chosen this way
    SendView(vm::SetSight, vm::SightKinds, static_cast<LPARAM>(kinds << 16));
    return 0;
}

LRESULT Skyglass::ToggleStarDisplay(int, int bit) {
    unsigned off = static_cast<unsigned>(SendView(vm::GetStarDisplay, bit)) & bit;
    // The bits mean "off": a set bit becomes 0 and the display comes on, a clear one becomes bit
    // and it goes off.
    SendView(vm::SetStarDisplay, bit, static_cast<LPARAM>(off ^ bit));
    return 0;
}

LRESULT Skyglass::StepSightFrames(int, int delta) {
    unsigned frames = static_cast<unsigned>(SendView(vm::GetSight, vm::SightFrameMask)) & vm::SightFrameMask;
    SendView(vm::SetSight, vm::SightFrameMask, static_cast<LPARAM>(StepFrames(frames, delta)));
    return 0;
}

LRESULT Skyglass::FullScreenCommand(int, int) {
    ToggleFullScreen();
    return 0;
}

LRESULT Skyglass::CycleOsd(int, int) {
    unsigned modes = static_cast<unsigned>(SendView(vm::GetOsdModes, vm::OsdAllMask));
    SendView(vm::SetOsdModes, vm::OsdAllMask, static_cast<LPARAM>(NextOsdModes(modes)));
    return 0;
}

// The box's answer is not looked at, so closing it does not stop the command. The scope has ended
// by the time the view gets the command, and the result is reduced to 0 or 1.
LRESULT Skyglass::SeatBelts(int id, int) {
    {
        ModalScope modal(Handle(), view);
        AppMessageBox("FASTEN SEAT BELTS!", box::IconWarning);
    }
    return ForwardToView(id, 0) != 0;
}

LRESULT Skyglass::KeysHelp(int, int) {
    ModalScope modal(Handle(), view);
    ShowKeysHelp(Handle());
    return 0;
}

// A new command needs a row here, and one bound to a key also needs a text in the keys help, which
// the tests check.
const Skyglass::CommandEntry Skyglass::commands[] = {
    {cmd::Commit, &Skyglass::ForwardToView, 0},
    {cmd::Drop, &Skyglass::ForwardToView, 0},
    {cmd::New, &Skyglass::NewConstellation, 0},
    {cmd::Load, &Skyglass::LoadConstellation, 0},
    {cmd::Save, &Skyglass::SaveConstellation, 0},
    {cmd::SaveAs, &Skyglass::SaveConstellation, 1},
    {cmd::Close, &Skyglass::PostClose, 0},
    {cmd::Exit, &Skyglass::PostClose, 0},
    {cmd::Copy, &Skyglass::SendToView, WM_COPY},
    {cmd::Paste, &Skyglass::SendToView, WM_PASTE},
    {cmd::Clear, &Skyglass::SendToView, WM_CLEAR},
    {cmd::ZoomIn, &Skyglass::SendStep, 1},
    {cmd::ZoomOut, &Skyglass::SendStep, -1},
    {cmd::CycleSightKinds, &Skyglass::CycleSightKinds, 0},
    {cmd::ToggleColor, &Skyglass::ToggleStarDisplay, vm::ColorOff},
    {cmd::ToggleBrightness, &Skyglass::ToggleStarDisplay, vm::BrightnessOff},
    {cmd::StarBigger, &Skyglass::SendStep, 1},
    {cmd::StarSmaller, &Skyglass::SendStep, -1},
    {cmd::JumpToCenter, &Skyglass::ForwardToView, 0},
    {cmd::Reflect3D, &Skyglass::ForwardToView, 0},
    {cmd::MoreFrames, &Skyglass::StepSightFrames, 1},
    {cmd::FewerFrames, &Skyglass::StepSightFrames, -1},
    {cmd::FullScreen, &Skyglass::FullScreenCommand, 0},
    {cmd::CycleOsd, &Skyglass::CycleOsd, 0},
    {cmd::PasteScaleUp11, &Skyglass::SendStep, 11},
    {cmd::PasteScaleDown11, &Skyglass::SendStep, -11},
    {cmd::PasteScaleUp, &Skyglass::SendStep, 1},
    {cmd::PasteScaleDown, &Skyglass::SendStep, -1},
    {cmd::RandomJump, &Skyglass::SeatBelts, 0},
    {cmd::InsideOut4D, &Skyglass::SeatBelts, 0},
    {IDM_KEYS_HELP, &Skyglass::KeysHelp, 0},
};

LRESULT Skyglass::Command(int code, int id, HWND control) {
    // The first row with the id wins. The notification code is ignored, so a menu, a key and a
    // button with the same id act alike; ids not in the table go to the base class.
    for (const CommandEntry &entry : commands) {
        if (entry.id == id)
            return (this->*entry.handler)(id, entry.argument);
    }
    return DControl::Command(code, id, control);
}
