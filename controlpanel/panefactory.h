#pragma once
// Creates the panes of the control panel: each one a modeless window without a parent, on top of all windows,
// hidden until its opener shows it.
#include "foundation/windowport.h"

#include <windows.h>

class DlgPane;

enum PaneIndex {
    PaneFile = 0,
    PaneDisplay = 1,
    PaneEdit = 2,
    PaneMovement = 3,
    PaneSpecial = 4,
    PaneOsd = 5,
    PaneSight = 6,
    PaneWindow = 7,
    PaneStars = 8,
    PaneZoom = 9,
    PanePaste = 10,
    PaneText = 11,
};

// The pane object for `index` driving `target`, its window not made yet; null for an unknown index.
DlgPane *NewPane(int index, HWND target);
// Makes `pane`'s window modeless without a parent and topmost (not moved, sized or activated). Takes the pane
// over: it is deleted, and null returned, when its window cannot be made.
DlgPane *CreatePaneWindow(DlgPane *pane);
// NewPane and CreatePaneWindow.
WindowPort *CreatePane(int index, HWND target);
// The root pane "Control" for the view window `view`; the view owns it.
WindowPort *CreateControlPanel(HWND view);
// Makes every view create its control panel with CreateControlPanel.
void InstallControlPanel();
