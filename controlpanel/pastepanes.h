#pragma once
// The panes of a pending paste: Paste (what the clipboard becomes and at what scale, commit or drop) and Text
// (the text the view renders into stars, its alignment and font).
#include "controlpanel/dlgpane.h"
#include "foundation/controlports.h"
#include "foundation/gdi.h"
#include "foundation/text.h"

class PanelPaste : public DlgPane {
  public:
    explicit PanelPaste(HWND target);
    LRESULT InitDialog() override;
    // Only commands with notification code 0. Ok and Cancel commit or drop the pending paste in the view; the
    // pane hides when the view says it is done.
    LRESULT Command(int code, int id, HWND control) override;
    // The view's notices 1248, 1249 (done) and 1254 (kinds pasted and available).
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Text, Picture, Constellation.
    ptr<ButtonPort> kinds[3];
};

class PanelText : public DlgPane {
  public:
    explicit PanelText(HWND target);
    LRESULT InitDialog() override;
    LRESULT Command(int code, int id, HWND control) override;
    // Showing and hiding, and the view's notices 1247 (pasted), 1248 and 1249 (done).
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Makes edit `id` the visible one, keeping the text, the selection and the first visible character.
    void SwitchEdit(int id);
    // The font dialog with `font` as the first choice; false when the user cancels.
    virtual bool AskFont(LOGFONTA &font);

    string text;
    ptr<EditPort> edit;
    ptr<Font> font;

  private:
    void SetEditText();
    void ChangeFont();
    bool settingText = false;
};
