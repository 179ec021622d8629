#pragma once
// The 3D star view window: draws the constellation in perspective with the sight and the text panels over it,
// and flies through it on the movement commands. The constellation state itself is ThreeDViewModel's.
#include "foundation/containers.h"
#include "foundation/dtimer.h"
#include "foundation/gdi.h"
#include "foundation/windowport.h"
#include "platform/vtwc/dcontrol.h"
#include "view/backbuffer.h"
#include "view/panel.h"
#include "view/viewmodel.h"

#include <windows.h>

class ThreeDView : public DControl, public ThreeDViewModel {
  public:
    using Panel = ViewPanel;

    // The view of the "3DPOINTS" window `window`; `param` is the creation parameter (unused).
    ThreeDView(HWND window, WPARAM param);
    ~ThreeDView() override;

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT Paint(RECT& update, PAINTSTRUCT& paint) override;
    LRESULT WindowPosChanged(WINDOWPOS* position) override;
    LRESULT Command(int code, int id, HWND control) override;

    // Draws `stars` about `origin`: in perspective with the view's focal distance, or flat at scale 1.
    virtual void DrawStars(HDC dc, const RECT& clip, POINT origin, vec<StarPoint*>& stars, int size, bool brightness,
                           bool color, bool perspective);

    // The whole picture into `dc` for the update rectangle: straight into `dc`, or (offscreen) into the back
    // buffer and then copied. Both give the same pixels.
    void PaintTo(HDC dc, const RECT& update, bool offscreen);

    // Shows the motion record in the read-out and label panels and repaints.
    void UpdateCamera(int tx, int ty, int tz, double ax, double ay, double az) override;
    void RebuildSight();
    void Redraw();
    // Empties the constellation: visibleStars first, so that clearing the group searches nothing.
    void ClearStars();
    // The status line for the current name and star count.
    void UpdateStatus();
    // The key-hint line; null or empty shows the default hint.
    void SetHint(const char* text);
    void UpdateKeyHint(int modifiers, bool forced);
    // Ends the start-up splash: the timer stops, the splash stars go, the panels and the sight appear.
    void EndSplash();

    // Paint goes through the back buffer unless switched off (both paths are kept and compared in tests).
    bool offscreenPaint = true;

    Pen sightPen;
    Pen farPen;
    Pen nearPen;
    Brush nearBrush;
    Brush farBrush;
    iref<GdiObject> pastedPicture;
    aref<char> pastedText;
    ptr<Font> textFont;
    UINT clipboardFormat = 0;
    ivec<Panel> panels;
    ptr<DTimer> splashTimer;
    string name;
    string path;
    ptr<WindowPort> controlPanel;
    vec<HWND> listeners;

  private:
    void PaintScene(HDC dc, const RECT& update, const RECT& client, const DirectPixels* direct);
    void DrawSight(HDC dc, const RECT& client, POINT origin);
    void StarSizeMessage(int v);
    void ZoomMessage(int v);

    HACCEL accelerators = nullptr;
    BackBuffer backBuffer;
    const DirectPixels* directPixels = nullptr; // set while the back buffer is being painted
};

// The current modifier value (bit 0 Shift, bit 1 Ctrl, bit 2 Alt).
int CurrentModifiers();
