#pragma once
// The base of every control panel pane: a modeless, always-on-top dialog that drives the 3D view (its target).
// A pane registers with the view as a listener, hides instead of ending, opens its sub-panes under the mouse,
// hides itself some seconds after opening a sub-pane or after popping up, and repeats the command of a held
// button once per keyboard repeat interval.
#include "foundation/containers.h"
#include "foundation/dtimer.h"
#include "platform/vtwc/ddialog.h"

#include <windows.h>

#include <vector>

class DlgPane : public DDialog {
  public:
    static constexpr UINT_PTR HideTimerId = 100;
    static constexpr UINT_PTR RepeatTimerId = 101;
    static constexpr UINT HideAfterOpening = 4000; // ms, after opening a sub-pane in mode 1
    static constexpr UINT HideAfterPopUp = 5000;   // ms, after showing itself on a change of state
    // Posted to itself to open a sub-pane: wParam mode, lParam the sub-pane window.
    static constexpr UINT OpenSubPaneMessage = 1424;
    // From a ButtonAgent: wParam MAKEWPARAM(mouse message, button id), lParam the button window.
    static constexpr UINT ButtonMouseMessage = 1425;

    DlgPane(HWND target, const char *templateName);
    // Unregisters from the target and stops both timers; the icons the pane loaded go too.
    ~DlgPane() override;

    LRESULT DialogMessage(UINT message, WPARAM wParam, LPARAM lParam) override; // 36
    LRESULT InitDialog() override;                                              // 37
    // Hides the pane: Escape and the close box hide a pane, it is destroyed only with its owner.
    LRESULT EndDialog(INT_PTR result) override; // 38
    // 43: posts the opening message for `subPane` (mode 1: this pane hides 4 s later unless used; 0: it stays).
    // False for a null sub-pane.
    virtual bool OpenSubPane(WindowPort *subPane, int mode);
    // 44: a hidden pane shows itself without activation and hides again 5 s later unless used.
    virtual void PopUp();

    HWND Target() const { return target; }
    // The main window: the frame the target view sits in now (it changes with the full-screen switch).
    HWND MainWindow() const;
    int HeldButton() const { return heldButton; }
    int SwallowedButton() const { return swallowedButton; }
    bool HideTimerRunning() const { return hideTimer; }
    bool RepeatTimerRunning() const { return repeatTimer; }
    UINT RepeatTimerInterval() const { return repeatTimer ? repeatTimer->Interval() : 0; }

  protected:
    // Loads icon `name` at w x h; the pane keeps it until it dies. Null when missing.
    HICON LoadIcon(const char *name, int w, int h);
    // Puts icon `name` (w x h) on button `id`.
    void SetButtonIcon(int id, const char *name, int w, int h);
    // Makes button `id` repeat its command while it is held.
    void MakeRepeating(int id);
    // The three step buttons (down, reset, up): their icons, and the outer two repeating.
    void SetUpStepButtons(const char *downIcon, const char *upIcon);
    // A step button's command sent to the target as `message` with 1 (up), 0 (reset) or -1 (down); false for
    // any other control.
    bool SendStep(int id, UINT message) const;
    bool IsChecked(int id) { return SendItem(id, BM_GETCHECK) == BST_CHECKED; }
    void SetChecked(int id, bool checked) { SendItem(id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED); }
    // Sends `message` to the target view.
    LRESULT SendTarget(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendMessageA(target, message, wParam, lParam);
    }
    // Sends command `id` to the main window.
    LRESULT SendMainCommand(int id) const { return SendMessageA(MainWindow(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    void StopHideTimer() { hideTimer = nullptr; }
    void StartHideTimer(UINT ms);

  private:
    void Activated();
    void ShowSubPane(int mode, HWND subPane);
    void ShownOrMoved(const WINDOWPOS &pos);
    void ButtonMouse(UINT mouseMessage, int id, HWND button);

    HWND target;
    ptr<DTimer> hideTimer;
    ptr<DTimer> repeatTimer;
    int heldButton = 0;
    int swallowedButton = 0;
    std::vector<HICON> icons;
};
