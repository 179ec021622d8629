// The pending paste: text and pictures rendered into the preview, its scale, and commit and drop.
#include "view/projection.h"
#include "view/statewords.h"
#include "view/textstars.h"
#include "view/threedview.h"
#include "view/viewmessages.h"

bool ThreeDView::RenderPasteText() {
    if (pastedText.IsNull())
        return false;
    GdiObject *picture =
        TextToBitmap(pastedText.c_str(), 0, textFont ? textFont->FontHandle() : nullptr, textAlignment);
    // An empty text leaves a picture without image data, which empties the preview.
    pastedPicture = picture ? picture : new GdiObject(nullptr, false);
    return RenderPastePicture();
}

bool ThreeDView::RenderPastePicture() {
    if (pastedPicture.IsNull())
        return false;
    StarGroup stars;
    BitmapToGroup(this, static_cast<HBITMAP>(pastedPicture->Handle()), stars, pixelPitch, focalDistance);
    CenterGroup(stars, focalDistance, false);
    previewGroup.Clear();
    previewGroup.AddGroup(stars);
    Redraw();
    return true;
}

void ThreeDView::SetPastedText(const char *text) {
    pastedText = text ? aref<char>(text) : aref<char>();
    RenderPasteText();
    Notify(vm::Pasted, 1, 0);
}

void ThreeDView::TextFormat(WPARAM kind, LPARAM value) {
    if (kind == 0) {
        textAlignment = static_cast<int>(value & 3);
    } else if (kind == 1 && value) {
        HFONT font = CreateFontIndirectA(reinterpret_cast<const LOGFONTA *>(value));
        if (!font)
            return;
        textFont = new Font(font, true);
    } else {
        return;
    }
    RenderPasteText();
}

void ThreeDView::PasteScale(int v) {
    if (StepPixelPitch(pixelPitch, v))
        RenderPastePicture();
    else if (StepPasteZoom(pasteZoom, v) && previewGroup.Count() > 0)
        Redraw();
}

bool ThreeDView::CommitPaste() {
    ivec<StarPoint> stars(true, 16);
    if (previewGroup.CopyTo(stars) == 0) {
        Notify(vm::PasteDropped, 0, 0);
        return false;
    }
    ScalePaste(stars, pasteZoom, focalDistance);
    mainGroup.AddPoints(stars);
    pastedText = aref<char>();
    pastedPicture = iref<GdiObject>();
    previewGroup.Clear();
    Notify(vm::PasteCommitted, 0, 0);
    UpdateStatus();
    Redraw();
    return true;
}

bool ThreeDView::DropPaste() {
    // The pasted text and picture stay: a later pitch or text change renders them again.
    const bool had = previewGroup.Count() > 0;
    previewGroup.Clear();
    Notify(vm::PasteDropped, 0, 0);
    if (had)
        Redraw();
    return had;
}
