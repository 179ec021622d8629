#pragma once
// The main window: the frame around the one 3D view. It owns the file commands, the save question, the title
// and the switch between windowed and full-screen mode; it reaches the constellation only through the view's
// messages.
#include "foundation/containers.h"
#include "platform/vtwc/dcontrol.h"

#include <windows.h>

class Skyglass : public DControl {
  public:
    Skyglass(HWND window, WPARAM creationParameter);
    ~Skyglass() override;

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT Paint(RECT &update, PAINTSTRUCT &paint) override;
    LRESULT WindowPosChanged(WINDOWPOS *position) override;
    LRESULT Command(int code, int id, HWND control) override;
    // Hands the frame a new view (null detaches); returns the previous one.
    virtual HWND AttachView(HWND view);
    virtual void Layout();

    // Registers the window class "SKYGLASS" (once).
    static bool RegisterWindowClass();

  private:
    bool ViewIsWindow() const { return view && ::IsWindow(view); }
    LRESULT SendView(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    string ViewPath() const;
    void RefreshTitle();
    bool SaveQuestion();
    bool Save(bool askName);
    bool Open(const char *name);
    void ToggleFullScreen();

    // Command handlers, found through the table `commands` by id.
    struct CommandEntry;
    static const CommandEntry commands[];
    LRESULT ForwardToView(int id, int);
    LRESULT NewConstellation(int, int);
    LRESULT LoadConstellation(int, int);
    LRESULT SaveConstellation(int, int askName);
    LRESULT PostClose(int, int);
    LRESULT SendToView(int, int message);
    LRESULT SendStep(int id, int step);
    LRESULT CycleSightKinds(int, int);
    LRESULT ToggleStarDisplay(int, int bit);
    LRESULT StepSightFrames(int, int delta);
    LRESULT FullScreenCommand(int, int);
    LRESULT CycleOsd(int, int);
    LRESULT SeatBelts(int id, int);
    LRESULT KeysHelp(int, int);

    HWND view = nullptr;
    bool switching = false;
    HACCEL accelerators = nullptr;
};
