#pragma once
// An on-screen text panel of the view: lines of text anchored to an edge of the view, drawn as text or "dotted": the
// text rendered into a bitmap whose lit pixels are the panel's stars, drawn as dots `pitch` apart.
#include "foundation/containers.h"
#include "foundation/gdi.h"
#include "view/stargroup.h"

#include <windows.h>

class ThreeDView;

// Its virtual slots follow the group's: SetLine (9) to RenderDots (19), then the destructor.
class ViewPanel : public StarGroup {
  public:
    // x > 0 from the left edge, < 0 from the right, 0 centred; y >= 0 from the top, < 0 from the bottom.
    ViewPanel(ThreeDView *view, int x, int y, int lineCount);

    // Ignored unless 0 <= index < the number of lines. Does not invalidate: the callers repaint.
    virtual void SetLine(int index, const char *text);
    // Takes the font over (null: the stock fixed font is used).
    virtual void SetFont(Font *font);
    virtual void Paint(HDC dc, const RECT &update, const RECT &client);
    // The panel's area from its anchor to the client's bottom-right corner; null when hidden and not `whole`.
    virtual HRGN GetRegion(bool whole);
    virtual void Invalidate(bool whole);
    virtual void SetDotted(bool on);
    virtual bool IsVisible() { return visible; }
    virtual void SetVisible(bool on);
    virtual bool IsDotted() { return dotted; }
    virtual void Show(bool asDots);
    // Renders `text` into `bitmap` and makes its lit pixels the panel's stars; width and height follow it.
    virtual void RenderDots();
    // The view deletes its panels through their pointers: virtual, after the panel's own operations.
    virtual ~ViewPanel() = default;

    const char *Line(int index) const;
    int LineCount() const { return lines.Count(); }
    const char *Text() const { return text.c_str(); }

    ThreeDView *view;
    int x, y;
    ivec<aref<char>> lines;
    string text;
    ptr<Font> font;
    int pitch = 4;
    bool visible = false;
    ptr<GdiObject> bitmap;
    int width = 0, height = 0;
    COLORREF color = RGB(255, 255, 0);
    bool dotted = false;

  private:
    int Scaled(int v) const { return dotted ? pitch * v : v; }
    HFONT FontHandle() const;
    POINT Anchor(const RECT &client) const;
};
