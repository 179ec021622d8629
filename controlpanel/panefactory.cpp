/*
 * Turns a pane index into a pane object and then into a hidden topmost window. CreatePane and
 * CreateControlPanel both end in CreatePaneWindow, so the root and its sub-panes get the same
 * window treatment. InstallControlPanel hands the view a function pointer, so the view can make
 * its panel through that alone.
 */
#include "controlpanel/panefactory.h"

#include "controlpanel/commandpanes.h"
#include "controlpanel/controlpanel.h"
#include "controlpanel/openerpanes.h"
#include "controlpanel/panelmovement.h"
#include "controlpanel/pastepanes.h"
#include "controlpanel/statepanes.h"
#include "view/threedview.h"

DlgPane *NewPane(int index, HWND target) {
    switch (index) {
    case PaneFile:
        return new PanelConstellation(target);
    case PaneDisplay:
        return new PanelDisplay(target);
    case PaneEdit:
        return new PanelEdit(target);
    case PaneMovement:
        return new PanelMovement(target);
    case PaneSpecial:
        return new PanelSpecial(target);
    case PaneOsd:
        return new PanelOSD(target);
    case PaneSight:
        return new PanelSight(target);
    case PaneWindow:
        return new PanelWindow(target);
    case PaneStars:
        return new PanelStars(target);
    case PaneZoom:
        return new PanelZoom(target);
    case PanePaste:
        return new PanelPaste(target);
    case PaneText:
        return new PanelText(target);
    default:
        return nullptr;
    }
}

DlgPane *CreatePaneWindow(DlgPane *pane) {
    // Holds the pane during creation, so the early return deletes it; Release passes it to the
    // caller on success. A null pane from an unknown index also ends in null.
    ptr<DlgPane> owner(pane);
    if (!pane || !pane->Create(nullptr))
        return nullptr;
    SetWindowPos(pane->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return owner.Release();
}

WindowPort *CreatePane(int index, HWND target) { return CreatePaneWindow(NewPane(index, target)); }

WindowPort *CreateControlPanel(HWND view) { return CreatePaneWindow(new ControlPanel(view)); }

void InstallControlPanel() { ThreeDView::SetControlPanelFactory(CreateControlPanel); }
