/*
 * Keeps the frame's facts in one process-wide record and routes message boxes to a replaceable
 * presenter. VTAppInit fills the record; some accessors refuse to work before that, while the
 * boxes and the two plain getters run on its defaults. A box call first settles caption and owner,
 * then hands over to the current presenter or, if none is set, the system's.
 */
#include "appframe/vtapp/frame.h"

#include "appframe/vtapp/exceptions.h"
#include "appframe/vtapp/format.h"

namespace {

// The defaults are the state before initialisation; initCount 0 is what marks it.
struct FrameState {
    int initCount = 0;
    InstanceHandle instance = nullptr;
    WindowHandle mainWindow = nullptr;
    string appName;
    unsigned long platformId = 0;
};

FrameState &State() {
    static FrameState state;
    return state;
}

FrameState &Initialised() {
    FrameState &s = State();
    if (s.initCount == 0)
        throw VTAppException("VTAPP isnot initialized");
    return s;
}

BoxPresenter *currentPresenter = nullptr;

BoxPresenter &Presenter() { return currentPresenter ? *currentPresenter : frameos::SystemPresenter(); }

} // namespace

void VTAppInit(InstanceHandle instance, const char *appName) {
    FrameState &s = State();
    // Later calls only raise the count: their instance is ignored.
    if (s.initCount++ == 0) {
        s.instance = instance;
        if (!appName)
            s.appName = frameos::ModuleFileName(instance);
        s.platformId = frameos::ReadPlatformId();
    }
    if (appName)
        s.appName = string(appName);
}

// Leaves a presenter set by SetBoxPresenter in place, since that pointer lies outside the record.
void VTAppReset() { State() = FrameState(); }

string AppName() { return string(Initialised().appName.c_str()); }

string ModuleFileName() { return frameos::ModuleFileName(Initialised().instance); }

WindowHandle SetMainWindow(WindowHandle window) {
    FrameState &s = Initialised();
    // Tested before the assignment, so a refused window leaves the old one in force.
    if (!frameos::IsWindow(window))
        throw VTAppException("Invalid main window");
    WindowHandle previous = s.mainWindow;
    s.mainWindow = window;
    return previous;
}

WindowHandle MainWindow() { return Initialised().mainWindow; }

InstanceHandle AppInstance() { return State().instance; }

unsigned long OsPlatformId() { return State().platformId; }

int CheckResult(int result, const char *file, int line) {
    if (result == 0)
        return 0;
    // Read before anything else is called, because formatting the text could change the thread's
    // error code.
    unsigned long error = frameos::LastError();
    aref<char> text = Format(1024, "LumeoR call error. LumeoResult:0x%04X, Windows error:0x%08X. Call: %s, line# %i",
                             result, error, file, line);
    throw VTAppException(text.c_str());
}

BoxPresenter::~BoxPresenter() = default;

// Null brings back the system presenter. The presenter is not owned: it must outlive its use here,
// and the caller can put the returned one back.
BoxPresenter *SetBoxPresenter(BoxPresenter *presenter) {
    BoxPresenter *previous = currentPresenter;
    currentPresenter = presenter;
    return previous;
}

namespace {
// Default owner and caption of a box; before VTAppInit there is no main window and no name to fill in.
WindowHandle DefaultOwner(WindowHandle owner, unsigned options) {
    if (owner || (options & box::KeepNullOwner))
        return owner;
    return State().mainWindow;
}
} // namespace

int AppMessageBox(const char *text, unsigned type, WindowHandle owner, const char *caption, unsigned options) {
    string name;
    if (!caption && !(options & box::KeepNullCaption)) {
        name = string(State().appName.c_str());
        // The caption points into name, which therefore has to live until Present returns.
        caption = name.c_str();
    }
    return Presenter().Present(DefaultOwner(owner, options), text, caption, type);
}

int AppErrorBox(const char *text, WindowHandle owner, const char *caption, unsigned options) {
    string name;
    if (!caption && !(options & box::KeepNullCaption)) {
        name = string(State().appName.c_str()) + " error";
        caption = name.c_str();
    }
    // AskRetry wins when both options are set.
    unsigned buttons = (options & box::AskRetry)      ? box::RetryCancel
                       : (options & box::AskOkCancel) ? box::OkCancel
                                                      : box::Ok;
    return Presenter().Present(DefaultOwner(owner, options), text, caption, box::TaskModal | box::IconError | buttons);
}

int AppDebugBox(const char *, unsigned, int, WindowHandle, const char *) { return 1; }
