#pragma once
// The 3D star view window: draws the constellation in perspective with the sight and the text panels over it, flies
// through it on the movement commands, draws stars under the mouse, makes stars from text and pictures, and tells its
// listener windows what changed. The constellation state itself is ThreeDViewModel's.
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
    static constexpr UINT_PTR SplashTimerId = 101;

    // The view of the "3DPOINTS" window `window`; `param` is the creation parameter (unused).
    ThreeDView(HWND window, WPARAM param);
    ~ThreeDView() override;

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT Paint(RECT &update, PAINTSTRUCT &paint) override;
    LRESULT WindowPosChanged(WINDOWPOS *position) override;
    LRESULT Command(int code, int id, HWND control) override;

    // Draws `stars` about `origin`: in perspective with the view's focal distance, or flat at scale 1.
    virtual void DrawStars(HDC dc, const RECT &clip, POINT origin, vec<StarPoint *> &stars, int size, bool brightness,
                           bool color, bool perspective);

    // The whole picture into `dc` for the update rectangle: straight into `dc`, or (offscreen) into the back buffer and
    // then copied. Both give the same pixels.
    void PaintTo(HDC dc, const RECT &update, bool offscreen);

    // Shows the motion record in the read-out and label panels and repaints.
    void UpdateCamera(int tx, int ty, int tz, double ax, double ay, double az) override;
    void RebuildSight();
    void Redraw();
    // Empties the constellation: visibleStars first, so that clearing the group searches nothing.
    void ClearStars();
    // The status line for the current name and star count.
    void UpdateStatus();
    // The key-hint line; null or empty shows the default hint.
    void SetHint(const char *text);
    void UpdateKeyHint(int modifiers, bool forced);
    // Ends the start-up splash: the timer stops, the splash stars go, the panels and the sight appear.
    void EndSplash();
    // Sends `message` to every listener, in registration order. A listener that unregisters meanwhile is still sent
    // this one message.
    void Notify(UINT message, WPARAM wParam, LPARAM lParam);
    // A star in the focal plane under the client point (sx, sy), so it is drawn under the mouse.
    void AddStarAt(int sx, int sy);
    // Clears stars, camera record, name, path and pending paste (message 1236).
    void ClearAll();
    // Message 1226: the constellation at `path` replaces the view's; false (the view unchanged) when it cannot be read.
    bool LoadFile(const char *path);
    // Message 1227: writes the constellation to `path`; the view takes the path as its name either way.
    bool SaveFile(const char *path);
    // The path and the name taken from it (empty for null), then the status line.
    void SetPath(const char *path);
    // pastedText into pastedPicture, then RenderPastePicture. False when there is no text.
    bool RenderPasteText();
    // pastedPicture into the preview, centred on the line of sight at the focal distance. False without one.
    bool RenderPastePicture();
    // Commands 1 and 2: true when there was a preview to commit or drop.
    bool CommitPaste();
    bool DropPaste();
    // WM_COPY: the constellation to the clipboard as text lines, as a picture and in the private format.
    void Copy();
    // Message 1250: pastes `kind` (0 the best available, 1 text, 2 picture, 16 constellation) into the preview and
    // tells the listeners; the kind pasted or 0.
    unsigned Paste(unsigned kind);

    // Makes the control panel for the view window `owner` (message 1231); it returns the panel, which the view
    // owns from then on, or null. Without a factory the view has no control panel.
    using ControlPanelFactory = WindowPort *(*)(HWND owner);
    static void SetControlPanelFactory(ControlPanelFactory factory);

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
    void BuildSplash();
    unsigned OsdModes(unsigned mask);
    LRESULT SetOsdModes(WPARAM mask, LPARAM modes);
    LRESULT SetSight(WPARAM mask, LPARAM values);
    LRESULT SetStarDisplay(WPARAM mask, LPARAM offBits);
    void ContextMenu(LPARAM point);
    void BeginPress();
    void EndPress();
    void MouseDraw(WPARAM keys, LPARAM point);
    void CreateControlPanel();
    void SetListenersTopmost(bool topmost);
    void RegisterListener(bool add, HWND window);
    void SetPastedText(const char *text);
    void TextFormat(WPARAM kind, LPARAM value);
    void PasteScale(int v);
    void PaintScene(HDC dc, const RECT &update, const RECT &client, const DirectPixels *direct);
    // What every set drawn into `dc` within `clip` shares: the colour-mode pens and brushes, and the back buffer's
    // pixels when `dc` is the back buffer (`direct`, else null). Each set then gives its origin and style.
    StarDrawing SceneDrawing(HDC dc, const RECT &clip, const DirectPixels *direct);
    void DrawSight(HDC dc, const RECT &client, POINT origin);
    void StarSizeMessage(int v);
    void ZoomMessage(int v);

    HACCEL accelerators = nullptr;
    bool pressHeld = false; // a left press the view received, not yet released and still holding the capture
    BackBuffer backBuffer;
};

// The modifier value (bit 0 Shift, bit 1 Ctrl, bit 2 Alt) as the thread's key messages have left it.
int CurrentModifiers();
// The modifier value of the keys held down now, whichever window received their messages.
int HeldModifiers();
