/*
 * Joins a panel's lines into one string and paints it with DrawTextA or, when dotted, as a star
 * set taken from a bitmap of that string. SetLine and SetDotted rebuild the dots ahead of
 * painting, which only reads them. While dotted, position and size are multiplied by `pitch`, so a
 * change of mode also moves the panel.
 */
#include "view/panel.h"

#include "view/textstars.h"
#include "view/threedview.h"

#include <algorithm>

ViewPanel::ViewPanel(ThreeDView *view, int x, int y, int lineCount)
    : view(view), x(x), y(y), lines(true, 16), text(""),
      font(new Font(static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT)), false)) {
    for (int i = 0; i < lineCount; ++i)
        lines.Add(new aref<char>(""));
}

const char *ViewPanel::Line(int index) const {
    return index >= 0 && index < lines.Count() ? lines[index]->c_str() : "";
}

void ViewPanel::SetLine(int index, const char *line) {
    if (index < 0 || index >= lines.Count())
        return;
    *lines[index] = aref<char>(line);
    string joined("");
    for (int i = 0; i < lines.Count(); ++i) {
        if (i > 0)
            joined += "\r\n";
        joined += *lines[i];
    }
    text = joined;
    if (dotted)
        RenderDots();
}

void ViewPanel::SetFont(Font *f) {
    font = f;
    Invalidate(false);
}

POINT ViewPanel::Anchor(const RECT &client) const {
    const int w = client.right - client.left, h = client.bottom - client.top;
    // A negative offset counts back from the far edge: in a client 640 wide, x = -30 gives 610, or
    // 520 when dotted at pitch 4.
    int left = Scaled(x), top = Scaled(y);
    if (left < 0)
        left += w;
    if (top < 0)
        top += h;
    return POINT{left, top};
}

HRGN ViewPanel::GetRegion(bool whole) {
    if (!visible && !whole)
        return nullptr;
    RECT client;
    GetClientRect(view->Handle(), &client);
    const POINT a = Anchor(client);
    RECT r{a.x, a.y, client.right, client.bottom};
    // A centred panel keeps the full width here, because Paint shifts its left edge only after
    // this region is taken.
    if (!whole && dotted && Scaled(x) != 0) {
        r.right = std::min<LONG>(r.right, a.x + width);
        r.bottom = std::min<LONG>(r.bottom, a.y + height);
    }
    return CreateRectRgnIndirect(&r);
}

void ViewPanel::Invalidate(bool whole) {
    if (!visible && !whole)
        return;
    Region region(GetRegion(whole));
    if (region.RegionHandle())
        InvalidateRgn(view->Handle(), region.RegionHandle(), TRUE);
}

void ViewPanel::SetDotted(bool on) {
    dotted = on;
    if (on)
        RenderDots();
    Invalidate(false);
}

void ViewPanel::SetVisible(bool on) {
    visible = on;
    // Whole, since a panel just hidden has no region otherwise and its old picture would stay on
    // screen.
    Invalidate(true);
}

void ViewPanel::Show(bool asDots) {
    // Comes first, while the old mode still sets the anchor, so that the area drawn in that mode
    // is repainted too.
    Invalidate(true);
    SetDotted(asDots);
    SetVisible(true);
}

void ViewPanel::RenderDots() {
    bitmap = TextToBitmap(text.c_str(), 0, FontHandle(), 0);
    int w = 0, h = 0;
    HBITMAP image = bitmap ? static_cast<HBITMAP>(bitmap->Handle()) : nullptr;
    if (!image || !BitmapSize(image, w, h))
        w = h = 0;
    // Scaled multiplies only while `dotted` is set, hence SetDotted sets the flag before
    // rendering: a bitmap 50 wide at pitch 4 gives 200. Without an image the size is zero and the
    // group stays empty.
    width = Scaled(w);
    height = Scaled(h);
    Clear();
    if (image)
        BitmapToGroup(view, image, *this, pitch, 0);
}

HFONT ViewPanel::FontHandle() const {
    return font ? font->FontHandle() : static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
}

void ViewPanel::Paint(const StarDrawing &scene, const RECT &client) {
    HDC dc = scene.dc;
    const RECT &update = scene.clip;
    Region region(GetRegion(false));
    if (!region.RegionHandle())
        return;
    Region area(update);
    if (CombineRgn(region.RegionHandle(), region.RegionHandle(), area.RegionHandle(), RGN_AND) == NULLREGION)
        return;
    POINT a = Anchor(client);
    if (dotted) {
        // A dotted width of 200 in a client of 640 starts at 220; text wider than the client
        // starts left of it.
        if (Scaled(x) == 0)
            a.x = (client.right - client.left - width) / 2;
        Pen pen(color);
        GdiObjectApplicator use(dc, pen.Handle());
        DrawStarSet(StarSetDrawing(scene, a, 1, false, false, false), points);
        return;
    }
    const COLORREF oldColor = SetTextColor(dc, color);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    GdiObjectApplicator useFont(dc, FontHandle());
    RECT r{a.x, a.y, client.right, client.bottom};
    // DT_NOPREFIX keeps an ampersand in the text from being drawn as an underline.
    DrawTextA(dc, text.c_str(), -1, &r, DT_NOPREFIX | DT_EXPANDTABS | (Scaled(x) == 0 ? DT_CENTER : 0));
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
}
