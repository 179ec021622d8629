#pragma once
// The panes that show a piece of the view's display state and follow the view's notices about it: OSD (the
// four edge panels), Sight and Stars. Each pops up briefly when the state changes, whoever changed it.
#include "controlpanel/dlgpane.h"
#include "foundation/controlports.h"

class PanelOSD : public DlgPane {
  public:
    explicit PanelOSD(HWND target);
    LRESULT InitDialog() override;
    LRESULT Command(int code, int id, HWND control) override;
    // The view's notice 1239 (mask, modes).
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Checks every radio button whose mask lies within `mask` exactly when its value matches `word`.
    void Refresh(unsigned mask, unsigned word);
};

class PanelSight : public DlgPane {
  public:
    explicit PanelSight(HWND target);
    LRESULT InitDialog() override;
    LRESULT Command(int code, int id, HWND control) override;
    // The track bar's WM_VSCROLL and the view's notice 1241 (mask, sight bits).
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The shape check boxes for the shape bits in `mask`, the track bar when the mask has frame bits.
    void Refresh(unsigned mask, unsigned word);

    ptr<ControlPort> frames;
};

class PanelStars : public DlgPane {
  public:
    explicit PanelStars(HWND target);
    LRESULT InitDialog() override;
    LRESULT Command(int code, int id, HWND control) override;
    // The view's notice 1243 (mask, off bits).
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};
