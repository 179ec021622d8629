/*
 * Sets up the star view window, composes its picture and keeps the text panels in step with the
 * camera and the constellation. PaintTo chooses the back buffer or the given DC, and PaintScene
 * lays stars, pending paste, splash, sight and panels over black, later layers covering earlier
 * ones. State changes write panel lines or rebuild the sight first and call Redraw afterwards. The
 * panels must exist in their fixed order before UpdateStatus, SetHint or UpdateCamera runs,
 * because these reach them by index.
 */
#include "view/threedview.h"

#include "view/keyhint.h"
#include "view/projection.h"
#include "view/textstars.h"
#include "view/viewmessages.h"
#include "view/viewresources.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
constexpr UINT SplashMilliseconds = 6000;

// The stock GUI font reshaped: fixed pitch, modern family, `height` x `width`.
Font *MakeFixedFont(int height, int width) {
    LOGFONTA lf = {};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfPitchAndFamily = 0x31; // FIXED_PITCH | FF_MODERN
    return new Font(CreateFontIndirectA(&lf), true);
}
} // namespace

// GetKeyState sets the top bit of its signed result while a key is down, so a negative value means
// held; Shift with Alt gives 1 + 4 = 5.
int CurrentModifiers() {
    return ModifierValue(GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0);
}

int HeldModifiers() {
    return ModifierValue(GetAsyncKeyState(VK_SHIFT) < 0, GetAsyncKeyState(VK_CONTROL) < 0,
                         GetAsyncKeyState(VK_MENU) < 0);
}

ThreeDView::ThreeDView(HWND window, WPARAM)
    : DControl(window), sightPen(CreatePen(PS_DASHDOT, 0, RGB(192, 192, 0)), true), farPen(RGB(0, 255, 0)),
      nearPen(RGB(255, 0, 0)), nearBrush(RGB(255, 0, 0)), farBrush(RGB(0, 255, 0)),
      textFont(new Font(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), false)), panels(true, 16), listeners(16) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    accelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), VIEW_ACCELERATORS);
    SetAccelerators(accelerators);
    SetOption(WantAllKeys, 1);
    SetOption(FocusOnClick, 1);

    // Every process that registers this name gets the same id, so changing the text would cut off
    // exchange with running instances that use the old one.
    clipboardFormat = RegisterClipboardFormatA("Vantor Skyglass Space");

    panels.Add(new Panel(this, 0, 0, 1));      // status line
    panels.Add(new Panel(this, 10, 15, 20));   // motion labels
    panels.Add(new Panel(this, -110, 15, 10)); // coordinate read-out
    panels.Add(new Panel(this, 0, -15, 1));    // key hint
    panels.Add(new Panel(this, 40, 40, 10));   // spare, never shown

    UpdateStatus();
    for (int i = 2; i >= 0; --i)
        panels[i]->SetFont(MakeFixedFont(12, 8));
    SetHint(nullptr);

    BuildSplash();
    splashTimer = new DTimer(Handle(), SplashTimerId, SplashMilliseconds);
    UpdateCamera(0, 0, 0, 0, 0, 0);
    // Posted, not called, so that the panel is made from the message loop after the constructor
    // has finished.
    Post(vm::CreateControlPanel);
}

// Turns the about text into stars: it is drawn into a bitmap and each lit pixel becomes a star at
// pitch 1 and depth 100. When the string is missing or the bitmap fails, no stars are added and
// PaintScene skips the splash.
void ThreeDView::BuildSplash() {
    char about[512];
    if (LoadStringA(GetModuleHandleA(nullptr), IDS_VIEW_ABOUT, about, sizeof about) <= 0)
        return;
    ptr<Font> font(MakeFixedFont(18, 20));
    ptr<GdiObject> picture(TextToBitmap(about, 0, font->FontHandle(), DT_CENTER));
    if (picture)
        BitmapToGroup(this, static_cast<HBITMAP>(picture->Handle()), splashGroup, 1, 100);
    CenterGroup(splashGroup, 100, false);
}

ThreeDView::~ThreeDView() {
    if (accelerators)
        DestroyAcceleratorTable(accelerators);
}

LRESULT ThreeDView::WindowPosChanged(WINDOWPOS *position) {
    const LRESULT result = DControl::WindowPosChanged(position);
    if (position && !(position->flags & SWP_NOSIZE))
        RebuildSight();
    return result;
}

LRESULT ThreeDView::Paint(RECT &update, PAINTSTRUCT &paint) {
    PaintTo(paint.hdc, update, offscreenPaint);
    return 0;
}

void ThreeDView::PaintTo(HDC dc, const RECT &update, bool offscreen) {
    RECT client;
    ClientRect(client);
    // If the buffer cannot be had at the client size, control falls through to the direct paint
    // below.
    if (offscreen && backBuffer.Ensure(client.right - client.left, client.bottom - client.top)) {
        PaintScene(backBuffer.DC(), update, client, &backBuffer.Pixels());
        GdiFlush();
        BitBlt(dc, update.left, update.top, update.right - update.left, update.bottom - update.top, backBuffer.DC(),
               update.left, update.top, SRCCOPY);
        return;
    }
    PaintScene(dc, update, client, nullptr);
}

// Draws the whole client area from scratch, about its middle: (50, 40) for 100 x 80. The old brush
// and pen go back at the end, since the DC may be the caller's.
void ThreeDView::PaintScene(HDC dc, const RECT &update, const RECT &client, const DirectPixels *direct) {
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const POINT origin{(client.right - client.left) / 2, (client.bottom - client.top) / 2};
    const StarDrawing scene = SceneDrawing(dc, update, direct);
    // Perspective needs a positive focal distance; without one the sight and panels are still
    // drawn, but no constellation, preview or splash.
    if (focalDistance > 0) {
        const int size = static_cast<int>(starSize);
        DrawStarSet(StarSetDrawing(scene, origin, size, brightnessOn, colorOn, true), visibleStars);
        // Scaling a copy leaves previewGroup at its own size, so repeated paints do not multiply
        // the zoom.
        if (previewGroup.Count() > 0) {
            ivec<StarPoint> copy(true, 16);
            previewGroup.CopyTo(copy);
            ScalePaste(copy, pasteZoom, focalDistance);
            DrawStarSet(StarSetDrawing(scene, origin, size, false, false, true), copy);
        }
        if (splashGroup.Count() > 0)
            DrawStarSet(StarSetDrawing(scene, origin, 1, false, false, false), splashGroup.Points());
    }
    if (IsSightVisible())
        DrawSight(dc, client, origin);
    for (int i = 0; i < panels.Count(); ++i)
        panels[i]->Paint(scene, client);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

StarDrawing ThreeDView::SceneDrawing(HDC dc, const RECT &clip, const DirectPixels *direct) {
    StarDrawing d;
    d.dc = dc;
    d.clip = clip;
    d.origin = POINT{0, 0};
    d.focalDistance = focalDistance;
    d.size = 1;
    d.brightness = false;
    d.color = false;
    d.perspective = false;
    d.nearPen = nearPen.PenHandle();
    d.farPen = farPen.PenHandle();
    d.nearBrush = nearBrush.BrushHandle();
    d.farBrush = farBrush.BrushHandle();
    d.direct = direct;
    return d;
}

// Outside a paint there are no back-buffer pixels: everything goes through GDI.
void ThreeDView::DrawStars(HDC dc, const RECT &clip, POINT origin, vec<StarPoint *> &stars, int size, bool brightness,
                           bool color, bool perspective) {
    DrawStarSet(StarSetDrawing(SceneDrawing(dc, clip, nullptr), origin, size, brightness, color, perspective), stars);
}

// Four sight points make one frame, so 8 points give 2. sightShapes is a bit set: 1 draws lines
// from the client corners to the last frame, 2 rectangles, 4 ellipses; 3 thus means lines and
// rectangles.
void ThreeDView::DrawSight(HDC dc, const RECT &client, POINT origin) {
    const int frames = sightGroup.Count() / 4;
    // Without this the gaps of the dash-dot pen would be filled with the background colour.
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldPen = SelectObject(dc, sightPen.Handle());
    if (sightShapes & 6) {
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
        for (int i = 0; i < frames; ++i) {
            const SightFrame f = SightFrameAt(sightGroup, i, origin.x, origin.y);
            if (sightShapes & 2) {
                MoveToEx(dc, f.x0, f.y0, nullptr);
                LineTo(dc, f.x1, f.y0);
                LineTo(dc, f.x1, f.y1);
                LineTo(dc, f.x0, f.y1);
                LineTo(dc, f.x0, f.y0);
            }
            if (sightShapes & 4)
                Ellipse(dc, f.x0, f.y0, f.x1, f.y1);
        }
        SelectObject(dc, oldBrush);
    }
    if ((sightShapes & 1) && frames > 0) {
        const SightFrame f = SightFrameAt(sightGroup, frames - 1, origin.x, origin.y);
        const POINT from[4] = {{client.left, client.top},
                               {client.right, client.top},
                               {client.right, client.bottom},
                               {client.left, client.bottom}};
        const POINT to[4] = {{f.x0, f.y0}, {f.x1, f.y0}, {f.x1, f.y1}, {f.x0, f.y1}};
        for (int i = 0; i < 4; ++i) {
            MoveToEx(dc, from[i].x, from[i].y, nullptr);
            LineTo(dc, to[i].x, to[i].y);
        }
    }
    SelectObject(dc, oldPen);
    SetBkMode(dc, oldMode);
}

// The model goes first, since it writes the texts copied into the panels here. One Redraw at the
// end covers all eight lines.
void ThreeDView::UpdateCamera(int tx, int ty, int tz, double ax, double ay, double az) {
    ThreeDViewModel::UpdateCamera(tx, ty, tz, ax, ay, az);
    for (int i = 0; i < 6; ++i)
        panels[2]->SetLine(i, readout.lines[i].c_str());
    panels[1]->SetLine(0, motionLines[0].c_str());
    panels[1]->SetLine(1, motionLines[1].c_str());
    Redraw();
}

void ThreeDView::RebuildSight() {
    RECT client;
    ClientRect(client);
    BuildSightFrames(client.right - client.left, client.bottom - client.top);
    if (IsSightVisible())
        Redraw();
}

void ThreeDView::Redraw() {
    // No erase first: the paint fills the whole view itself, so the class brush's pass was time lost (and a
    // flash of black between the two).
    InvalidateRect(Handle(), nullptr, FALSE);
    Update();
}

void ThreeDView::StarSizeMessage(int v) {
    if (StepStarSize(v))
        Redraw();
}

// The sight stands at the focal distance, so a zoom step moves its frames as well: from 300, a
// step of 1 gives 315 for both.
void ThreeDView::ZoomMessage(int v) {
    if (!StepZoom(v))
        return;
    RebuildSight(); // repaints when the sight shows
    if (!IsSightVisible())
        Redraw();
}

void ThreeDView::ClearStars() {
    visibleStars.Delete(0, -1);
    mainGroup.Clear();
    UpdateStatus();
    Redraw();
}

// With neither stars nor a name the line reads "vacuum"; otherwise a missing name gets a
// placeholder and a zero count is left out.
void ThreeDView::UpdateStatus() {
    const int n = visibleStars.Count();
    char text[300];
    if (n > 0 || !name.IsEmpty()) {
        char count[64] = "";
        if (n > 0)
            std::snprintf(count, sizeof count, " (%i stars)", n);
        // The limit leaves 256 characters; the prefix takes 15, so a name of 241 or more leaves no
        // room for the count.
        std::snprintf(text, 257, "Constellation: %s%s", name.IsEmpty() ? "<unknown>" : name.c_str(), count);
    } else {
        std::snprintf(text, sizeof text, "vacuum");
    }
    panels[0]->SetLine(0, text);
}

void ThreeDView::SetHint(const char *text) {
    panels[3]->SetLine(0, text && *text ? text : DefaultKeyHint);
    hintFollowsKeys = false;
    panels[3]->Invalidate(false);
}

// Unless forced, acts only while the keys own the hint line, so a text set through SetHint stays
// put when modifiers change.
void ThreeDView::UpdateKeyHint(int modifiers, bool forced) {
    if (!forced && !hintFollowsKeys)
        return;
    const char *hint = nullptr;
    if (!HintForModifiers(modifiers, hint))
        return;
    // A null hint stands for the default text; it is applied only to undo an earlier key hint.
    if (hint || hintFollowsKeys) {
        SetHint(hint);
        // Must come after SetHint, which clears the flag.
        hintFollowsKeys = true;
    }
}
