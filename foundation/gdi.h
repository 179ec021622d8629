#pragma once
// Owners of Windows graphics handles: each pen, brush, font, region and device context is released exactly once,
// and scope objects undo a selection or a cursor change.
#include "foundation/ref.h"

#include <windows.h>

// A graphics object handle, deleted with DeleteObject at destruction when owned. A null handle (failed creation)
// is kept as it is; destroying it is harmless.
class GdiObject {
  public:
    GdiObject(HGDIOBJ handle, bool owning) : handle(handle), owning(owning) {}
    GdiObject(const GdiObject &) = delete;
    GdiObject &operator=(const GdiObject &) = delete;
    virtual ~GdiObject();

    HGDIOBJ Handle() const { return handle; }
    bool Owning() const { return owning; }

  protected:
    // Deletes the current handle when owned and takes `newHandle` as owned.
    void Replace(HGDIOBJ newHandle);

  private:
    HGDIOBJ handle;
    bool owning;
};

class Pen : public GdiObject {
  public:
    // A solid pen of width 1, owned.
    explicit Pen(COLORREF color) : GdiObject(CreatePen(PS_SOLID, 1, color), true) {}
    Pen(HPEN handle, bool owning) : GdiObject(handle, owning) {}
    HPEN PenHandle() const { return static_cast<HPEN>(Handle()); }
};

class Brush : public GdiObject {
  public:
    // A solid brush, owned.
    explicit Brush(COLORREF color) : GdiObject(CreateSolidBrush(color), true) {}
    HBRUSH BrushHandle() const { return static_cast<HBRUSH>(Handle()); }
};

class Font : public GdiObject {
  public:
    // Fonts made with CreateFontIndirectA are passed owned; stock fonts not owned.
    Font(HFONT handle, bool owning) : GdiObject(handle, owning) {}
    HFONT FontHandle() const { return static_cast<HFONT>(Handle()); }
};

class Region : public GdiObject {
  public:
    explicit Region(HRGN handle) : GdiObject(handle, true) {}
    explicit Region(const RECT &rect) : GdiObject(CreateRectRgnIndirect(&rect), true) {}
    HRGN RegionHandle() const { return static_cast<HRGN>(Handle()); }
    // Write access for region operations that produce a new region: the old region is deleted and the new one
    // owned from now on (assigning the current handle again changes nothing).
    void SetRegionHandle(HRGN handle) { Replace(handle); }
};

// A device context, released at destruction through the virtual DeleteDC when owned.
class GdiDC {
  public:
    GdiDC(HDC handle, bool owning) : handle(handle), owning(owning) {}
    GdiDC(const GdiDC &) = delete;
    GdiDC &operator=(const GdiDC &) = delete;
    virtual ~GdiDC();
    virtual void DeleteDC();

    HDC Handle() const { return handle; }
    bool Owning() const { return owning; }

  private:
    HDC handle;
    bool owning;
};

// A window's DC: from GetWindowDC when no DC is given. Never owning; the destructor always calls
// ReleaseDC(window, DC), also for a DC handed in (e.g. one from GetDC).
class WindowDC : public GdiDC {
  public:
    explicit WindowDC(HWND window, HDC dc = nullptr);
    ~WindowDC() override;
    HWND Window() const { return window; }

  private:
    HWND window;
};

// A memory DC compatible with `reference` (null: the screen), owned.
class CompatibleDC : public GdiDC {
  public:
    explicit CompatibleDC(HDC reference) : GdiDC(CreateCompatibleDC(reference), true) {}
};

// Selects an object into a DC for its lifetime and selects the previous object back at destruction. The object
// itself is not owned. Regions are not selections (SelectObject returns no previous handle for them) and are
// never "restored".
class GdiObjectApplicator : public GdiObject {
  public:
    GdiObjectApplicator(HDC dc, HGDIOBJ object);
    ~GdiObjectApplicator() override;
    HDC DC() const { return dc; }
    HGDIOBJ Previous() const { return previous; }

  private:
    HDC dc;
    HGDIOBJ previous;
};

// A selection that outlives one function: the object is selected into the DC now, and the previous object is
// selected back when the last copy of the handle goes away.
iref<GdiObject> Selection(HDC dc, HGDIOBJ object);
inline iref<GdiObject> Selection(const GdiDC &dc, HGDIOBJ object) { return Selection(dc.Handle(), object); }

// Saves the current cursor at construction (and shows `show` when given) and sets the saved one back at
// destruction.
class CursorKeeper {
  public:
    explicit CursorKeeper(HCURSOR show = nullptr);
    CursorKeeper(const CursorKeeper &) = delete;
    CursorKeeper &operator=(const CursorKeeper &) = delete;
    ~CursorKeeper();

  private:
    HCURSOR saved;
};
