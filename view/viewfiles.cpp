// The view's side of constellation files: load and save messages, the path and the name.
#include "view/constellationfile.h"
#include "view/statusprogress.h"
#include "view/threedview.h"
#include "view/viewclass.h"

#include "foundation/gdi.h"

bool ThreeDView::LoadFile(const char *path) {
    EndSplash();
    ivec<StarPoint> loaded; // the view stays as it was unless the whole file was read
    {
        CursorKeeper wait(ViewWaitCursor());
        StatusProgress progress(*this, false);
        StarProgressScope shown(&progress);
        if (!LoadConstellation(Handle(), path, loaded))
            return false;
    }
    ClearAll();
    visibleStars.Reserve(loaded.Count()); // both lists grow once
    mainGroup.AddPoints(loaded);
    SetPath(path);
    modified = false;
    Redraw();
    return true;
}

bool ThreeDView::SaveFile(const char *path) {
    bool saved;
    {
        CursorKeeper wait(ViewWaitCursor());
        StatusProgress progress(*this, true);
        StarProgressScope shown(&progress);
        saved = SaveConstellation(Handle(), path, mainGroup.Points());
    }
    SetPath(path);
    if (saved)
        modified = false;
    panels[0]->Invalidate(false);
    return saved;
}

void ThreeDView::SetPath(const char *newPath) {
    if (!newPath || !newPath[0]) {
        path = string("");
        name = string("");
    } else {
        path = string(newPath);
        name = ConstellationName(newPath);
    }
    UpdateStatus();
}
