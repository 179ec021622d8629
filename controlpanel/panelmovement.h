#pragma once
// "Movement": three crosses of repeating icon buttons, one per axis, that send the view's movement commands.
#include "controlpanel/dlgpane.h"
#include "foundation/controlports.h"
#include "foundation/gdi.h"

class PanelMovement : public DlgPane {
  public:
    struct Button {
        int id;
        const char *icon;
        bool horizontal; // left/right icons are 16 x 10, up/down icons 10 x 16
    };
    static const Button buttons[12];

    explicit PanelMovement(HWND target);
    // Icons on the twelve buttons, all repeating; the axis labels in the dialog font at weight 900.
    LRESULT InitDialog() override;
    // A button's command goes to the view.
    LRESULT Command(int code, int id, HWND control) override;

    ivec<ButtonPort> buttonPorts;
    ptr<Font> labelFont;
};
