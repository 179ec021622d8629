#pragma once
// Message, error and debug boxes. Every box of the system goes through one presenter, so tests can put a
// recorder in place of the real Windows message box. Portable: window handles cross as opaque pointers.

using WindowHandle = void *;

namespace box {
// Box types and answers: the values of the Windows MB_* and ID* constants.
constexpr unsigned Ok = 0x0, OkCancel = 0x1, YesNoCancel = 0x3, YesNo = 0x4, RetryCancel = 0x5;
constexpr unsigned IconError = 0x10, IconQuestion = 0x20, IconWarning = 0x30, IconInfo = 0x40;
constexpr unsigned SystemModal = 0x1000, TaskModal = 0x2000;
constexpr int IdOk = 1, IdCancel = 2, IdRetry = 4, IdYes = 6, IdNo = 7;

// Options of AppMessageBox and AppErrorBox.
constexpr unsigned KeepNullOwner = 0x1;   // a null owner stays null instead of becoming the main window
constexpr unsigned KeepNullCaption = 0x2; // a null caption stays null instead of becoming the application name
constexpr unsigned AskRetry = 0x200;      // error box: Retry and Cancel
constexpr unsigned AskOkCancel = 0x400;   // error box: OK and Cancel
} // namespace box

class BoxPresenter {
  public:
    virtual ~BoxPresenter();
    // Shows one box and returns the button pressed (box::Id*).
    virtual int Present(WindowHandle owner, const char *text, const char *caption, unsigned type) = 0;
};

// Installs a presenter (null restores the built-in one) and returns the previous one, or null if that was the
// built-in one. The built-in presenter is the Windows message box on Windows; natively it writes the box to
// standard error and answers Cancel where the box has one, No for a yes/no box, OK otherwise.
BoxPresenter *SetBoxPresenter(BoxPresenter *presenter);

// A message box of the given type; a null caption becomes the application name (unless KeepNullCaption) and a
// null owner the main window (unless KeepNullOwner). Returns the button pressed.
int AppMessageBox(const char *text, unsigned type, WindowHandle owner = nullptr, const char *caption = nullptr,
                  unsigned options = 0);

// A task-modal box with the error icon; the default caption is the application name followed by " error".
// Buttons: Retry/Cancel with AskRetry, otherwise OK/Cancel with AskOkCancel, otherwise OK alone.
int AppErrorBox(const char *text, WindowHandle owner = nullptr, const char *caption = nullptr, unsigned options = 0);

// Switched off in this system: shows nothing and answers 1 (go on).
int AppDebugBox(const char *text, unsigned flags, int code, WindowHandle owner, const char *caption);
