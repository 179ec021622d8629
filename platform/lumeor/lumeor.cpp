#include "platform/lumeor/lumeor.h"

#include "platform/vtwc/dcontrol.h"
#include "platform/vtwc/pendingexception.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
struct Runtime {
    bool initialised = false;
    HINSTANCE instance = nullptr;
    std::string shortName;
    std::string title;
    HACCEL accelerators = nullptr;
    std::vector<HWND> dialogs;
    bool running = false;
    HWND mainWindow = nullptr;
    HHOOK destroyHook = nullptr;
    HHOOK menuKeyHook = nullptr;
    // An accelerator was translated while Alt was held, since Alt last went down: its release is no menu key.
    bool altChordUsed = false;
};

Runtime &State() {
    static Runtime runtime;
    return runtime;
}

bool IsKeyboardMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP ||
           message == WM_CHAR || message == WM_SYSCHAR;
}

HWND ParentOf(HWND window) {
    HWND parent = GetAncestor(window, GA_PARENT);
    return parent == GetDesktopWindow() ? nullptr : parent;
}

bool IsRegisteredDialog(HWND window) {
    const auto &dialogs = State().dialogs;
    return std::find(dialogs.begin(), dialogs.end(), window) != dialogs.end();
}

void DropDeadDialogs() {
    auto &dialogs = State().dialogs;
    dialogs.erase(std::remove_if(dialogs.begin(), dialogs.end(), [](HWND w) { return !IsWindow(w); }), dialogs.end());
}

// (a): the window's own table, or that of the nearest ancestor that has one.
bool TranslateWithControlTable(MSG &msg) {
    for (HWND window = msg.hwnd; window; window = ParentOf(window)) {
        auto *control = dynamic_cast<DControl *>(DWindow::FromHandle(window));
        if (control && control->Accelerators())
            return TranslateAcceleratorA(window, control->Accelerators(), &msg);
    }
    return false;
}

// (c): the innermost registered modeless dialog that is or contains the message's window.
HWND DialogFor(HWND window) {
    for (; window; window = ParentOf(window))
        if (IsRegisteredDialog(window) && IsWindow(window))
            return window;
    return nullptr;
}

bool IsAltKey(WPARAM key) { return key == VK_MENU || key == VK_LMENU || key == VK_RMENU; }

// The default window procedure sees Alt go down and up with nothing between when an accelerator took the key
// pressed with it, and would then arm the window menu. The loop remembers such chords until Alt is released.
void NoteAltKeys(const MSG &msg, bool translated) {
    Runtime &state = State();
    const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    const bool repeat = (msg.lParam & (1L << 30)) != 0;
    if (down && IsAltKey(msg.wParam) && !repeat)
        state.altChordUsed = false;
    else if (down && translated && GetKeyState(VK_MENU) < 0)
        state.altChordUsed = true;
}

bool TranslateKey(MSG &msg, HWND mainWindow) {
    Runtime &state = State();
    if (TranslateWithControlTable(msg))
        return true;
    return state.accelerators && TranslateAcceleratorA(mainWindow, state.accelerators, &msg);
}

void Route(MSG &msg, HWND mainWindow) {
    Runtime &state = State();
    if (msg.hwnd && IsKeyboardMessage(msg.message)) {
        const bool translated = TranslateKey(msg, mainWindow);
        NoteAltKeys(msg, translated);
        if (translated)
            return;
    }
    const bool altReleased = (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) && IsAltKey(msg.wParam);
    if (HWND dialog = DialogFor(msg.hwnd); !dialog || !IsDialogMessageA(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (altReleased)
        state.altChordUsed = false;
}

// Refuses the window menu that an Alt release would arm after an Alt chord that was a command. A bare Alt press
// and Alt+Space (whose menu key carries the space character) still open it.
LRESULT CALLBACK MenuKeyWatch(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU && lParam == 0 && State().altChordUsed)
        return 1;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Wakes GetMessage when the main window is destroyed by a message sent from another thread or inside a nested
// call, where no posted message would follow.
LRESULT CALLBACK DestroyWatch(int code, WPARAM wParam, LPARAM lParam) {
    auto *call = reinterpret_cast<const CWPSTRUCT *>(lParam);
    if (code == HC_ACTION && call && call->message == WM_NCDESTROY && call->hwnd == State().mainWindow)
        PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Restores the runtime's state at the end of a run, also when an exception leaves it.
class RunScope {
  public:
    explicit RunScope(HWND mainWindow) {
        Runtime &state = State();
        state.running = true;
        state.mainWindow = mainWindow;
        state.destroyHook = SetWindowsHookExA(WH_CALLWNDPROC, DestroyWatch, nullptr, GetCurrentThreadId());
        state.menuKeyHook = SetWindowsHookExA(WH_CBT, MenuKeyWatch, nullptr, GetCurrentThreadId());
    }
    ~RunScope() {
        Runtime &state = State();
        if (state.destroyHook)
            UnhookWindowsHookEx(state.destroyHook);
        if (state.menuKeyHook)
            UnhookWindowsHookEx(state.menuKeyHook);
        state.destroyHook = nullptr;
        state.menuKeyHook = nullptr;
        state.mainWindow = nullptr;
        state.running = false;
    }
};
} // namespace

int LumeoInit(HINSTANCE instance, HINSTANCE, const char *shortName, const char *title) {
    Runtime &state = State();
    if (state.initialised)
        return LUMEO_ALREADY_INITIALISED;
    state.instance = instance;
    state.shortName = shortName ? shortName : "";
    state.title = title ? title : "";
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    state.initialised = true;
    return LUMEO_OK;
}

int LumeoModelessDialog(HWND window) {
    if (!window || !IsWindow(window))
        return LUMEO_INVALID_WINDOW;
    DropDeadDialogs();
    if (!IsRegisteredDialog(window))
        State().dialogs.push_back(window);
    return LUMEO_OK;
}

int LumeoSetAccelerators(HACCEL table) {
    State().accelerators = table;
    return LUMEO_OK;
}

int LumeoExecute(HWND mainWindow, int *exitCode, int) {
    Runtime &state = State();
    if (!state.initialised)
        return LUMEO_NOT_INITIALISED;
    if (state.running)
        return LUMEO_NESTED_EXECUTE;
    if (!mainWindow || !IsWindow(mainWindow))
        return LUMEO_INVALID_WINDOW;
    RethrowPendingException();

    RunScope scope(mainWindow);
    int code = 0;
    MSG msg{};
    while (IsWindow(mainWindow)) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == -1)
            return LUMEO_MESSAGE_ERROR;
        if (got == 0) {
            code = static_cast<int>(msg.wParam);
            break;
        }
        DropDeadDialogs();
        Route(msg, mainWindow);
        RethrowPendingException();
    }
    if (!IsWindow(mainWindow) && PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        code = static_cast<int>(msg.wParam);
    if (exitCode)
        *exitCode = code;
    return LUMEO_OK;
}

int LumeoExit(int) {
    Runtime &state = State();
    state.dialogs.clear();
    state.accelerators = nullptr;
    state.initialised = false;
    return LUMEO_OK;
}

void LumeoRethrowPending() { RethrowPendingException(); }

const char *LumeoShortName() { return State().shortName.c_str(); }
const char *LumeoTitle() { return State().title.c_str(); }
HINSTANCE LumeoInstance() { return State().instance; }
