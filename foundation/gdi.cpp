/*
 * Releases graphics handles by the way each was obtained: DeleteObject for owned objects, DeleteDC
 * for owned DCs, ReleaseDC for window DCs. The scope objects instead put back what was selected or
 * shown before them.
 */
#include "foundation/gdi.h"

GdiObject::~GdiObject() {
    if (owning && handle)
        DeleteObject(handle);
}

void GdiObject::Replace(HGDIOBJ newHandle) {
    // A borrowed handle passed again gets past this test and becomes owned without being deleted.
    if (newHandle == handle && owning)
        return;
    if (owning && handle)
        DeleteObject(handle);
    handle = newHandle;
    owning = true;
}

GdiDC::~GdiDC() {
    if (owning)
        DeleteDC(); // runs GdiDC's own release: derived parts are gone by now
}

void GdiDC::DeleteDC() {
    if (handle)
        ::DeleteDC(handle);
    handle = nullptr;
}

WindowDC::WindowDC(HWND window, HDC dc) : GdiDC(dc ? dc : GetWindowDC(window), false), window(window) {}

WindowDC::~WindowDC() {
    if (Handle())
        ReleaseDC(window, Handle());
}

GdiObjectApplicator::GdiObjectApplicator(HDC dc, HGDIOBJ object) : GdiObject(object, false), dc(dc), previous(nullptr) {
    if (!dc || !object)
        return;
    HGDIOBJ old = SelectObject(dc, object);
    // For a region SelectObject returns a complexity code such as SIMPLEREGION, not a handle, so
    // there is nothing to select back.
    if (old != HGDI_ERROR && GetObjectType(object) != OBJ_REGION)
        previous = old;
}

GdiObjectApplicator::~GdiObjectApplicator() {
    if (previous)
        SelectObject(dc, previous);
}

iref<GdiObject> Selection(HDC dc, HGDIOBJ object) { return iref<GdiObject>(new GdiObjectApplicator(dc, object)); }

CursorKeeper::CursorKeeper(HCURSOR show) : saved(GetCursor()) {
    if (show)
        SetCursor(show);
}

CursorKeeper::~CursorKeeper() { SetCursor(saved); }
